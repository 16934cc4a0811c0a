#include "search/SearchToolbar.h"

#include "app/Config.h"
#include "app/MainWindow.h"
#include "app/Twips.h"
#include "app/WindowRegistry.h"

#include <QPushButton>
#include <array>

namespace velmora::search {

namespace {

struct PanelButton {
    int top;
    QString name;
    QString caption;
    QString opens;
};

} // namespace

SearchToolbar::SearchToolbar() {
    setWindowTitle(QStringLiteral("Панель поиска"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(twips::toPixels(1710), twips::toPixels(2880));

    const std::array<PanelButton, 8> buttons{{
        {0, QStringLiteral("command14"), QStringLiteral("Поиск в ") + config::MailPortalName,
         QStringLiteral("frmMS")},
        {360, QStringLiteral("command12"), QStringLiteral("Поиск в Рамблере"),
         QStringLiteral("frmRS")},
        {720, QStringLiteral("Command10"), QStringLiteral("Поиск в Яндексе"),
         QStringLiteral("frmYS")},
        {1080, QStringLiteral("Command11"), QStringLiteral("Поиск в RedTram"),
         QStringLiteral("frmRTS")},
        {1440, QStringLiteral("command21"), QStringLiteral("Апорт поиск"), QStringLiteral("frmAS")},
        {1800, QStringLiteral("command9"), QStringLiteral("Поиск в GOOGLE"),
         QStringLiteral("Form2")},
        {2160, QStringLiteral("UserControl11"), QStringLiteral("Поиск в AltaVista"),
         QStringLiteral("frmAVS")},
        {2520, QStringLiteral("UserControl12"), QStringLiteral("Поиск в WikiPedia"),
         QStringLiteral("frmWPS")},
    }};
    for (const PanelButton& b : buttons) {
        auto* button = new QPushButton(b.caption, this);
        button->setObjectName(b.name);
        twips::place(button, 0, b.top, 1695, 375);
        connect(button, &QPushButton::clicked, this, [this, dialog = b.opens] {
            registry().show(dialog);
            // The Wikipedia dialog takes the panel's place.
            if (dialog == u"frmWPS")
                hide();
        });
    }
}

void SearchToolbar::unload() {
    undockMainWindow();
}

} // namespace velmora::search
