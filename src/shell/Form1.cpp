#include "shell/Form1.h"

#include "app/Config.h"
#include "app/Program.h"
#include "app/Services.h"
#include "app/Twips.h"
#include "app/WindowRegistry.h"
#include "history/JournalFile.h"
#include "shell/AddressSuggestions.h"
#include "shell/ErrorLog.h"
#include "shell/PasswordHiding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>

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

// A push button whose caption wraps onto several lines when the button is too narrow for it.
class WrappingButton final : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        const QString caption = option.text;
        option.text.clear();
        painter.drawControl(QStyle::CE_PushButton, option);
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                       QPalette::ButtonText));
        // A word wider than the button gets a smaller font, down to two thirds of its size.
        const QRect area = rect().adjusted(2, 1, -2, -1);
        QFont small = font();
        const qreal full = small.pointSizeF();
        const QStringList words = caption.split(u' ', Qt::SkipEmptyParts);
        for (qreal size = full; size >= full * 2 / 3; size -= 0.5) {
            small.setPointSizeF(size);
            const QFontMetrics metrics(small);
            const bool fits = std::all_of(words.begin(), words.end(), [&](const QString& word) {
                return metrics.horizontalAdvance(word) <= area.width();
            });
            if (fits)
                break;
        }
        painter.setFont(small);
        painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, caption);
    }
};

struct MenuTarget {
    const char* objectName;
    QString caption;
    QString window; // empty: an item without a window
};

} // namespace

