/*
 * Prints time marks to stdout while the program starts. installStartupProbe waits for the
 * chooser's first frame; in a page run a timer then calls openAndWatch, which opens the profile
 * and leaves the last mark to the main window's web view.
 */
#include "app/StartupProbe.h"

#include "app/FirstFrame.h"
#include "app/MainWindow.h"
#include "app/Window.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>
#include <cstdio>

namespace velmora::program {

namespace {

void mark(const char* what) {
    std::printf("probe %s %lld\n", what,
                static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
    // Without a flush, a reader on a pipe would get the line only when the buffer is written out.
    std::fflush(stdout);
}

void openAndWatch(const std::function<void()>& openProfile) {
    mark("click");
    openProfile();
    BrowserWindow* main = findMainWindow();
    if (main == nullptr)
        return;
    QObject::connect(main->webView(), &WebView::DownloadComplete, qApp, [] {
        mark("page");
        // The bench sees the page drawn on the screen; it ends the program.
        if (qEnvironmentVariableIsEmpty("VELMORA_STARTUP_PROBE_STAY"))
            QCoreApplication::quit();
    });
}

} // namespace

void installStartupProbe(Window* chooser, std::function<void()> openProfile) {
    const QByteArray probe = qgetenv("VELMORA_STARTUP_PROBE");
    if (probe.isEmpty() || chooser == nullptr)
        return;
    // How long the user reads the chooser before the click.
    const int readingMs = qEnvironmentVariableIntValue("VELMORA_STARTUP_PROBE_READING_MS");
    // openProfile is moved into the callback, which may run after this function has returned. Any
    // non-empty value but "page" gives the chooser run.
    afterFirstFrame(
        chooser, [page = probe == "page", readingMs, openProfile = std::move(openProfile)] {
            mark("chooser");
            if (!page) {
                if (qEnvironmentVariableIsEmpty("VELMORA_STARTUP_PROBE_STAY"))
                    QCoreApplication::quit();
                return;
            }
            QTimer::singleShot(readingMs, qApp, [openProfile] { openAndWatch(openProfile); });
        });
}

} // namespace velmora::program
