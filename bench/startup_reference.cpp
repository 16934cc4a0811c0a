// The WebEngine-linked yardstick of the start-up benchmark: a minimal Qt program linked as
// Velmora is (Qt WebEngine, a shared OpenGL context). "window" draws a bare window; "web URL"
// loads a page in a bare QWebEngineView. Each prints the wall-clock time of its mark, like
// Velmora's start-up probe. The bare yardstick without WebEngine is startup_bare.
#include <QApplication>
#include <QDateTime>
#include <QTimer>
#include <QWebEngineView>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

void mark(const char* what) {
    std::printf("probe %s %lld\n", what,
                static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
    std::fflush(stdout);
}

class PaintMark final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        if (done_)
            return;
        done_ = true;
        // The frame is drawn once this round of painting has been flushed.
        QTimer::singleShot(0, qApp, [] {
            mark("chooser");
            QCoreApplication::quit();
        });
    }

private:
    bool done_ = false;
};

} // namespace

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
        PaintMark window;
        window.resize(498, 302);
        window.show();
        return QApplication::exec();
    }
    QWebEngineView view;
    view.resize(738, 513);
    QObject::connect(&view, &QWebEngineView::loadFinished, &app, [] {
        mark("page");
        QCoreApplication::quit();
    });
    view.load(QUrl(QString::fromLocal8Bit(argv[2])));
    view.show();
    return QApplication::exec();
}
