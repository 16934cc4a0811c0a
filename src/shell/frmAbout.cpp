#include "shell/frmAbout.h"

#include "app/Config.h"
#include "app/MainWindow.h"
#include "app/Services.h"
#include "app/Twips.h"
#include "app/WindowRegistry.h"
#include "shell/FirstStart.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QUrl>
#include <QWindow>

namespace velmora {

namespace {

QPushButton* button(QWidget* parent, const QString& name, const QString& caption, int top) {
    return twips::control<QPushButton>(parent, name, 120, top, 4440, 345, caption);
}

// Both values go in through one arg() call, so a percent sign in the first is not taken for a
// place marker.
QString message() {
    return QStringLiteral(
               "Здравствуйте! Каждую новую версию Velmora мне делать всё труднее. Окажите "
               "небольшую услугу: зайдите на сайт программы и пройдите по одной из размещённых "
               "там ссылок Google. О неполадках в программе пишите на %1 или на мою страницу "
               "%2. Спасибо!")
        .arg(config::AboutMailAddress, config::AboutSocialNetworkName);
}

// The request can arrive well after the window was shown, so one hidden in the meantime is left
// alone.
void comeForward(QWidget* window) {
    if (!window->isVisible())
        return;
    window->raise();
    window->activateWindow();
}

// Brings a window forward once another window is on the screen, then goes away.
class ForwardWhenExposed final : public QObject {
public:
    // The window to raise is also the parent, so this object is deleted with it and never raises a
    // destroyed window.
    ForwardWhenExposed(QWindow* other, QWidget* window)
        : QObject(window)
        , window_(window) {
        other->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Expose also arrives when a window stops being exposed, hence the second test. The cast
        // holds because the filter is installed on a QWindow alone.
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            // Removed at once: deleteLater() waits for the event loop, and another Expose before
            // that would raise the window again.
            watched->removeEventFilter(this);
            comeForward(window_);
            deleteLater();
        }
        // The event is only observed; the browser window still handles it.
        return false;
    }

private:
    QWidget* window_;
};

// Brings a window forward once another window has the focus back (the window manager gives
// it to the window under a box that closed, and raises it), then goes away; gives up after a
// second and a half.
class ForwardWhenActivated final : public QObject {
public:
    ForwardWhenActivated(QWidget* other, QWidget* window)
        : QObject(window)
        , window_(window) {
        other->installEventFilter(this);
        QTimer::singleShot(WaitMs, this, &QObject::deleteLater);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate) {
            watched->removeEventFilter(this);
            comeForward(window_);
            deleteLater();
        }
        return false;
    }

private:
    static constexpr int WaitMs = 1500;
    QWidget* window_;
};

// The browser window opened last: the one whose load step shows the About window.
BrowserWindow* newestBrowserWindow() {
    // The last match wins, so this relies on the registry listing windows from oldest to newest.
    // Null when there is no browser window.
    BrowserWindow* newest = nullptr;
    for (Window* window : registry().windows())
        if (auto* browser = qobject_cast<BrowserWindow*>(window))
            newest = browser;
    return newest;
}

// A browser window's load step shows the About window before the browser window itself is
// shown; the window manager then puts the browser window on top. So the About window comes
// forward once the browser window is on the screen.
void comeForwardOverNewestBrowser(QWidget* about) {
    // The zero timer lets the running load step return first, so that the browser window can be
    // shown before it is examined. Passing the About window as context drops the call if that
    // window is destroyed earlier. With no browser window, or one hidden or already exposed, there
    // is nothing to wait for.
    QTimer::singleShot(0, about, [about] {
        BrowserWindow* browser = newestBrowserWindow();
        QWindow* native = browser != nullptr ? browser->windowHandle() : nullptr;
        if (native != nullptr && browser->isVisible() && !native->isExposed())
            new ForwardWhenExposed(native, about);
        else
            comeForward(about);
    });
}

} // namespace

// The buttons are 345 twips high and 390 apart, at 1815, 2205 and 2595, so the last ends at 2940
// of 3090.
frmAbout::frmAbout()
    : Label1(
          twips::control<QLabel>(this, QStringLiteral("Label1"), 120, 120, 4440, 1635, message()))
    , UserControl11(button(
          this, QStringLiteral("UserControl11"),
          QStringLiteral("Посетить сайт %1").arg(QUrl(config::AboutWebSiteAddress).host()), 1815))
    , UserControl12(button(
          this, QStringLiteral("UserControl12"),
          QStringLiteral("Заглянуть на мою страницу %1").arg(config::AboutSocialNetworkName), 2205))
    , UserControl13(
          button(this, QStringLiteral("UserControl13"), QStringLiteral("Ничего не делать"), 2595)) {
    setWindowTitle(QStringLiteral("О программе"));
    twips::resize(this, 4680, 3090);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setTextInteractionFlags(Qt::TextSelectableByMouse);

    connect(UserControl11, &QPushButton::clicked, this, &frmAbout::UserControl11_Click);
    connect(UserControl12, &QPushButton::clicked, this, &frmAbout::UserControl12_Click);
    connect(UserControl13, &QPushButton::clicked, this, &frmAbout::UserControl13_Click);
    // Esc is the close box: it records no answer.
    connect(new QShortcut(QKeySequence::Cancel, this), &QShortcut::activated, this,
            &QWidget::close);
}

void frmAbout::showUnlessAnswered() {
    if (FirstStart(*services().settings).answered())
        return;
    // showEvent() makes the same request, but a window already on the screen may get no show
    // event, and this call covers that case.
    comeForwardOverNewestBrowser(registry().show<frmAbout>());
}

void frmAbout::comeForwardAfterBox(QWidget* browser) {
    auto* about = registry().find<frmAbout>();
    if (about == nullptr || !about->isVisible())
        return;
    comeForward(about);
    if (!browser->isActiveWindow())
        new ForwardWhenActivated(browser, about);
}

void frmAbout::showEvent(QShowEvent* event) {
    Window::showEvent(event);
    comeForwardOverNewestBrowser(this);
}

void frmAbout::UserControl11_Click() {
    answerWithAddress(config::AboutWebSiteAddress);
}

void frmAbout::UserControl12_Click() {
    answerWithAddress(config::AboutSocialPageAddress);
}

// Declining counts as an answer too, so showUnlessAnswered() stays quiet afterwards.
void frmAbout::UserControl13_Click() {
    hide();
    FirstStart(*services().settings).recordAnswer();
}

// The About window hides before the main window is shown, so it does not cover the page just asked
// for.
void frmAbout::answerWithAddress(const QString& address) {
    hide();
    NavigateMainWindow(address);
    showMainWindow();
    FirstStart(*services().settings).recordAnswer();
}

} // namespace velmora
