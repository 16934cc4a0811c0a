#pragma once

#include "app/BrowserWindow.h"
#include "shell/AddressListFile.h"
#include "shell/ProgressBarState.h"
#include "shell/WebViewPlace.h"

#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;

namespace velmora {

// The browser window: a toolbar, the address box, a second row of small buttons, the side
// panel buttons on its left edge and the web view VMB. The main window is the default instance;
// "Новая страница" opens further ones.
class Form1 final : public BrowserWindow {
    Q_OBJECT
public:
    // A private window keeps nothing of what it shows (isPrivate()).
    enum class Kind { Ordinary, Private };
    explicit Form1(Kind kind = Kind::Ordinary);
    ~Form1() override;

    WebView* webView() const override { return VMB; }
    bool isPrivate() const override { return kind_ == Kind::Private; }

    // The menus a right click on the window's own surface pops up, in order.
    static QStringList menusForRightClick(Qt::KeyboardModifiers modifiers);

    // Commands of the buttons.
    // Go: the address box's text, or its phrase searched with the engine used last.
    void go();
    void back();
    void forward();
    void addToFavorites();
    void openSecondaryWindow();
    // A further browser window, shown and raised, its web view sent to the address.
    static Form1* openSecondaryWindowAt(const QString& address);
    // A further browser window, shown, at no address yet.
    static Form1* showSecondaryWindow(Kind kind = Kind::Ordinary);
    // "Новое приватное окно": a private window at the home page, or at the address.
    static Form1* openPrivateWindowAt(const QString& address);
    void find();
    // Keeps the address box's drop-down list equal to the entries of fdb.txt.
    void FavouriteOpen();

    // The side panels: dock one at the screen's left, level with this window.
    void dockSearchPanel();
    void dockAddonsPanel();
    void dockLaunchPanel();
    // Whether the side panels dock inside this window, at the page's left, instead of beside
    // it at the screen's left; chosen by the platform (inside on Wayland, where a window cannot
    // place itself).
    void setPanelsDockInside(bool inside);

    QMenu* searchMenu() const { return mnuSearch_; }
    QMenu* addonsMenu() const { return mnuAdditions_; }
    const ProgressBarState& progress() const { return progress_; }

protected:
    void load() override;
    void unload() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Where a command shows besides its keys: a button placed in twips, an item of one of
    // the pop-up menus, or nowhere.
    struct Place {
        QRect button;
        QMenu* menu = nullptr;
    };
    static Place atTwips(int left, int top, int width, int height);
    static Place inMenu(QMenu* menu);
    static Place keysOnly();
    // A command of the window, one row of its table: one QAction, named `name`, which its
    // button, its menu item and its keys share.
    struct Command {
        QString name;
        QString caption;
        Place place;
        std::function<void()> action;
        QList<QKeySequence> keys;
    };
    void buildCommands();
    void buildAdditionsSubmenus();
    bool isMainWindow() const;
    void goTo(const QString& typed);
    // A link, a search or a refused pop-up in a window of its own, private from a private one.
    void openFurtherWindowAt(const QString& address);
    void selectAddress();
    void toggleFullScreen();
    void enterFullScreen();
    void leaveFullScreen();
    void restoreFromFullScreen();
    void onPageFullScreen(bool on);
    void placeWebView();
    QPushButton* button(const QString& name, const QString& caption, int left, int top, int width,
                        int height);
    void buildMenus();
    void showProgress();
    void onNavigateComplete();
    void onNewWindow(const QString& url);
    void onWindowClosing(bool* cancel);
    void onNavigateError();
    // Places a shown side panel at the screen's left, level with this window, and this window
    // beside it.
    void placeDocked(Window* panel);
    // Shows a side panel: as a window of its own, or docked inside this window.
    template <class Panel> Window* showPanel();
    Window* dockInside(Window* panel);
    void undockInside(Window* panel);
    QWidget* shownDockedPanel() const;

    Kind kind_;
    WebView* VMB = nullptr;
    QComboBox* CboAdress = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QCheckBox* Check1 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* fullScreenNotice_ = nullptr;
    QAction* leaveFullScreen_ = nullptr;
    bool pageFullScreen_ = false;
    Qt::WindowStates stateBeforeFullScreen_;
    QRect geometryBeforeFullScreen_;
    // The address of the window a script was refused last.
    QString blockedAddress_;
    static constexpr int NoticeMs = 3000;
    QMenu* mnuSearch_ = nullptr;
    QMenu* mnuAdditions_ = nullptr;
    ProgressBarState progress_;
    WebViewPlace webViewPlace_;
    std::unique_ptr<AddressListFile> addressList_;
    bool panelsDockInside_ = false;
    // Panels docked inside, as widgets: one may be in its destruction when it reports.
    QList<QPointer<QWidget>> dockedInside_;
    QPushButton* closeDocked_ = nullptr;
};

} // namespace velmora
