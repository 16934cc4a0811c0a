#include "platform/SharedGlContext.h"
#include "support/Warnings.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QtTest>

using namespace velmora;

// The context is deferred before the application object, as the program does, so main() is
// the test's own.
class tst_SharedGlContext : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { test::failOnUnexpectedWarnings(); }

    void applicationMakesNoneAndTheEngineLoadMakesIt() {
        QVERIFY(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
        QOpenGLContext* deferred = QOpenGLContext::globalShareContext();
        QVERIFY(deferred != nullptr);
        QVERIFY(!deferred->isValid());

        const bool made = makeSharedGlContext();
        QCOMPARE(QOpenGLContext::globalShareContext(), deferred);
        QCOMPARE(deferred->isValid(), made);
        QCOMPARE(deferred->screen(), QGuiApplication::primaryScreen());
        // A second load finds it made.
        QCOMPARE(makeSharedGlContext(), made);
        QCOMPARE(QOpenGLContext::globalShareContext(), deferred);
    }
};

int main(int argc, char** argv) {
    deferSharedGlContext();
    QGuiApplication app(argc, argv);
    tst_SharedGlContext test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_SharedGlContext.moc"
