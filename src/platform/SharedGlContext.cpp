#include "platform/SharedGlContext.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QtGui/private/qopenglcontext_p.h>

namespace velmora {

namespace {

// A post routine runs in the application object's destructor, while the platform that made
// the context is still there.
void deleteSharedGlContext() {
    QOpenGLContext* context = qt_gl_global_share_context();
    qt_gl_set_global_share_context(nullptr);
    delete context;
}

} // namespace

void deferSharedGlContext() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (qt_gl_global_share_context() != nullptr)
        return;
    qt_gl_set_global_share_context(new QOpenGLContext);
    qAddPostRoutine(deleteSharedGlContext);
}

bool makeSharedGlContext() {
    QOpenGLContext* context = qt_gl_global_share_context();
    if (context == nullptr)
        return true;
    if (context->isValid())
        return true;
    context->setScreen(QGuiApplication::primaryScreen());
    context->setFormat(QSurfaceFormat::defaultFormat());
    return context->create();
}

} // namespace velmora
