/*
 * Passes the Yandex engine key, the texts, the control names and the colours to
 * CompilingEngineDialog and overrides nothing. The logo is split after its first letter, so that
 * the red stops there and the rest is black.
 */
#include "search/frmYS.h"

namespace velmora::search {

frmYS::frmYS()
    : CompilingEngineDialog({
          .engine = Engine::Yandex,
          // A Cyrillic capital Я, then the Latin "ndex".
          .caption = QStringLiteral("Яndex: ПОИСК"),
          .background = Qt::white,
          .queryName = QStringLiteral("Text1"),
          .searchName = QStringLiteral("Command1"),
          .searchCaption = QStringLiteral("ИСКАТЬ"),
          .cancelName = QStringLiteral("command2"),
          .cancelCaption = QStringLiteral("Отмена"),
          .logo = {{QStringLiteral("Я"), QColor(0xFF, 0x00, 0x00)},
                   {QStringLiteral("ndex"), Qt::black}},
      }) {}

} // namespace velmora::search
