/*
 * Passes the Mail engine key, texts, control names and colours to CompilingEngineDialog and
 * overrides nothing. The caption and the logo both take the portal's name from config, so a change
 * there reaches both.
 */
#include "search/frmMS.h"

#include "app/Config.h"

namespace velmora::search {

frmMS::frmMS()
    : CompilingEngineDialog({
          .engine = Engine::Mail,
          .caption = QStringLiteral("Поиск в ") + config::MailPortalName,
          .background = QColor(0, 0, 255),
          .queryName = QStringLiteral("Text1"),
          .searchName = QStringLiteral("Command1"),
          .searchCaption = QStringLiteral("Искать"),
          .cancelName = QStringLiteral("command2"),
          .cancelCaption = QStringLiteral("Отмена"),
          .logo = {{QStringLiteral("@"), QColor(0xFF, 0x9E, 0x00)},
                   {config::MailPortalName, Qt::white}},
      }) {}

} // namespace velmora::search
