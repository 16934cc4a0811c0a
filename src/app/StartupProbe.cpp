#include "app/StartupProbe.h"

#include "app/MainWindow.h"
#include "app/Window.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QTimer>
#include <cstdio>

namespace velmora::program {

namespace {

void mark(const char* what) {
    std::printf("probe %s %lld\n", what,
                static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
    std::fflush(stdout);
}

// Watches the chooser for its first paint.
class ChooserWatch final : public QObject {
public:
    ChooserWatch(QWidget* chooser, bool thenPage, std::function<void()> openProfile)
        : QObject(chooser)
        , thenPage_(thenPage)
        , openProfile_(std::move(openProfile)) {
        chooser->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || done_)
            return QObject::eventFilter(watched, event);
        done_ = true;
        // The chooser's first frame is drawn, its children included, once this round of
        // painting has been flushed.
        QTimer::singleShot(0, watched, [this] {
            mark("chooser");
            if (!thenPage_) {
                QCoreApplication::quit();
                return;
            }
            openProfile_();
            BrowserWindow* main = findMainWindow();
            if (main == nullptr)
                return;
            QObject::connect(main->webView(), &WebView::DownloadComplete, qApp, [] {
                mark("page");
                QCoreApplication::quit();
            });
        });
        return false;
    }

private:
    bool thenPage_;
    std::function<void()> openProfile_;
    bool done_ = false;
};

} // namespace

void installStartupProbe(Window* chooser, std::function<void()> openProfile) {
    const QByteArray probe = qgetenv("VELMORA_STARTUP_PROBE");
    if (probe.isEmpty() || chooser == nullptr)
        return;
    // Owned by the chooser.
    new ChooserWatch(chooser, probe == "page", std::move(openProfile));
}

} // namespace velmora::program
