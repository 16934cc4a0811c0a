/*
 * Describes the AltaVista dialog to EngineDialog and supplies its two actions, which both act on
 * the main window. The address comes from the base's resultsAddress.
 */
#include "search/frmAVS.h"

#include "app/Config.h"
#include "app/MainWindow.h"

namespace velmora::search {

frmAVS::frmAVS()
    : EngineDialog({
          .engine = Engine::AltaVista,
          .caption = QStringLiteral("Поиск в AltaVista") + config::AltaVistaDomainRest,
          .background = highlight3D(),
          .queryName = QStringLiteral("txtSearch"),
          .searchName = QStringLiteral("UserControl11"),
          .searchCaption = QStringLiteral("Поиск"),
          .cancelName = QStringLiteral("UserControl12"),
          .cancelCaption = QStringLiteral("Отмена"),
          .logo = {{QStringLiteral("alta"), QColor(0x00, 0x2B, 0x7F)},
                   {QStringLiteral("vista"), QColor(0x1E, 0x6B, 0xD6)}},
      }) {}

void frmAVS::search() {
    NavigateMainWindow(resultsAddress());
}

// The main window is shown before the dialog hides, the reverse of the order in frmWPS.
void frmAVS::cancel() {
    showMainWindow();
    hide();
}

} // namespace velmora::search
