// The WebEngine-linked yardstick of the start-up benchmark: a minimal Qt program linked as
// Velmora was before its web engine became a module (Qt WebEngine, a shared OpenGL context).
// "window" draws the chooser's twin; "web URL" loads a page in a bare QWebEngineView and
// stays open for the bench that watches the screen; "warm URL READING_MS" is the warm twin of
// Velmora's click: the chooser's twin drawn, a view made and its renderer started while the
// user reads, and after READING_MS from the first frame a click that hides the chooser, shows
// the view and loads the page. Each prints the wall-clock time of its marks ("click" for the
// warm twin), like Velmora's start-up probe. The bare yardstick without WebEngine is
// startup_bare.
#include "StartupMark.h"

#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <cstring>
#include <memory>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2 || (std::strcmp(argv[1], "web") == 0 && argc < 3) ||
        (std::strcmp(argv[1], "warm") == 0 && argc < 4)) {
        std::fprintf(stderr, "usage: %s window | web URL | warm URL READING_MS\n", argv[0]);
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
    if (std::strcmp(argv[1], "warm") == 0) {
        const QUrl url(QString::fromLocal8Bit(argv[2]));
        const int readingMs = std::atoi(argv[3]);
        velmora::bench::FrameMark chooser(false);
        auto view = std::make_unique<QWebEngineView>();
        view->resize(738, 513);
        QObject::connect(view.get(), &QWebEngineView::loadFinished, &app,
                         [] { velmora::bench::mark("page"); });
        chooser.onFirstFrame = [&] {
            // Any script starts the page's document, and so the renderer process.
            view->page()->runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld);
            QTimer::singleShot(readingMs, &app, [&] {
                velmora::bench::mark("click");
                chooser.hide();
                view->show();
                view->load(url);
            });
        };
        chooser.show();
        const int code = QApplication::exec();
        view.reset(); // before the profile
        return code;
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
