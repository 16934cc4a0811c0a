/*
 * Passes the Aport engine key, the texts, the control names and a one-word logo to
 * CompilingEngineDialog; nothing is overridden here, so searching and cancelling work as that base
 * defines them.
 */
#include "search/frmAS.h"

namespace velmora::search {

frmAS::frmAS()
    : CompilingEngineDialog({
          .engine = Engine::Aport,
          .caption = QStringLiteral("Aport"),
          .background = Qt::white,
          .queryName = QStringLiteral("Text1"),
          .searchName = QStringLiteral("command1"),
          .searchCaption = QStringLiteral("Поиск в Апорте"),
          .cancelName = QStringLiteral("command11"),
          .cancelCaption = QStringLiteral("Отмена"),
          .logo = {{QStringLiteral("Апорт"), QColor(0xD5, 0x2B, 0x1E)}},
      }) {}

} // namespace velmora::search
