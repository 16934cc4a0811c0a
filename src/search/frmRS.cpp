/*
 * Passes the Rambler engine key, the texts, the control names and a one-colour logo to
 * CompilingEngineDialog; nothing is overridden here, so searching and cancelling work as that base
 * defines them.
 */
#include "search/frmRS.h"

namespace velmora::search {

frmRS::frmRS()
    : CompilingEngineDialog({
          .engine = Engine::Rambler,
          .caption = QStringLiteral("Поиск в Rambler"),
          .background = Qt::white,
          .queryName = QStringLiteral("Text1"),
          .searchName = QStringLiteral("command1"),
          .searchCaption = QStringLiteral("Искать"),
          .cancelName = QStringLiteral("command2"),
          .cancelCaption = QStringLiteral("Отмена"),
          .logo = {{QStringLiteral("Rambler"), QColor(0x1A, 0x3D, 0x7C)}},
      }) {}

} // namespace velmora::search
