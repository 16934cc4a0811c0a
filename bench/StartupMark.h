#pragma once

// What the start-up yardsticks print, like Velmora's start-up probe: the wall-clock time of a
// mark, and a window that marks its first drawn frame and ends the program.
#include <QApplication>
#include <QDateTime>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace velmora::bench {

inline void mark(const char* what) {
    std::printf("probe %s %lld\n", what,
                static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
    std::fflush(stdout);
}

class FrameMark final : public QWidget {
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

} // namespace velmora::bench
