/*
 * Passes the RedTram engine key, the texts, the control names and the colours to
 * CompilingEngineDialog and overrides nothing. The logo is one word in two pieces, since each
 * piece carries its own colour.
 */
#include "search/frmRTS.h"

namespace velmora::search {

frmRTS::frmRTS()
    : CompilingEngineDialog({
          .engine = Engine::RedTram,
          .caption = QStringLiteral("RedTram:ПОИСК"),
          .background = Qt::white,
          .queryName = QStringLiteral("Text1"),
          .searchName = QStringLiteral("Command1"),
          .searchCaption = QStringLiteral("OK!!!"),
          .cancelName = QStringLiteral("command2"),
          .cancelCaption = QStringLiteral("Отмена"),
          .logo = {{QStringLiteral("Red"), QColor(0xCC, 0x00, 0x00)},
                   {QStringLiteral("Tram"), QColor(0x33, 0x33, 0x33)}},
      }) {}

} // namespace velmora::search
