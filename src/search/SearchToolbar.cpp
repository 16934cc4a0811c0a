/*
 * Builds the search panel, a fixed-size tool window with a column of buttons made from one local
 * table. Each row carries a position, an object name, a caption and a function that opens a dialog
 * through the window registry, and a click runs that function. The Wikipedia row also hides the
 * panel. When the panel unloads, the main window is undocked.
 */
#include "search/SearchToolbar.h"

#include "app/Config.h"
#include "app/MainWindow.h"
#include "app/Twips.h"
#include "app/WindowRegistry.h"
#include "app/WrappingButton.h"
#include "search/Form2.h"
#include "search/frmAS.h"
#include "search/frmAVS.h"
#include "search/frmMS.h"
#include "search/frmRS.h"
#include "search/frmRTS.h"
#include "search/frmWPS.h"
#include "search/frmYS.h"

#include <QPushButton>
#include <array>
#include <functional>

namespace velmora::search {

namespace {

struct PanelButton {
    int top;
    QString name;
    QString caption;
    std::function<Window*()> opens;
};

// Only wraps the call, so building the table opens nothing; the registry is asked for the dialog
// at each click.
template <class T> std::function<Window*()> opening() {
    return [] { return registry().show<T>(); };
}

} // namespace

SearchToolbar::SearchToolbar() {
    setWindowTitle(QStringLiteral("Панель поиска"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(twips::toPixels(1710), twips::toPixels(2880));

    // Tops are in twips and step by 360 while a button is 375 high, so neighbours overlap by 15.
    const std::array<PanelButton, 8> buttons{{
        {0, QStringLiteral("command14"), QStringLiteral("Поиск в ") + config::MailPortalName,
         opening<frmMS>()},
        {360, QStringLiteral("command12"), QStringLiteral("Поиск в Рамблере"), opening<frmRS>()},
        {720, QStringLiteral("Command10"), QStringLiteral("Поиск в Яндексе"), opening<frmYS>()},
        {1080, QStringLiteral("Command11"), QStringLiteral("Поиск в RedTram"), opening<frmRTS>()},
        {1440, QStringLiteral("command21"), QStringLiteral("Апорт поиск"), opening<frmAS>()},
        {1800, QStringLiteral("command9"), QStringLiteral("Поиск в GOOGLE"), opening<Form2>()},
        {2160, QStringLiteral("UserControl11"), QStringLiteral("Поиск в AltaVista"),
         opening<frmAVS>()},
        // The Wikipedia dialog takes the panel's place.
        {2520, QStringLiteral("UserControl12"), QStringLiteral("Поиск в WikiPedia"),
         [this] {
             Window* dialog = registry().show<frmWPS>();
             hide();
             return dialog;
         }},
    }};
    for (const PanelButton& b : buttons) {
        // Narrow buttons: a caption too wide for one ("Поиск в Рамблере") wraps or gets a
        // smaller font instead of being cut.
        auto* button = twips::control<WrappingButton>(this, b.name, 0, b.top, 1695, 375, b.caption);
        // The function is copied into the lambda because the table is local to the constructor and
        // is gone before the first click.
        connect(button, &QPushButton::clicked, this, [open = b.opens] { open(); });
    }
}

void SearchToolbar::unload() {
    undockMainWindow();
}

} // namespace velmora::search
