/*
 * Builds the browser window and connects its parts: buttons, menus and keys act on the web view,
 * and the view's signals come back to update the address box, progress bar, notices and further
 * windows. The constructor creates the controls, then the menus, then one action per command, and
 * installs the window as event filter on its own controls. The event filter handles keys, drops,
 * clicks on the pop-up notice and docked panels. The placement last computed by the resize rule is
 * shared state: placeWebView lays the page out from it, beside a docked panel if one is shown, or
 * over the whole window in a page's full screen.
 */
#include "shell/Form1.h"

#include "app/Config.h"
#include "app/DisplayPlatform.h"
#include "app/FittingCaption.h"
#include "app/MainWindow.h"
#include "app/PasswordHiding.h"
#include "app/Program.h"
#include "app/Services.h"
#include "app/Twips.h"
#include "app/WindowRegistry.h"
#include "app/WrappingButton.h"
#include "downloads/frmDownloads.h"
#include "history/frmFavor.h"
#include "nettools/ping/frmPing.h"
#include "nettools/whois/frmWhoIs.h"
#include "pagetools/AddToolbar.h"
#include "pagetools/PageActions.h"
#include "pagetools/PageContentTools.h"
#include "pagetools/StartToolbar.h"
#include "pagetools/TextSize.h"
#include "pagetools/frmContentFilter.h"
#include "search/Form2.h"
#include "search/LastEngine.h"
#include "search/SearchToolbar.h"
#include "search/frmAS.h"
#include "search/frmMS.h"
#include "search/frmRS.h"
#include "search/frmRTS.h"
#include "search/frmYS.h"
#include "shell/AddressInput.h"
#include "shell/AddressSuggestions.h"
#include "shell/ErrorLog.h"
#include "shell/UR.h"
#include "shell/frmAbout.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <vector>

namespace velmora {

namespace {

// The small picture of the pop-up notice: a window crossed out.
QPixmap blockedPopupPicture() {
    QPixmap picture(32, 24);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(60, 60, 60), 1.5));
    painter.setBrush(QColor(235, 240, 250));
    painter.drawRect(QRectF(4.5, 3.5, 22, 16));
    painter.fillRect(QRectF(5, 4, 21, 4), QColor(70, 110, 190));
    painter.setPen(QPen(QColor(200, 30, 30), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(8, 20), QPointF(24, 5));
    return picture;
}

// Watches a just-shown window until the window manager has framed it, then places it by its
// frame and runs `placed`. The manager sends no event for the frame it adds, so the window is
// looked at every few milliseconds, for a second and a half at most (no manager: no frame).
class FramePlacement final : public QObject {
public:
    // The watched window is the parent, so this object and its timer go with it and the raw
    // pointer never outlives the window. Allocate it with new and keep no pointer to it, because
    // it deletes itself.
    FramePlacement(QWidget* window, QPoint frameTopLeft, std::function<void()> placed)
        : QObject(window)
        , window_(window)
        , target_(frameTopLeft)
        , placed_(std::move(placed)) {
        auto* poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, &FramePlacement::look);
        poll->start(PollMs);
        // Gives up after the time allowed. With a look every 10 ms for 1500 ms that is about 150
        // looks, after which the object and its poll timer are deleted and `placed` is not run.
        QTimer::singleShot(FramingTimeMs, this, &QObject::deleteLater);
    }

private:
    void look() {
        // Equal rectangles mean no title bar or border yet, so there is nothing to correct.
        if (window_->frameGeometry() == window_->geometry())
            return; // not framed yet
        // A window whose frame is off the target is moved and looked at again on the next tick.
        // `placed` therefore runs only once the frame is seen at the target, when the frame's
        // final size and position can be read.
        if (window_->frameGeometry().topLeft() != target_) {
            window_->move(target_);
            return;
        }
        placed_();
        deleteLater();
    }

    static constexpr int PollMs = 10;
    static constexpr int FramingTimeMs = 1500;
    QWidget* window_;
    QPoint target_;
    std::function<void()> placed_;
};

struct MenuItem {
    QString objectName;
    QString caption;
    std::function<void()> command; // empty: an item without a command
};

// Adds the items to the menu; an item without a command is shown disabled.
void addItems(QMenu* menu, QObject* context, const std::vector<MenuItem>& items) {
    // `context` ends the connections when it is destroyed, so a command that captures the window
    // is not called after the window has gone.
    for (const MenuItem& row : items) {
        QAction* item = menu->addAction(row.caption);
        item->setObjectName(row.objectName);
        item->setEnabled(bool(row.command));
        if (row.command)
            QObject::connect(item, &QAction::triggered, context, row.command);
    }
}

// Shows a window of the program by its class.
template <class T> std::function<void()> showing() {
    // The window is looked up when the command runs, not when the menu is built, so building the
    // menus loads none of these windows.
    return [] { registry().show<T>(); };
}

// Runs one of the launch panel's procedures; the panel is loaded, hidden, when needed.
std::function<void()> launching(void (pagetools::StartToolbar::*procedure)()) {
    return [procedure] { (registry().get<pagetools::StartToolbar>()->*procedure)(); };
}

// Keeps a button a view of its command's action: a click triggers it, and the button is
// enabled exactly while the action is.
void showAsButton(QAction* action, QPushButton* button) {
    // The first setEnabled copies the state at connection time; after that `changed` keeps the
    // button in step. Enable or disable the action, not the button, because the action's next
    // change overwrites the button's state.
    button->setEnabled(action->isEnabled());
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    QObject::connect(action, &QAction::changed, button,
                     [action, button] { button->setEnabled(action->isEnabled()); });
}

} // namespace

// The rectangle is in twips. buildCommands makes a button only for a valid rectangle, so width and
// height must both be above zero.
Form1::Place Form1::atTwips(int left, int top, int width, int height) {
    return {QRect(left, top, width, height), nullptr};
}

