// The WebEngine-linked yardstick of the start-up benchmark: a minimal Qt program linked as
// Velmora was before its web engine became a module (Qt WebEngine, a shared OpenGL context).
// "window" draws the chooser's twin; "web URL" loads a page in a bare QWebEngineView and
// stays open for the bench that watches the screen. Each prints the wall-clock time of its
// mark, like Velmora's start-up probe. The bare yardstick without WebEngine is startup_bare.
#include "StartupMark.h"

#include <QWebEngineView>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2 || (std::strcmp(argv[1], "web") == 0 && argc < 3)) {
        std::fprintf(stderr, "usage: %s window | web URL\n", argv[0]);
        return 2;
    }
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (std::strcmp(argv[1], "window") == 0) {
        velmora::bench::FrameMark window;
        window.show();
        return QApplication::exec();
    }
    QWebEngineView view;
    view.resize(738, 513);
    // The bench sees the page drawn on the screen, and ends the program.
    QObject::connect(&view, &QWebEngineView::loadFinished, &app,
                     [] { velmora::bench::mark("page"); });
    view.load(QUrl(QString::fromLocal8Bit(argv[2])));
    view.show();
    return QApplication::exec();
}
