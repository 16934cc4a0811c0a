/*
 * Builds a column of buttons from one table and wires each to an action and, for some, a window to
 * hide afterwards. The constructor walks the table once, moves each action into its button's click
 * handler and keeps pointers to the two buttons whose work depends on functions supplied later.
 * setShowAbout and setTransparencyTargets store those functions and switch the matching button on
 * or off. On a click the action runs first, then the panel or the main window is hidden.
 */
#include "pagetools/AddToolbar.h"

#include "app/MainWindow.h"
#include "app/Twips.h"
#include "app/WindowRegistry.h"
#include "app/WrappingButton.h"
#include "history/frmLib.h"
#include "nettools/ftp/FrmFTP.h"
#include "nettools/ping/frmPing.h"
#include "nettools/webmail/frmemail.h"
#include "nettools/whois/frmWhoIs.h"
#include "pagetools/Form3.h"
#include "pagetools/LastModified.h"
#include "pagetools/PageActions.h"
#include "pagetools/PageContentTools.h"
#include "pagetools/TextSize.h"

#include <QCursor>
#include <string_view>
#include <vector>

namespace velmora::pagetools {

namespace {

// What a button does once its action has run.
enum class Afterwards { Nothing, HidePanel, HideMainWindow };

using Action = std::function<void(AddToolbar&)>;

// The window is asked of the registry at the click, so building the panel opens none of them.
template <class T> Action showing() {
    return [](AddToolbar&) { registry().show<T>(); };
}

struct PanelButton {
    const char* name;
    QString caption;
    int left;
    int top;
    int width;
    int height;
    Action action;
    Afterwards afterwards = Afterwards::Nothing;
};

// The buttons from top to bottom, in twips; 1575 wide unless the row says otherwise.
std::vector<PanelButton> panelButtons(void (AddToolbar::*showAbout)()) {
    // Row 17 starts at -120 and is 1695 wide, so its right edge is still at 1575, in line with the
    // rest.
    return {
        {"UserControl113", QStringLiteral("WhoIS"), 0, 0, 1575, 375, showing<frmWhoIs>(),
         Afterwards::HideMainWindow},
        {"UserControl12", QStringLiteral("Настройки"), 0, 360, 1575, 375, showing<Form3>(),
         Afterwards::HidePanel},
        {"UserControl15", QStringLiteral("Ссылки на web-страницы"), 0, 720, 1575, 375,
         [](AddToolbar&) { ListPageLinks(); }},
        {"UserControl14", QStringLiteral("Сохранить страницу"), 0, 1080, 1575, 495,
         [](AddToolbar&) { SavePage(); }},
        {"UserControl16", QStringLiteral("Просмотр HTML кода"), 0, 1560, 1575, 375,
         [](AddToolbar&) { ShowPageSource(); }},
        {"UserControl13", QStringLiteral("Печать"), 0, 1920, 1575, 375,
         [](AddToolbar&) { PrintPage(); }},
        {"Command15", QStringLiteral("Пинг"), 0, 2280, 1575, 375, showing<frmPing>()},
        {"UserControl17", QStringLiteral("Последнее обновление страницы"), -120, 2640, 1695, 615,
         [](AddToolbar&) { ShowLastModified(); }},
        {"UserControl18", QStringLiteral("Сделать окно прозрачным"), 0, 3240, 1575, 495,
         [](AddToolbar& panel) { panel.makeWindowsTransparent(); }},
        {"UserControl11", QStringLiteral("Журнал"), 0, 3720, 1575, 375, showing<frmLib>()},
        {"UserControl110", QStringLiteral("FTP клиент"), 0, 4080, 1575, 375, showing<FrmFTP>()},
        {"UserControl19", QStringLiteral("Размер"), 0, 4440, 1575, 270,
         [](AddToolbar& panel) { panel.textSizeMenu()->popup(QCursor::pos()); }},
        {"UserControl111", QStringLiteral("Emailer"), 0, 4680, 1575, 255, showing<frmemail>()},
        {"UserControl112", QStringLiteral("Ссылки на рисунки"), 0, 4920, 1575, 375,
         [](AddToolbar&) { ListPageImages(); }},
        {"UserControl114", QStringLiteral("О программе"), 0, 5280, 1575, 375,
         [showAbout](AddToolbar& panel) { (panel.*showAbout)(); }, Afterwards::HidePanel},
    };
}

} // namespace

AddToolbar::AddToolbar() {
    setWindowTitle(QStringLiteral("Панель дополнений"));
    // CustomizeWindowHint drops the default title bar hints, so the title and the close button
    // have to be named here.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    twips::resize(this, 1590, 5685);

    mnuSizer = new TextSizeMenu(this);
    // The click method is private, so its address is taken here, inside the class, and handed to
    // the free function that builds the table.
    for (PanelButton& row : panelButtons(&AddToolbar::UserControl114_Click)) {
        auto* button = twips::control<WrappingButton>(this, QString::fromLatin1(row.name), row.left,
                                                      row.top, row.width, row.height, row.caption);
        // This must read the action before the connect below moves it out of the row.
        button->setEnabled(bool(row.action));
        if (!row.action)
            continue;
        // The handler owns its action and its follow-up step, because the table is a temporary
        // that is gone after the loop.
        connect(button, &QPushButton::clicked, this,
                [this, action = std::move(row.action), afterwards = row.afterwards] {
                    action(*this);
                    if (afterwards == Afterwards::HidePanel) {
                        hide();
                    } else if (afterwards == Afterwards::HideMainWindow) {
                        if (BrowserWindow* main = findMainWindow())
                            main->hide();
                    }
                });
        // Comparing through string_view compares the characters; two plain char pointers would
        // compare addresses.
        if (row.name == std::string_view("UserControl114"))
            UserControl114 = button;
        else if (row.name == std::string_view("UserControl18"))
            UserControl18 = button;
    }
    // The loop enabled these two because their rows have actions. Both pointers are used unchecked
    // from here on, so the two names must stay in the table.
    UserControl114->setEnabled(false);
    UserControl18->setEnabled(false);
}

// Passing an empty function disables the button again.
void AddToolbar::setShowAbout(std::function<void()> showAbout) {
    showAbout_ = std::move(showAbout);
    UserControl114->setEnabled(bool(showAbout_));
}

void AddToolbar::setTransparencyTargets(std::function<QList<TransparencyTarget>()> targets) {
    transparencyTargets_ = std::move(targets);
    UserControl18->setEnabled(bool(transparencyTargets_));
}

// The list is requested anew on each call, so it is as current as the supplied function makes it.
// Without a function the call does nothing.
void AddToolbar::makeWindowsTransparent() {
    if (transparencyTargets_)
        MakeWindowsTransparent(transparencyTargets_());
}

void AddToolbar::UserControl114_Click() {
    if (showAbout_)
        showAbout_();
}

void AddToolbar::unload() {
    undockMainWindow();
}

} // namespace velmora::pagetools
