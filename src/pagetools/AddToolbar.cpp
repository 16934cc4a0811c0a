/*
 * Builds a column of buttons from a table and runs what a row names when its button is clicked.
 * The constructor turns the rows of panelButtons() into buttons whose click runs the row's action
 * first and its Afterwards step second. A row holds either a callable or an OtherWindow value; the
 * latter goes through openers_, whose functions setOpener() supplies after construction. Buttons
 * that depend on such an outside function start disabled and are enabled once it is set.
 */
#include "pagetools/AddToolbar.h"

#include "app/MainWindow.h"
#include "app/Twips.h"
#include "app/WindowRegistry.h"
#include "app/WrappingButton.h"
#include "pagetools/Form3.h"
#include "pagetools/LastModified.h"
#include "pagetools/PageActions.h"
#include "pagetools/PageContentTools.h"
#include "pagetools/TextSize.h"

#include <QCursor>
#include <string_view>
#include <variant>
#include <vector>

namespace velmora::pagetools {

namespace {

// What a button does once its action has run.
enum class Afterwards { Nothing, HidePanel, HideMainWindow };

// What a button does: a tool of this folder, or a window of another folder, opened as the
// shell said.
using Action = std::variant<std::function<void(AddToolbar&)>, AddToolbar::OtherWindow>;

// Wraps the registry call in a callable that ignores the panel, so a window type included here is
// opened like a tool and needs no opener.
template <class T> Action showing() {
    return [](AddToolbar&) { registry().show<T>(); };
}

// A row that leaves out afterwards gets Nothing, so its click hides neither the panel nor the main
// window.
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
std::vector<PanelButton> panelButtons() {
    using enum AddToolbar::OtherWindow;
    // Tops are absolute: the first button ends at 0 + 375 = 375 and the second starts at 360, so
    // changing a height means moving the rows below too. The row at left -120 is 1695 wide and so
    // still ends at 1575.
    return {
        {"UserControl113", QStringLiteral("WhoIS"), 0, 0, 1575, 375, WhoIs,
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
        {"Command15", QStringLiteral("Пинг"), 0, 2280, 1575, 375, Ping},
        {"UserControl17", QStringLiteral("Последнее обновление страницы"), -120, 2640, 1695, 615,
         [](AddToolbar&) { ShowLastModified(); }},
        {"UserControl18", QStringLiteral("Сделать окно прозрачным"), 0, 3240, 1575, 495,
         [](AddToolbar& panel) { panel.makeWindowsTransparent(); }},
        {"UserControl11", QStringLiteral("Журнал"), 0, 3720, 1575, 375, Journal},
        {"UserControl110", QStringLiteral("FTP клиент"), 0, 4080, 1575, 375, Ftp},
        {"UserControl19", QStringLiteral("Размер"), 0, 4440, 1575, 270,
         [](AddToolbar& panel) { panel.textSizeMenu()->popup(QCursor::pos()); }},
        {"UserControl111", QStringLiteral("Emailer"), 0, 4680, 1575, 255, Webmail},
        {"UserControl112", QStringLiteral("Ссылки на рисунки"), 0, 4920, 1575, 375,
         [](AddToolbar&) { ListPageImages(); }},
        {"UserControl114", QStringLiteral("О программе"), 0, 5280, 1575, 375, About,
         Afterwards::HidePanel},
    };
}

} // namespace

AddToolbar::AddToolbar() {
    setWindowTitle(QStringLiteral("Панель дополнений"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    twips::resize(this, 1590, 5685);

    mnuSizer = new TextSizeMenu(this);
    // Rows are taken by non-const reference so that their actions can be moved out below.
    for (PanelButton& row : panelButtons()) {
        auto* button = twips::control<WrappingButton>(this, QString::fromLatin1(row.name), row.left,
                                                      row.top, row.width, row.height, row.caption);
        std::function<void()> action;
        if (const auto* window = std::get_if<OtherWindow>(&row.action)) {
            openers_[*window].button = button;
            button->setEnabled(false);
            // The enum value is copied because the row is gone by the time of a click. open()
            // looks the opener up on each click, so one set or replaced later is the one that
            // runs.
            action = [this, window = *window] { open(window); };
        } else {
            action = [this, tool = std::get<0>(std::move(row.action))] { tool(*this); };
        }
        connect(button, &QPushButton::clicked, this,
                [this, action = std::move(action), afterwards = row.afterwards] {
                    action();
                    if (afterwards == Afterwards::HidePanel) {
                        hide();
                    } else if (afterwards == Afterwards::HideMainWindow) {
                        if (BrowserWindow* main = findMainWindow())
                            main->hide();
                    }
                });
        // string_view compares characters, where comparing the plain pointers would not. The table
        // must keep a row of this name: UserControl18 is used after the loop without a null check.
        if (row.name == std::string_view("UserControl18"))
            UserControl18 = button;
    }
    UserControl18->setEnabled(false);
}

// Passing an empty function disables the button again.
void AddToolbar::setOpener(OtherWindow window, std::function<void()> open) {
    Opener& opener = openers_[window];
    opener.open = std::move(open);
    if (opener.button != nullptr)
        opener.button->setEnabled(bool(opener.open));
}

// find() adds no entry for an unknown window, and the second test matters because calling an empty
// std::function throws.
void AddToolbar::open(OtherWindow window) {
    if (const auto found = openers_.find(window); found != openers_.end() && found->second.open)
        found->second.open();
}

// Keeps the function rather than a list, so makeWindowsTransparent() asks for the windows afresh
// on each use.
void AddToolbar::setTransparencyTargets(std::function<QList<TransparencyTarget>()> targets) {
    transparencyTargets_ = std::move(targets);
    UserControl18->setEnabled(bool(transparencyTargets_));
}

// Can be called without the button, so it checks for the function itself.
void AddToolbar::makeWindowsTransparent() {
    if (transparencyTargets_)
        MakeWindowsTransparent(transparencyTargets_());
}

void AddToolbar::unload() {
    undockMainWindow();
}

} // namespace velmora::pagetools
