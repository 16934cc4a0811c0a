// The bare yardstick of the start-up benchmark: a Qt Widgets window and nothing else, with no
// Qt WebEngine linked and no shared OpenGL context. It prints the wall-clock time at which its
// first frame has been drawn, like Velmora's start-up probe.
#include <QApplication>
#include <QDateTime>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

class FrameMark final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        if (done_)
            return;
        done_ = true;
        // The frame is drawn once this round of painting has been flushed.
        QTimer::singleShot(0, qApp, [] {
            std::printf("probe chooser %lld\n",
                        static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    }

private:
    bool done_ = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    FrameMark window;
    window.resize(498, 302);
    window.show();
    return QApplication::exec();
}