Form1::Form1() {
    setWindowTitle(config::MainWindowCaption);
    twips::resize(this, 11070, 7695);

    auto* cmd1 = button("cmd1", QStringLiteral("Добавить в избранное"), 0, 0, 2175, 495);
    CboAdress = new QComboBox(this);
    CboAdress->setObjectName(QStringLiteral("CboAdress"));
    CboAdress->setEditable(true);
    CboAdress->setInsertPolicy(QComboBox::NoInsert);
    CboAdress->setEditText(config::DefaultStartAddress);
    twips::place(CboAdress, 0, 480, 2175, 315);

    auto* command1 = button("command1", QStringLiteral("Переход"), 2160, 0, 720, 975);
    auto* command2 = button("command2", QStringLiteral("Назад"), 2880, 0, 840, 975);
    auto* command3 = button("command3", QStringLiteral("Вперёд"), 3720, 0, 960, 975);
    auto* command5 = button("command5", QStringLiteral("Обновить"), 4680, 0, 960, 975);
    auto* command4 = button("command4", QStringLiteral("Домой"), 5640, 0, 1080, 975);
    auto* command7 =
        button("command7", QStringLiteral("Остановить и обновить"), 6720, 0, 1080, 975);
    auto* command6 = button("command6", QStringLiteral("Остановить"), 7800, 0, 1080, 975);
    auto* command8 = button("command8", QStringLiteral("Новая страница"), 8880, 0, 1080, 975);
    auto* command16 = button("command16", QStringLiteral("Авторизация"), 9960, 0, 1110, 975);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    twips::place(ProgressBar1, 0, 960, 2535, 255);

    auto* UserControl14 = button("UserControl14", QStringLiteral("Отменить"), 2640, 960, 1440, 255);
    auto* UserControl15 =
        button("UserControl15", QStringLiteral("Повторить"), 4080, 960, 1440, 255);
    auto* UserControl16 = button("UserControl16", QStringLiteral("Найти"), 5520, 960, 1440, 255);
    Check1 = new QCheckBox(QStringLiteral("Оффлайн"), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    twips::place(Check1, 6960, 960, 1335, 255);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(blockedPopupPicture());
    Image1->setScaledContents(true);
    twips::place(Image1, 3000, 1200, 480, 360);
    Image1->hide();
    Label2 = new QLabel(QStringLiteral("Заблокировано всплывающее окно"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAutoFillBackground(true);
    QPalette notice = Label2->palette();
    notice.setColor(QPalette::Window, Qt::white);
    Label2->setPalette(notice);
    twips::place(Label2, 3600, 1200, 2775, 255);
    Label2->hide();

    auto* UserControl11 = button("UserControl11", QStringLiteral(">"), 0, 1320, 255, 1575);
    UserControl11->setToolTip(QStringLiteral("Панель поиска"));
    auto* UserControl13 = button("UserControl13", QStringLiteral(">>"), 0, 2880, 255, 1575);
    UserControl13->setToolTip(QStringLiteral("Панель запуска"));
    auto* UserControl12 = button("UserControl12", QStringLiteral(">"), 0, 4440, 255, 1455);
    UserControl12->setToolTip(QStringLiteral("Панель  дополненией"));

    VMB = services().webViews(this);
    VMB->setObjectName(QStringLiteral("VMB"));
    twips::place(VMB, webViewPlace_.left, webViewPlace_.top, webViewPlace_.width,
                 webViewPlace_.height);

    buildMenus();

    connect(cmd1, &QPushButton::clicked, this, &Form1::addToFavorites);
    connect(command1, &QPushButton::clicked, this, &Form1::go);
    connect(command2, &QPushButton::clicked, this, &Form1::back);
    connect(command3, &QPushButton::clicked, this, &Form1::forward);
    connect(command5, &QPushButton::clicked, this, [this] { VMB->Refresh(); });
    connect(command4, &QPushButton::clicked, this, [this] { VMB->GoHome(); });
    connect(command7, &QPushButton::clicked, this, [this] {
        VMB->Stop();
        VMB->Refresh();
    });
    connect(command6, &QPushButton::clicked, this, [this] { VMB->Stop(); });
    connect(command8, &QPushButton::clicked, this, &Form1::openSecondaryWindow);
    connect(command16, &QPushButton::clicked, this, [] { registry().show(QStringLiteral("UR")); });
    connect(UserControl14, &QPushButton::clicked, this,
            [this] { VMB->ExecWB(OLECMDID_UNDO, OLECMDEXECOPT_DODEFAULT); });
    connect(UserControl15, &QPushButton::clicked, this,
            [this] { VMB->ExecWB(OLECMDID_REDO, OLECMDEXECOPT_DODEFAULT); });
    connect(UserControl16, &QPushButton::clicked, this, &Form1::find);
    connect(Check1, &QCheckBox::clicked, this, [this](bool checked) { VMB->setOffline(checked); });
    connect(UserControl11, &QPushButton::clicked, this, &Form1::dockSearchPanel);
    connect(UserControl12, &QPushButton::clicked, this, &Form1::dockAddonsPanel);
    connect(UserControl13, &QPushButton::clicked, this, &Form1::dockLaunchPanel);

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
    connect(VMB, &WebView::WindowClosing, this,
            [this](bool, bool* cancel) { onWindowClosing(cancel); });
    connect(VMB, &WebView::NavigateError, this,
            [this](const QString&, const QString&, int, bool*) { onNavigateError(); });

    // The window sees the keys of its own controls before they do; the page keeps its own.
    for (QWidget* control : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (control != VMB)
            control->installEventFilter(this);
    auto* suggestions = new AddressSuggestions(CboAdress, services().appFolder);
    connect(suggestions, &AddressSuggestions::picked, this, &Form1::go);
    addressList_ = std::make_unique<AddressListFile>(services().appFile(QStringLiteral("fdb.txt")));
}

Form1::~Form1() = default;

QPushButton* Form1::button(const char* name, const QString& caption, int left, int top, int width,
                           int height) {
    auto* control = new WrappingButton(caption, this);
    control->setObjectName(QString::fromLatin1(name));
    control->setAutoDefault(false);
    twips::place(control, left, top, width, height);
    return control;
}

void Form1::buildMenus() {
    mnuSearch_ = new QMenu(QStringLiteral("Поиск"), this);
    mnuSearch_->setObjectName(QStringLiteral("mnuSearch"));
    const MenuTarget engines[] = {
        {"mnuGoogle", QStringLiteral("Google"), QStringLiteral("Form2")},
        {"mnuAport", QStringLiteral("Aport"), QStringLiteral("frmAS")},
        {"mnuYandex", QStringLiteral("Яndex"), QStringLiteral("frmYS")},
        {"mnuRambler", QStringLiteral("R@mbler"), QStringLiteral("frmRS")},
        {"mnuRedTram", QStringLiteral("RedTram"), QStringLiteral("frmRTS")},
        {"mnuMail", QStringLiteral("Mail.ru"), QStringLiteral("frmMS")},
        {"mnuMSN", QStringLiteral("MSN"), QString()},
    };
    for (const MenuTarget& engine : engines) {
        QAction* item = mnuSearch_->addAction(engine.caption);
        item->setObjectName(QString::fromLatin1(engine.objectName));
        const QString window = engine.window;
        item->setEnabled(!window.isEmpty() && registry().knows(window));
        connect(item, &QAction::triggered, this, [window] { registry().show(window); });
    }

    mnuAdditions_ = new QMenu(QStringLiteral("Дополнения"), this);
    mnuAdditions_->setObjectName(QStringLiteral("mnuAdditions"));
    QAction* ping = mnuAdditions_->addAction(QStringLiteral("Пинг"));
    ping->setObjectName(QStringLiteral("mnuPing"));
    QAction* whois = mnuAdditions_->addAction(QStringLiteral("WhoIs"));
    whois->setObjectName(QStringLiteral("mnuWhoIs"));
    for (const auto& [item, window] : {std::pair{ping, QStringLiteral("frmPing")},
                                       std::pair{whois, QStringLiteral("frmWhoIs")}}) {
        item->setEnabled(registry().knows(window));
        connect(item, &QAction::triggered, this, [window] { registry().show(window); });
    }

    QMenu* sizes = mnuAdditions_->addMenu(QStringLiteral("Размер текста"));
    sizes->setObjectName(QStringLiteral("mnuTextSize"));
    const QString sizeNames[] = {QStringLiteral("Очень мелкий"), QStringLiteral("Мелкий"),
                                 QStringLiteral("Средний"), QStringLiteral("Большой"),
                                 QStringLiteral("Очень большой")};
    for (int level = 0; level < 5; ++level) {
        QAction* item = sizes->addAction(sizeNames[level]);
        connect(item, &QAction::triggered, this,
                [this, level] { VMB->ExecWB(OLECMDID_ZOOM, OLECMDEXECOPT_DODEFAULT, level); });
    }

    QMenu* launch = mnuAdditions_->addMenu(QStringLiteral("Запуск"));
    launch->setObjectName(QStringLiteral("mnuLaunch"));
    for (const QString& messenger : {QStringLiteral("ICQ"), QStringLiteral("Miranda"),
                                     QStringLiteral("m@gent"), QStringLiteral("Odigo")}) {
        QAction* item = launch->addAction(messenger);
        // The launch panel's start commands; the panel is loaded hidden when needed.
        connect(item, &QAction::triggered, this, [messenger] {
            if (Window* panel = registry().get(QStringLiteral("StartToolbar")))
                QMetaObject::invokeMethod(panel, "launchMessenger", Qt::DirectConnection,
                                          Q_ARG(QString, messenger));
        });
    }
    connect(launch, &QMenu::aboutToShow, launch, [launch] {
        Window* panel = registry().get(QStringLiteral("StartToolbar"));
        const bool canLaunch =
            panel != nullptr && panel->metaObject()->indexOfMethod("launchMessenger(QString)") >= 0;
        for (QAction* item : launch->actions())
            item->setEnabled(canLaunch);
    });
}

void Form1::load() {
    // Until the user has answered the About window once, every browser window shows it.
    if (registry().knows(QStringLiteral("frmAbout")) &&
        !services().settings->GetBool(QStringLiteral("Velmora"), QStringLiteral("FirstStart"),
                                      false))
        registry().show(QStringLiteral("frmAbout"));
}

void Form1::unload() {
    // Closing any browser window ends the program.
    program::end();
}

QStringList Form1::menusForRightClick(Qt::KeyboardModifiers modifiers) {
    QStringList menus;
    if ((modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0)
        menus << QStringLiteral("mnuSearch");
    menus << QStringLiteral("mnuAdditions");
    return menus;
}

void Form1::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::RightButton || childAt(event->position().toPoint()) != nullptr) {
        BrowserWindow::mousePressEvent(event);
        return;
    }
    const QPoint at = event->globalPosition().toPoint();
    for (const QString& name : menusForRightClick(event->modifiers()))
        findChild<QMenu*>(name)->exec(at);
}

void Form1::resizeEvent(QResizeEvent* event) {
    BrowserWindow::resizeEvent(event);
    if (isMinimized())
        return;
    webViewPlace_ =
        applyResizeRule(webViewPlace_, twips::fromPixels(width()), twips::fromPixels(height()));
    twips::place(VMB, webViewPlace_.left, webViewPlace_.top, webViewPlace_.width,
                 webViewPlace_.height);
}

bool Form1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return BrowserWindow::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    bool handled = false;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        go();
        handled = true;
    } else if (key->key() == Qt::Key_Escape) {
        VMB->GoBack();
        handled = true;
    }
    FavouriteOpen();
    return handled || BrowserWindow::eventFilter(watched, event);
}

void Form1::go() {
    VMB->Navigate(CboAdress->currentText());
}

void Form1::back() {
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
    Window* favorites = registry().show(QStringLiteral("frmFavor"));
    if (favorites != nullptr)
        QMetaObject::invokeMethod(favorites, "AddFromBrowser", Qt::DirectConnection,
                                  Q_ARG(QString, entry));
}

void Form1::openSecondaryWindow() {
    auto* window = registry().createSecondary<Form1>();
    window->setObjectName(QStringLiteral("Form1"));
    window->show();
    window->setWindowTitle(config::SecondaryWindowCaption);
}

void Form1::find() {
    VMB->SetFocus();
    VMB->ShowFind();
}

void Form1::FavouriteOpen() {
    if (!addressList_->refresh())
        return;
    // Replacing the list must not disturb what the user is typing.
    QLineEdit* edit = CboAdress->lineEdit();
    const QString text = edit->text();
    const int cursor = edit->cursorPosition();
    const QSignalBlocker quiet(CboAdress);
    CboAdress->clear();
    CboAdress->addItems(addressList_->entries());
    CboAdress->setCurrentIndex(-1);
    edit->setText(text);
    edit->setCursorPosition(cursor);
}

void Form1::showProgress() {
    ProgressBar1->setValue(int(progress_.value));
    ProgressBar1->setVisible(progress_.visible);
}

void Form1::onNavigateComplete() {
    const QString location = hideSignInPasswords(VMB->LocationURL());
    CboAdress->setEditText(location);
    appendJournalLine(location);
}

void Form1::onNewWindow(bool* cancel) {
    *cancel = true;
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
}

void Form1::dock(const QString& panel, const QStringList& hideBefore,
                 const QStringList& hideAfter) {
    WindowRegistry& windows = registry();
    for (const QString& other : hideBefore)
        windows.hide(other);
    Window* shown = windows.show(panel);
    if (shown != nullptr)
        shown->move(0, frameGeometry().top());
    for (const QString& other : hideAfter)
        windows.hide(other);
    BrowserWindow* main = findMainWindow();
    const bool mainNormal = main != nullptr && !main->isMinimized() && !main->isMaximized();
    if (shown != nullptr && mainNormal)
        move(shown->frameGeometry().width(), frameGeometry().top());
}

void Form1::dockSearchPanel() {
    dock(QStringLiteral("SearchToolbar"),
         {QStringLiteral("AddToolbar"), QStringLiteral("StartToolbar")}, {});
}

void Form1::dockAddonsPanel() {
    dock(QStringLiteral("AddToolbar"), {},
         {QStringLiteral("SearchToolbar"), QStringLiteral("StartToolbar")});
}

void Form1::dockLaunchPanel() {
    dock(QStringLiteral("StartToolbar"),
         {QStringLiteral("SearchToolbar"), QStringLiteral("AddToolbar")}, {});
}

} // namespace velmora
