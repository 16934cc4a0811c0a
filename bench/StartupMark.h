#pragma once

// What the start-up yardsticks print, like Velmora's start-up probe: the wall-clock time of a
// mark, and a window that marks its first drawn frame and ends the program.
#include <QApplication>
#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <functional>

namespace velmora::bench {

inline void mark(const char* what) {
    std::printf("probe %s %lld\n", what,
                static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
    std::fflush(stdout);
}

// The profile chooser's twin: the same window size, labels in the same font, lines and
// buttons in the same places, drawn by a bare program. By default its first drawn frame is
// marked and ends the program; otherwise onFirstFrame runs then.
class FrameMark final : public QWidget {
public:
    std::function<void()> onFirstFrame;

    explicit FrameMark(bool endAtFirstFrame = true)
        : endAtFirstFrame_(endAtFirstFrame) {
        setWindowTitle(QStringLiteral("Velmora Выбор пользователя"));
        resize(498, 302);
        QFont nameFont = font();
        nameFont.setPointSize(24);
        nameFont.setBold(true);
        nameFont.setItalic(true);
        for (int slot = 0; slot < 3; ++slot) {
            auto* label = new QLabel(QStringLiteral("не задано"), this);
            label->setGeometry(8, 4 + slot * 52, 482, 44);
            label->setFont(nameFont);
            label->setAlignment(Qt::AlignCenter);
        }
        for (int line = 0; line < 2; ++line) {
            auto* separator = new QFrame(this);
            separator->setGeometry(8, 51 + line * 52, 482, 2);
            separator->setFrameShape(QFrame::HLine);
            separator->setFrameShadow(QFrame::Sunken);
        }
        int top = 164;
        for (const QString& caption :
             {QStringLiteral("Зарегистрироваться"), QStringLiteral("Отмена"),
              QStringLiteral("Зайти на последнюю страницу")}) {
            (new QPushButton(caption, this))->setGeometry(0, top, 498, 40);
            top += 44;
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (done_)
            return;
        done_ = true;
        // The frame is drawn, its children included, once this round of painting has been
        // flushed.
        QTimer::singleShot(0, qApp, [this] {
            mark("chooser");
            if (endAtFirstFrame_)
                QCoreApplication::quit();
            else if (onFirstFrame)
                onFirstFrame();
        });
    }

private:
    bool endAtFirstFrame_;
    bool done_ = false;
};

} // namespace velmora::bench