Form1::Place Form1::inMenu(QMenu* menu) {
    return {QRect(), menu};
}

// An empty rectangle and no menu: buildCommands makes neither button nor menu item, and the
// command is reached by its keys alone.
Form1::Place Form1::keysOnly() {
    return {};
}

// The order of construction matters. The menus exist before the command table that refers to them,
// and the controls exist before the loop that installs the event filter on them. A direct child
// control added after that loop does not get its keys filtered unless it installs the filter
// itself.
Form1::Form1(Kind kind)
    : kind_(kind) {
    setWindowTitle(config::MainWindowCaption);
    twips::resize(this, 11070, 7695);

    CboAdress = twips::control<QComboBox>(this, QStringLiteral("CboAdress"), 0, 480, 2175, 315);
    CboAdress->setEditable(true);
    // The address is what the user typed: no inline completion from the list.
    CboAdress->setCompleter(nullptr);
    // Enter does not add typed text to the drop-down list; FavouriteOpen fills it from the address
    // file.
    CboAdress->setInsertPolicy(QComboBox::NoInsert);
    CboAdress->setEditText(config::DefaultStartAddress);
    // A link or a text dropped on the box is gone to at once.
    CboAdress->lineEdit()->installEventFilter(this);

    ProgressBar1 =
        twips::control<QProgressBar>(this, QStringLiteral("ProgressBar1"), 0, 960, 2535, 255);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    Check1 = twips::control<QCheckBox>(this, QStringLiteral("Check1"), 6960, 960, 1335, 255,
                                       QStringLiteral("Оффлайн"));

    Image1 = twips::control<QLabel>(this, QStringLiteral("Image1"), 3000, 1200, 480, 360);
    Image1->setPixmap(blockedPopupPicture());
    Image1->setScaledContents(true);
    Image1->hide();
    Label2 = twips::control<QLabel>(this, QStringLiteral("Label2"), 3600, 1200, 2775, 255,
                                    QStringLiteral("Заблокировано всплывающее окно"));
    Label2->setAutoFillBackground(true);
    QPalette notice = Label2->palette();
    notice.setColor(QPalette::Window, Qt::white);
    Label2->setPalette(notice);
    fitToWidth(Label2);
    Label2->hide();

    auto* UserControl11 =
        button(QStringLiteral("UserControl11"), QStringLiteral(">"), 0, 1320, 255, 1575);
    UserControl11->setToolTip(QStringLiteral("Панель поиска"));
    auto* UserControl13 =
        button(QStringLiteral("UserControl13"), QStringLiteral(">>"), 0, 2880, 255, 1575);
    UserControl13->setToolTip(QStringLiteral("Панель запуска"));
    auto* UserControl12 =
        button(QStringLiteral("UserControl12"), QStringLiteral(">"), 0, 4440, 255, 1455);
    UserControl12->setToolTip(QStringLiteral("Панель  дополненией"));

    const WebViewFactory& views = isPrivate() && services().privateWebViews
                                      ? services().privateWebViews
                                      : services().webViews;
    VMB = views(this);
    if (isPrivate()) {
        // The address box says, at a glance, that nothing of this window is kept.
        QPalette colours = CboAdress->palette();
        colours.setColor(QPalette::Base, config::PrivateAddressColour);
        colours.setColor(QPalette::Text, Qt::white);
        CboAdress->setPalette(colours);
        CboAdress->lineEdit()->setPalette(colours);
    }
    VMB->setObjectName(QStringLiteral("VMB"));
    twips::place(VMB, webViewPlace_.left, webViewPlace_.top, webViewPlace_.width,
                 webViewPlace_.height);

    // Where a window cannot place itself (Wayland), the side panels dock inside this one.
    panelsDockInside_ = !platformPlacesWindows(QGuiApplication::platformName());
    // These three calls must stay in this order. buildCommands copies the pointer to the additions
    // menu into its table, so the menu must exist by then, and the submenus are added last so that
    // they stand below the commands.
    buildMenus();
    buildCommands();
    buildAdditionsSubmenus();
    fullScreenNotice_ =
        new QLabel(QStringLiteral("Нажмите Esc, чтобы выйти из полноэкранного режима"), this);
    fullScreenNotice_->setObjectName(QStringLiteral("FullScreenNotice"));
    fullScreenNotice_->setAlignment(Qt::AlignCenter);
    fullScreenNotice_->setStyleSheet(QStringLiteral(
        "background: rgba(0, 0, 0, 190); color: white; padding: 10px; border-radius: 6px;"));
    fullScreenNotice_->hide();
    // `clicked` comes from the user's click and not from a setChecked in code, so setting the box
    // from the program would leave the view's offline state as it was.
    connect(Check1, &QCheckBox::clicked, this, [this](bool checked) { VMB->setOffline(checked); });
    connect(UserControl11, &QPushButton::clicked, this, &Form1::dockSearchPanel);
    connect(UserControl12, &QPushButton::clicked, this, &Form1::dockAddonsPanel);
    connect(UserControl13, &QPushButton::clicked, this, &Form1::dockLaunchPanel);

    // The three progress signals feed one progress state, and showProgress copies it to the bar
    // after each of them. The signal handlers do not touch the bar directly.
    connect(VMB, &WebView::DownloadBegin, this, [this] {
        progress_.onDownloadBegin();
        showProgress();
    });
    connect(VMB, &WebView::DownloadComplete, this, [this] {
        progress_.onDownloadComplete();
        showProgress();
    });
    connect(VMB, &WebView::ProgressChange, this, [this](qint32 progress, qint32 progressMax) {
        progress_.onProgressChange(progress, progressMax);
        showProgress();
    });
    connect(VMB, &WebView::NavigateComplete2, this, &Form1::onNavigateComplete);
    connect(VMB, &WebView::NewWindow2, this, &Form1::onNewWindow);
    connect(VMB, &WebView::OpenInNewWindow, this, &Form1::openFurtherWindowAt);
    connect(VMB, &WebView::OpenInPrivateWindow, this, &Form1::openPrivateWindowAt);
    connect(VMB, &WebView::FullScreenRequested, this, &Form1::onPageFullScreen);
    connect(VMB, &WebView::PrintRequested, this, [this] { pagetools::PrintPage(this); });
    connect(VMB, &WebView::SavePageRequested, this, [this] { pagetools::SavePage(this); });
    connect(VMB, &WebView::ViewSourceRequested, this, [this] { pagetools::ShowPageSource(this); });
    connect(VMB, &WebView::ContentFilterRequested, this,
            [this] { registry().show<pagetools::frmContentFilter>()->showFor(this); });
    // The search of selected text opens through openFurtherWindowAt, so from a private window it
    // opens in a private window too.
    connect(VMB, &WebView::SearchRequested, this, [this](const QString& text) {
        openFurtherWindowAt(search::phraseSearchAddress(*services().settings, text));
    });
    // The view gets a function, not a fixed name, so each call reads the engine used last from the
    // settings at that moment.
    VMB->setSelectionSearchEngine(
        [] { return search::engineName(search::lastUsedEngine(*services().settings)); });
    connect(VMB, &WebView::WindowClosing, this,
            [this](bool, bool* cancel) { onWindowClosing(cancel); });
    connect(VMB, &WebView::NavigateError, this,
            [this](const QString&, const QString&, int) { onNavigateError(); });

    // The window sees the keys of its own controls before they do; the page keeps its own,
    // and so do the pop-up menus and any other window of its own.
    for (QWidget* control : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (control != VMB && !control->isWindow())
            control->installEventFilter(this);
    // Created after the loop above on purpose: Qt calls the filter installed last first. While the
    // list is open it can take Enter, Esc and the arrow keys before this window's filter turns
    // Enter into Go and Esc into Back.
    auto* suggestions = new AddressSuggestions(CboAdress, services().appFolder);
    // A picked address is already in the box when the signal arrives, so go() takes no argument
    // and reads it from there.
    connect(suggestions, &AddressSuggestions::picked, this, &Form1::go);
    addressList_ = std::make_unique<AddressListFile>(services().appFile(QStringLiteral("fdb.txt")));
}

// Docked panels are child widgets, which QWidget's destructor deletes after this class's own
// members are gone. Without the filter removed, their last events would still be directed at this
// window.
Form1::~Form1() {
    // A panel docked inside goes with this window; it no longer reports to it.
    for (const QPointer<QWidget>& panel : std::as_const(dockedInside_))
        if (panel)
            panel->removeEventFilter(this);
}

QPushButton* Form1::button(const QString& name, const QString& caption, int left, int top,
                           int width, int height) {
    auto* control = twips::control<WrappingButton>(this, name, left, top, width, height, caption);
    control->setAutoDefault(false);
    return control;
}

// Builds the commands from one table, so a new command is one new row. A key sequence must not
// appear in two rows: Qt treats a shortcut shared by two enabled actions of one window as
// ambiguous and triggers neither. Rows for the additions menu appear in it in table order.
void Form1::buildCommands() {
    using K = QKeySequence;
    // The window's commands: name, caption, place (a button in twips, an item of a pop-up
    // menu, or keys only), action and keys. The keys work with the focus anywhere in the
    // window, the page included.
    const std::vector<Command> commands = {
        {QStringLiteral("cmd1"),
         QStringLiteral("Добавить в избранное"),
         atTwips(0, 0, 2175, 495),
         [this] { addToFavorites(); },
         {K(Qt::CTRL | Qt::Key_D)}},
        {QStringLiteral("command1"),
         QStringLiteral("Переход"),
         atTwips(2160, 0, 720, 975),
         [this] { go(); },
         {}},
        {QStringLiteral("command2"),
         QStringLiteral("Назад"),
         atTwips(2880, 0, 840, 975),
         [this] { back(); },
         {K(Qt::ALT | Qt::Key_Left), K(Qt::Key_Back)}},
        {QStringLiteral("command3"),
         QStringLiteral("Вперёд"),
         atTwips(3720, 0, 960, 975),
         [this] { forward(); },
         {K(Qt::ALT | Qt::Key_Right), K(Qt::Key_Forward)}},
        {QStringLiteral("command5"),
         QStringLiteral("Обновить"),
         atTwips(4680, 0, 960, 975),
         [this] { VMB->Refresh(); },
         {K(Qt::Key_F5), K(Qt::CTRL | Qt::Key_R)}},
        {QStringLiteral("command4"),
         QStringLiteral("Домой"),
         atTwips(5640, 0, 1080, 975),
         [this] { VMB->GoHome(); },
         {K(Qt::ALT | Qt::Key_Home)}},
        {QStringLiteral("command7"),
         QStringLiteral("Остановить и обновить"),
         atTwips(6720, 0, 1080, 975),
         [this] {
             // Ends the load in progress before the reload is asked for.
             VMB->Stop();
             VMB->Refresh();
         },
         {}},
        {QStringLiteral("command6"),
         QStringLiteral("Остановить"),
         atTwips(7800, 0, 1080, 975),
         [this] { VMB->Stop(); },
         {}},
        {QStringLiteral("command8"),
         QStringLiteral("Новая страница"),
         atTwips(8880, 0, 1080, 975),
         [this] { openSecondaryWindow(); },
         {K(Qt::CTRL | Qt::Key_N)}},
        {QStringLiteral("command16"),
         QStringLiteral("Авторизация"),
         atTwips(9960, 0, 1110, 975),
         [] { registry().show<UR>(); },
         {}},
        {QStringLiteral("UserControl14"),
         QStringLiteral("Отменить"),
         atTwips(2640, 960, 1440, 255),
         [this] { VMB->ExecWB(OLECMDID_UNDO, OLECMDEXECOPT_DODEFAULT); },
         {}},
        {QStringLiteral("UserControl15"),
         QStringLiteral("Повторить"),
         atTwips(4080, 960, 1440, 255),
         [this] { VMB->ExecWB(OLECMDID_REDO, OLECMDEXECOPT_DODEFAULT); },
         {}},
        {QStringLiteral("UserControl16"),
         QStringLiteral("Найти"),
         atTwips(5520, 960, 1440, 255),
         [this] { find(); },
         {}},
        {QStringLiteral("keyReloadAll"),
         {},
         keysOnly(),
         [this] { VMB->RefreshBypassingCache(); },
         {K(Qt::CTRL | Qt::Key_F5), K(Qt::CTRL | Qt::SHIFT | Qt::Key_R)}},
        {QStringLiteral("keyAddress"),
         {},
         keysOnly(),
         [this] { selectAddress(); },
         {K(Qt::CTRL | Qt::Key_L), K(Qt::ALT | Qt::Key_D), K(Qt::Key_F6)}},
        {QStringLiteral("keyZoomIn"),
         {},
         keysOnly(),
         [this] { VMB->StepZoom(1); },
         {K(Qt::CTRL | Qt::Key_Plus), K(Qt::CTRL | Qt::Key_Equal)}},
        {QStringLiteral("keyZoomOut"),
         {},
         keysOnly(),
         [this] { VMB->StepZoom(-1); },
         {K(Qt::CTRL | Qt::Key_Minus)}},
        {QStringLiteral("keyZoomReset"),
         {},
         keysOnly(),
         [this] { VMB->StepZoom(0); },
         {K(Qt::CTRL | Qt::Key_0)}},
        {QStringLiteral("keyPrint"),
         {},
         keysOnly(),
         [this] { pagetools::PrintPage(this); },
         {K(Qt::CTRL | Qt::Key_P)}},
        {QStringLiteral("keySave"),
         {},
         keysOnly(),
         [this] { pagetools::SavePage(this); },
         {K(Qt::CTRL | Qt::Key_S)}},
        {QStringLiteral("keyClose"),
         {},
         keysOnly(),
         [this] {
             // Ctrl+W leaves the main window open, because closing that one ends the whole program
             // (see unload).
             if (!isMainWindow())
                 close();
         },
         {K(Qt::CTRL | Qt::Key_W)}},
        {QStringLiteral("keyFullScreen"),
         {},
         keysOnly(),
         [this] { toggleFullScreen(); },
         {K(Qt::Key_F11)}},
        {QStringLiteral("mnuPing"),
         QStringLiteral("Пинг"),
         inMenu(mnuAdditions_),
         showing<frmPing>(),
         {}},
        {QStringLiteral("mnuWhoIs"),
         QStringLiteral("WhoIs"),
         inMenu(mnuAdditions_),
         showing<frmWhoIs>(),
         {}},
        {QStringLiteral("mnuDownloads"),
         QStringLiteral("Загрузки"),
         inMenu(mnuAdditions_),
         showing<frmDownloads>(),
         {K(Qt::CTRL | Qt::SHIFT | Qt::Key_Y)}},
        {QStringLiteral("mnuContentFilter"),
         QStringLiteral("Блокировка рекламы"),
         inMenu(mnuAdditions_),
         [this] { registry().show<pagetools::frmContentFilter>()->showFor(this); },
         {}},
        {QStringLiteral("mnuPrivateWindow"),
         QStringLiteral("Новое приватное окно"),
         inMenu(mnuAdditions_),
         [] { openPrivateWindowAt({}); },
         {K(Qt::CTRL | Qt::SHIFT | Qt::Key_N)}},
    };
    for (const Command& row : commands) {
        // One action per command: its button, its menu item and its keys are views of it, so
        // disabling the action disables them all.
        auto* action = new QAction(row.caption, this);
        // The action and its button carry the same object name. Code that looks one up must name
        // the type as well, as eventFilter does when it finds the QAction "command1".
        action->setObjectName(row.name);
        action->setShortcuts(row.keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, row.action);
        // A shortcut works only when its action belongs to a widget. Adding the action to the
        // window also makes the keys work for commands that have no button or menu item.
        addAction(action);
        if (row.place.menu != nullptr)
            row.place.menu->addAction(action);
        // False for menu items and for commands reached by keys only, whose rectangle is the empty
        // default.
        if (row.place.button.isValid()) {
            const QRect& at = row.place.button;
            showAsButton(action,
                         button(row.name, row.caption, at.x(), at.y(), at.width(), at.height()));
        }
    }
    // Esc leaves full screen while the window is in it, and goes back otherwise.
    leaveFullScreen_ = new QAction(this);
    leaveFullScreen_->setObjectName(QStringLiteral("keyLeaveFullScreen"));
    leaveFullScreen_->setShortcut(K(Qt::Key_Escape));
    leaveFullScreen_->setShortcutContext(Qt::WindowShortcut);
    // Disabled until enterFullScreen enables it. An enabled shortcut takes Esc before it arrives
    // as a key press; while it is disabled, Esc reaches eventFilter, which goes back.
    leaveFullScreen_->setEnabled(false);
    connect(leaveFullScreen_, &QAction::triggered, this, &Form1::leaveFullScreen);
    addAction(leaveFullScreen_);
}

void Form1::buildMenus() {
    using namespace search;
    // The object names given to the two menus are what mousePressEvent looks them up by, through
    // menusForRightClick, so the strings must stay the same in all three places.
    mnuSearch_ = new QMenu(QStringLiteral("Поиск"), this);
    mnuSearch_->setObjectName(QStringLiteral("mnuSearch"));
    addItems(mnuSearch_, this,
             {
                 {QStringLiteral("mnuGoogle"), QStringLiteral("Google"), showing<Form2>()},
                 {QStringLiteral("mnuAport"), QStringLiteral("Aport"), showing<frmAS>()},
                 {QStringLiteral("mnuYandex"), QStringLiteral("Яndex"), showing<frmYS>()},
                 {QStringLiteral("mnuRambler"), QStringLiteral("R@mbler"), showing<frmRS>()},
                 {QStringLiteral("mnuRedTram"), QStringLiteral("RedTram"), showing<frmRTS>()},
                 {QStringLiteral("mnuMail"), QStringLiteral("Mail.ru"), showing<frmMS>()},
                 {QStringLiteral("mnuMSN"), QStringLiteral("MSN"), {}},
             });

    // Left empty here: buildCommands adds its commands and buildAdditionsSubmenus then adds the
    // submenus.
    mnuAdditions_ = new QMenu(QStringLiteral("Дополнения"), this);
    mnuAdditions_->setObjectName(QStringLiteral("mnuAdditions"));
}

// The two sub-menus of "Дополнения", below its commands.
void Form1::buildAdditionsSubmenus() {
    using pagetools::StartToolbar;
    QMenu* sizes = mnuAdditions_->addMenu(QStringLiteral("Размер текста"));
    sizes->setObjectName(QStringLiteral("mnuTextSize"));
    const QString sizeNames[] = {QStringLiteral("Очень мелкий"), QStringLiteral("Мелкий"),
                                 QStringLiteral("Средний"), QStringLiteral("Большой"),
                                 QStringLiteral("Очень большой")};
    // The position in the array is the level passed to SetTextSize, 0 for the first name to 4 for
    // the last; "Средний" is level 2. Reordering the names would change what each item does.
    for (int level = 0; level < 5; ++level) {
        QAction* item = sizes->addAction(sizeNames[level]);
        // The main window's page, and the add-ons panel's check mark when it is loaded.
        connect(item, &QAction::triggered, this, [level] { pagetools::SetTextSize(level); });
    }

    QMenu* launch = mnuAdditions_->addMenu(QStringLiteral("Запуск"));
    launch->setObjectName(QStringLiteral("mnuLaunch"));
    addItems(launch, this,
             {
                 {QStringLiteral("mnuICQ"), QStringLiteral("ICQ"),
                  launching(&StartToolbar::Command17_Click)},
                 {QStringLiteral("mnuMiranda"), QStringLiteral("Miranda"),
                  launching(&StartToolbar::command19_Click)},
                 {QStringLiteral("mnuMAgent"), QStringLiteral("m@gent"),
                  launching(&StartToolbar::command18_Click)},
                 {QStringLiteral("mnuOdigo"), QStringLiteral("Odigo"),
                  launching(&StartToolbar::command20_Click)},
             });
}

void Form1::load() {
    // Until the user has answered the About window once, every browser window shows it.
    frmAbout::showUnlessAnswered();
}

void Form1::unload() {
    // Closing the main window ends the program; a further window closes alone.
    if (isMainWindow())
        program::end();
}

bool Form1::isMainWindow() const {
    return findMainWindow() == this;
}

// Names the menus in the order they open. A plain right click gives "mnuSearch" and then
// "mnuAdditions"; with Shift, Ctrl or Alt held it gives "mnuAdditions" alone.
QStringList Form1::menusForRightClick(Qt::KeyboardModifiers modifiers) {
    QStringList menus;
    if ((modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0)
        menus << QStringLiteral("mnuSearch");
    menus << QStringLiteral("mnuAdditions");
    return menus;
}

void Form1::mousePressEvent(QMouseEvent* event) {
    // Only a right press on the window's bare surface opens the menus. If childAt finds a control
    // under the pointer, the press goes to the base class.
    if (event->button() != Qt::RightButton || childAt(event->position().toPoint()) != nullptr) {
        BrowserWindow::mousePressEvent(event);
        return;
    }
    const QPoint at = event->globalPosition().toPoint();
    // exec does not return until its menu is closed, so the second menu opens at the same point
    // after the first is dismissed, whether or not an item was chosen there.
    for (const QString& name : menusForRightClick(event->modifiers()))
        findChild<QMenu*>(name)->exec(at);
}

// The rule is given the previous placement as well as the new size, so each resize builds on the
// one before. A minimized window returns early so that its size does not enter that chain. The
// placement is updated during a page's full screen too, and is ready when the page leaves it.
void Form1::resizeEvent(QResizeEvent* event) {
    BrowserWindow::resizeEvent(event);
    if (isMinimized())
        return;
    // Full screen by F11 is a window as large as the screen: the rule lays it out as any
    // other size. Only a page's own full screen gives the page the whole window.
    webViewPlace_ =
        applyResizeRule(webViewPlace_, twips::fromPixels(width()), twips::fromPixels(height()));
    // Lays out through placeWebView and not directly, so a page in full screen keeps the whole
    // window and a docked panel keeps its room.
    placeWebView();
}

// One filter serves several kinds of watched object, tested in turn: docked panels, drags and
// drops on the address box, clicks on the pop-up notice, and key presses in the window's own
// controls. Returning true consumes the event; what no branch handles goes to the base class.
bool Form1::eventFilter(QObject* watched, QEvent* event) {
    // A panel docked inside is a window of its own for its keys; its showing and hiding lay
    // out the page.
    if (watched->isWidgetType() && dockedInside_.contains(static_cast<QWidget*>(watched))) {
        // Closing a panel, by its close button or otherwise, hides it, and the page takes back the
        // room here. No other code has to ask for the layout.
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
            placeWebView();
        // Returning here keeps the panel's keys from the Enter and Esc handling below, so Enter in
        // a panel does not start a navigation.
        return false;
    }
    if (watched == CboAdress->lineEdit() &&
        (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove)) {
        // Drag-enter and drag-move events both derive from QDropEvent, so the one cast serves
        // both. Accepting the drag here is what lets the drop arrive later.
        auto* drag = static_cast<QDropEvent*>(event);
        if (drag->mimeData()->hasUrls() || drag->mimeData()->hasText()) {
            drag->acceptProposedAction();
            return true;
        }
    }
    if (watched == CboAdress->lineEdit() && event->type() == QEvent::Drop) {
        const auto* drop = static_cast<QDropEvent*>(event);
        const QMimeData* mime = drop->mimeData();
        // URLs are preferred to text, and only the first one is used. Text has its white space
        // collapsed, so a phrase dropped over two lines, "white" and "cats", becomes "white cats"
        // and goTo searches for it.
        const QString dropped =
            mime->hasUrls() ? mime->urls().constFirst().toString() : mime->text().simplified();
        // Nothing usable was dropped, so the base class decides and the address in the box stays
        // as it is.
        if (dropped.isEmpty())
            return BrowserWindow::eventFilter(watched, event);
        CboAdress->setEditText(dropped);
        goTo(dropped);
        return true;
    }
    // The picture and its caption act as one link. With no address held, the notice ignores
    // clicks.
    if ((watched == Label2 || watched == Image1) && event->type() == QEvent::MouseButtonRelease &&
        !blockedAddress_.isEmpty()) {
        openFurtherWindowAt(blockedAddress_);
        return true;
    }
    const auto* widget = qobject_cast<QWidget*>(watched);
    // Stops everything but key presses, objects that are not widgets, and widgets that belong to
    // another window.
    if (event->type() != QEvent::KeyPress || widget == nullptr || widget->window() != this)
        return BrowserWindow::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    bool handled = false;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // One press, one navigation: the repeats of a held key, which go on after the press
        // that closed the box of a failed navigation, would each navigate and fail again.
        // Enter is a key of Go, which it follows when Go is disabled.
        auto* goCommand =
            findChild<QAction*>(QStringLiteral("command1"), Qt::FindDirectChildrenOnly);
        if (!key->isAutoRepeat() && goCommand->isEnabled())
            goCommand->trigger();
        // Enter is consumed even when it is a repeat or Go is disabled, so the focused control
        // does not act on it as well.
        handled = true;
    } else if (key->key() == Qt::Key_Escape) {
        // Reached only outside full screen, where the Esc shortcut is disabled. The result is not
        // looked at here, while back() writes a refusal to the error log.
        VMB->GoBack();
        handled = true;
    }
    // Each key press in a control of the window checks the address file, which keeps the drop-down
    // list current without a timer. It is read again only if it has changed.
    FavouriteOpen();
    return handled || BrowserWindow::eventFilter(watched, event);
}

void Form1::go() {
    goTo(CboAdress->currentText());
}

// Decides between searching and navigating. "router" has no space and is navigated to; "white
// cats" goes to the results of the engine used last; "about:blank x" has a scheme and is navigated
// to in spite of its space.
void Form1::goTo(const QString& typed) {
    if (isSearchPhrase(typed))
        VMB->Navigate(search::phraseSearchAddress(*services().settings, typed));
    else
        VMB->Navigate(typed);
}

void Form1::selectAddress() {
    CboAdress->setFocus(Qt::ShortcutFocusReason);
    CboAdress->lineEdit()->selectAll();
}

void Form1::toggleFullScreen() {
    if (pageFullScreen_ || isFullScreen())
        leaveFullScreen();
    else
        enterFullScreen();
}

// Serves both F11 and a page's own request. If the window is full screen already, the saved state
// and geometry are left alone; saving again would record the full-screen size as the one to return
// to.
void Form1::enterFullScreen() {
    if (!isFullScreen()) {
        // The full-screen flag is masked out and the rest kept, so a maximized window comes back
        // maximized.
        stateBeforeFullScreen_ = windowState() & ~Qt::WindowFullScreen;
        geometryBeforeFullScreen_ = geometry();
        showFullScreen();
    }
    leaveFullScreen_->setEnabled(true);
    // Sized first, because the centring on the next line uses the label's width.
    fullScreenNotice_->adjustSize();
    fullScreenNotice_->move((width() - fullScreenNotice_->width()) / 2, 40);
    fullScreenNotice_->show();
    fullScreenNotice_->raise();
    QTimer::singleShot(NoticeMs, fullScreenNotice_, &QWidget::hide);
}

// Leaving a page's full screen takes two steps: the view is asked to leave, and the window is
// restored only when the view reports it through onPageFullScreen(false). Restoring here as well
// would leave pageFullScreen_ set while the window is already small.
void Form1::leaveFullScreen() {
    if (pageFullScreen_) {
        // The page leaves its full screen and says so (onPageFullScreen(false)).
        VMB->ExitFullScreen();
        return;
    }
    restoreFromFullScreen();
}

// Also runs when the window is no longer full screen. The Esc shortcut must be switched off and
// the notice hidden even then, so both come before the test.
void Form1::restoreFromFullScreen() {
    leaveFullScreen_->setEnabled(false);
    fullScreenNotice_->hide();
    if (!isFullScreen())
        return;
    // The state goes first. The saved geometry is applied only to a window that was neither
    // maximized nor minimized; for those the state itself settles the size.
    setWindowState(stateBeforeFullScreen_);
    if (stateBeforeFullScreen_ == Qt::WindowNoState)
        setGeometry(geometryBeforeFullScreen_);
}

// The flag is set before the window changes size, because the resize events that follow call
// placeWebView, which reads it. If the page enters full screen after F11, leaving it takes the
// window out of full screen altogether, back to its state before F11.
void Form1::onPageFullScreen(bool on) {
    pageFullScreen_ = on;
    if (on) {
        enterFullScreen();
        // Needed even after enterFullScreen: a window that was already full screen gets no resize
        // event, so nothing else would enlarge the page.
        VMB->setGeometry(rect());
        VMB->raise();
        // Raising the page has just covered the notice, so the notice is raised again.
        fullScreenNotice_->raise();
    } else {
        restoreFromFullScreen();
        // Lays the page out even if restoring the window brought no resize event.
        placeWebView();
    }
}

// The one place that positions the page, with three cases: a page's full screen fills the window,
// no docked panel gives the page the stored placement, and a docked panel takes its width from the
// page's left. webViewPlace_ is only read, so the page gets its full width back when the panel
// goes.
void Form1::placeWebView() {
    if (pageFullScreen_) {
        VMB->setGeometry(rect());
        return;
    }
    QWidget* panel = shownDockedPanel();
    if (closeDocked_ != nullptr)
        closeDocked_->setVisible(panel != nullptr);
    if (panel == nullptr) {
        twips::place(VMB, webViewPlace_.left, webViewPlace_.top, webViewPlace_.width,
                     webViewPlace_.height);
        return;
    }
    // A panel docked inside stands at the page's left, its close button above it, and the
    // page gives it its width.
    const int panelWidth = twips::fromPixels(panel->width());
    panel->move(twips::toPixels(webViewPlace_.left), twips::toPixels(webViewPlace_.top));
    panel->raise();
    // The 255 is the close button's own width, which lines up its right edge with the panel's.
    // With the page's left at 300 and a panel 1500 wide, the button starts at 300 + 1500 - 255 =
    // 1545 and ends at 1800, where the page begins. Standing 300 above a panel with a height of
    // 255 leaves a gap of 45.
    closeDocked_->move(twips::toPixels(webViewPlace_.left + panelWidth - 255),
                       twips::toPixels(webViewPlace_.top - 300));
    closeDocked_->raise();
    // With a left of 300, a width of 9000 and a panel of 1500, the page gets a left of 1800 and a
    // width of 7500. A panel wider than the page's place gives a width of 0 and not a negative
    // one.
    twips::place(VMB, webViewPlace_.left + panelWidth, webViewPlace_.top,
                 std::max(0, webViewPlace_.width - panelWidth), webViewPlace_.height);
}

void Form1::back() {
    // A refusal, such as having no earlier page, comes back as a result and is only logged; the
    // user sees no message.
    const WebCallResult result = VMB->GoBack();
    if (!result.ok)
        AppendErrorLog(backFailureMessage(result.number, result.description));
}

void Form1::forward() {
    const WebCallResult result = VMB->GoForward();
    if (!result.ok)
        AppendErrorLog(forwardFailureMessage(result.number, result.description));
}

void Form1::addToFavorites() {
    const QString entry = VMB->LocationName() + QStringLiteral(" - ") + VMB->LocationURL();
    registry().show<frmFavor>()->AddFromBrowser(entry);
}

void Form1::openSecondaryWindow() {
    showSecondaryWindow();
}

// The registry takes ownership of the new window, so the pointer returned must not be deleted by
// the caller. The constructor gave the window the main window's caption, which is replaced here
// according to its kind.
Form1* Form1::showSecondaryWindow(Kind kind) {
    auto* window = static_cast<Form1*>(registry().adoptSecondary(std::make_unique<Form1>(kind)));
    window->setObjectName(WindowRegistry::nameOf<Form1>());
    window->show();
    window->setWindowTitle(kind == Kind::Private ? config::PrivateWindowCaption
                                                 : config::SecondaryWindowCaption);
    return window;
}

void Form1::openFurtherWindowAt(const QString& address) {
    // What a private window opens in a window of its own stays private.
    if (isPrivate())
        openPrivateWindowAt(address);
    else
        openSecondaryWindowAt(address);
}

Form1* Form1::openPrivateWindowAt(const QString& address) {
    Form1* window = showSecondaryWindow(Kind::Private);
    // An empty address means the home page; the private window command passes one.
    if (address.isEmpty())
        window->VMB->GoHome();
    else
        window->VMB->Navigate(address);
    window->raise();
    window->activateWindow();
    return window;
}

Form1* Form1::openSecondaryWindowAt(const QString& address) {
    Form1* window = showSecondaryWindow();
    window->VMB->Navigate(address);
    window->raise();
    window->activateWindow();
    return window;
}

void Form1::find() {
    VMB->SetFocus();
    VMB->ShowFind();
}

// Refills the drop-down list when the address file has changed and puts the typed text back.
// Clearing and filling an editable combo box overwrite its text, so text and cursor are saved
// first and restored last.
void Form1::FavouriteOpen() {
    if (!addressList_->refresh())
        return;
    // Replacing the list must not disturb what the user is typing.
    QLineEdit* edit = CboAdress->lineEdit();
    const QString text = edit->text();
    const int cursor = edit->cursorPosition();
    // Keeps the box's own signals about the changing index and text from reaching listeners.
    // Suggestions are not asked for either, since they follow textEdited, which setText does not
    // emit.
    const QSignalBlocker quiet(CboAdress);
    CboAdress->clear();
    CboAdress->addItems(addressList_->entries());
    // Adding items to an empty box selects the first one; this undoes the selection.
    CboAdress->setCurrentIndex(-1);
    edit->setText(text);
    // Comes after setText, which moves the cursor to the end.
    edit->setCursorPosition(cursor);
}

void Form1::showProgress() {
    ProgressBar1->setValue(int(progress_.value));
    ProgressBar1->setVisible(progress_.visible);
}

void Form1::onNavigateComplete() {
    // The address is filtered once, and the same result goes to the box and to the listeners of
    // NavigationCompleted, so neither receives the raw address from the view.
    const QString location = hideSignInPasswords(VMB->LocationURL());
    CboAdress->setEditText(location);
    Q_EMIT NavigationCompleted(location);
}

// Keeps only the latest address. With an empty one the notice still appears, but without tip or
// hand cursor, and eventFilter ignores clicks on it.
void Form1::onNewWindow(const QString& url) {
    // A click on the notice opens the address the page wanted in a further window.
    blockedAddress_ = url;
    const QString tip =
        url.isEmpty() ? QString() : QStringLiteral("Открыть %1 в новом окне").arg(url);
    Label2->setToolTip(tip);
    Image1->setToolTip(tip);
    Label2->setCursor(url.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
    Label2->show();
    Image1->show();
}

void Form1::onWindowClosing(bool* cancel) {
    const DialogAnswer answer = services().dialogs->message(
        this,
        QStringLiteral("Эта страница пытается закрыть Velmora.\r\n\r\nВы хотите, чтобы он её "
                       "закрыл?"),
        QStringLiteral("Kelbrin"), DialogButtons::YesNo, DialogIcon::None);
    *cancel = true;
    if (answer == DialogAnswer::Yes)
        close();
}

void Form1::onNavigateError() {
    services().dialogs->message(this, QStringLiteral("ОШИБКА! Видимо Вы неправильно набрали адрес"),
                                QStringLiteral("О Ш И Б К А !!!"), DialogButtons::Ok,
                                DialogIcon::Critical);
    // The About window of a first start, shown before the page failed, stays over this one.
    frmAbout::comeForwardAfterBox(this);
}

// Puts a panel at the screen's left edge, level with this window's frame, and moves this window to
// start where the panel's frame ends: a frame 180 pixels wide puts it at x = 180. This is done at
// once, and again when the panel has been framed and its width includes the borders.
void Form1::placeDocked(Window* panel) {
    if (panel->parentWidget() == this)
        return; // docked inside: laid out with the page
    const QPoint target(0, frameGeometry().top());
    // The lambda may run over a second later, when this window may have been closed. The panel
    // needs no such guard there, since the FramePlacement that holds the lambda is the panel's
    // child.
    const QPointer<Form1> self(this);
    auto besidePanel = [self, panel] {
        BrowserWindow* main = findMainWindow();
        const bool mainNormal = main != nullptr && !main->isMinimized() && !main->isMaximized();
        if (self && mainNormal)
            self->move(panel->frameGeometry().width(), self->frameGeometry().top());
    };
    panel->move(target);
    besidePanel();
    // A panel shown for the first time under a window manager has no frame yet: the move
    // placed its inner part, and the frame the manager then adds would stand a title bar too
    // high. Placed again by its frame once the manager has framed it.
    new FramePlacement(panel, target, besidePanel);
}

// A panel to be docked inside is fetched with get and not show, because dockInside must make it a
// child before it is shown; otherwise it would first appear as a window of its own.
template <class Panel> Window* Form1::showPanel() {
    return panelsDockInside_ ? dockInside(registry().get<Panel>()) : registry().show<Panel>();
}

// Each of the three docking methods hides the other two panels, so one panel at most is left
// showing. A new panel has to be added to all of them.
void Form1::dockSearchPanel() {
    registry().hide<pagetools::AddToolbar>();
    registry().hide<pagetools::StartToolbar>();
    placeDocked(showPanel<search::SearchToolbar>());
}

void Form1::dockAddonsPanel() {
    // Shown before the others are hidden. When docked inside, the layout may first follow the
    // older panel, and each hide event then lays the page out again.
    Window* panel = showPanel<pagetools::AddToolbar>();
    registry().hide<search::SearchToolbar>();
    registry().hide<pagetools::StartToolbar>();
    placeDocked(panel);
}

void Form1::dockLaunchPanel() {
    registry().hide<search::SearchToolbar>();
    registry().hide<pagetools::AddToolbar>();
    placeDocked(showPanel<pagetools::StartToolbar>());
}

// Affects the next docking only; a panel already placed stays where it is.
void Form1::setPanelsDockInside(bool inside) {
    panelsDockInside_ = inside;
}

Window* Form1::dockInside(Window* panel) {
    // Skipped for a panel that is already docked here, so it is listed once.
    if (panel->parentWidget() != this) {
        // A panel docked in another browser window before comes here: it is one window.
        if (auto* before = qobject_cast<Form1*>(panel->parentWidget()))
            before->undockInside(panel);
        // Turns the window into a plain child widget. Qt hides a widget when its parent changes,
        // which is why show() follows below.
        panel->setParent(this, Qt::Widget);
        panel->installEventFilter(this);
        dockedInside_.append(panel);
    }
    // Made on the first docking and kept. It must exist before the panel is shown, because the
    // show event leads to placeWebView, which moves this button.
    if (closeDocked_ == nullptr) {
        closeDocked_ = twips::control<QPushButton>(this, QStringLiteral("CloseDockedPanel"), 0, 0,
                                                   255, 255, QStringLiteral("×"));
        closeDocked_->setToolTip(QStringLiteral("Закрыть панель"));
        closeDocked_->setAutoDefault(false);
        connect(closeDocked_, &QPushButton::clicked, this, [this] {
            // The panel is looked up at the click, so one button serves whichever panel is
            // showing. It is closed and not just hidden, so that it receives its close event.
            if (QWidget* shown = shownDockedPanel())
                shown->close();
        });
    }
    panel->show();
    panel->raise();
    // Needed when the panel was showing already, since show() then sends no event to lay the page
    // out.
    placeWebView();
    return panel;
}

void Form1::undockInside(Window* panel) {
    // The filter and the list entry go before the panel is hidden, so that its hide event does not
    // come back here. The layout is then done once, at the end, and also hides the close button if
    // no panel is left.
    panel->removeEventFilter(this);
    dockedInside_.removeAll(panel);
    panel->hide();
    panel->setParent(nullptr, panel->windowFlags() | Qt::Window);
    placeWebView();
}

QWidget* Form1::shownDockedPanel() const {
    // Tests isHidden and not isVisible, because a child of a window not yet shown is never
    // visible; a panel docked in such a window still counts. Entries whose panel has been deleted
    // read as null and are passed over.
    for (const QPointer<QWidget>& panel : dockedInside_)
        if (panel && panel->parentWidget() == this && !panel->isHidden())
            return panel;
    return nullptr;
}

} // namespace velmora
