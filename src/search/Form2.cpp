/*
 * Describes the Google dialog to its base class, with the logo coloured letter by letter, and
 * records each search through compiled(). The search itself runs in
 * CompilingEngineDialog::AdressCompiling().
 */
#include "search/Form2.h"

namespace velmora::search {

namespace {
const QColor GoogleBlue(0x42, 0x85, 0xF4);
const QColor GoogleRed(0xEA, 0x43, 0x35);
const QColor GoogleYellow(0xFB, 0xBC, 0x05);
const QColor GoogleGreen(0x34, 0xA8, 0x53);
} // namespace

Form2::Form2()
    : CompilingEngineDialog({
          .engine = Engine::Google,
          .caption = QStringLiteral("Поиск в GOOGLE(TM)"),
          .background = Qt::white,
          .queryName = QStringLiteral("Text1"),
          .searchName = QStringLiteral("command1"),
          .searchCaption = QStringLiteral("Начать поиск"),
          .cancelName = QStringLiteral("command2"),
          .cancelCaption = QStringLiteral("Отмена"),
          .logo = {{QStringLiteral("G"), GoogleBlue},
                   {QStringLiteral("o"), GoogleRed},
                   {QStringLiteral("o"), GoogleYellow},
                   {QStringLiteral("g"), GoogleBlue},
                   {QStringLiteral("l"), GoogleGreen},
                   {QStringLiteral("e"), GoogleRed}},
      }) {}

void Form2::load() {
    varClean();
}

// Clears the held copy only: the text in the query box and the last address stay as they are.
void Form2::varClean() {
    lastQuery_.clear();
}

// Runs within each search, before the main window is navigated, and replaces both values together
// so that they belong to the same search.
void Form2::compiled(const QString& query, const QString& address) {
    lastQuery_ = query;
    lastAddress_ = address;
}

} // namespace velmora::search
