/*
 * Builds the Wikipedia dialog on EngineDialog and adds an editable language list to it. A search
 * reads the language and the query from their boxes at that moment, turns them into an address and
 * sends the main window there. The constructor places the base's logo and query box together with
 * its own controls.
 */
#include "search/frmWPS.h"

#include "app/MainWindow.h"
#include "app/Twips.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace velmora::search {

frmWPS::frmWPS()
    : EngineDialog({
          .engine = Engine::Wikipedia,
          .caption = QStringLiteral("Поиск в WikiPedia"),
          .background = highlight3D(),
          .queryName = QStringLiteral("Text1"),
          .searchName = QStringLiteral("UserControl11"),
          .searchCaption = QStringLiteral("Поиск"),
          .cancelName = QStringLiteral("UserControl12"),
          .cancelCaption = QStringLiteral("Отмена"),
          .logo = {{QStringLiteral("W"), Qt::black},
                   {QStringLiteral("ikipedi"), QColor(0x20, 0x20, 0x20)},
                   {QStringLiteral("A"), Qt::black}},
          .serifLogo = true,
      })
    , language_(new QComboBox(this)) {
    auto* queryLabel = new QLabel(QStringLiteral("Условия поиска"), this);
    auto* languageLabel = new QLabel(QStringLiteral("Язык"), this);
    queryLabel->setObjectName(QStringLiteral("Label1"));
    languageLabel->setObjectName(QStringLiteral("Label2"));
    language_->setObjectName(QStringLiteral("Combo1"));

    // Any text may be typed into the list's box; Enter must not add it to the list.
    language_->setEditable(true);
    language_->setInsertPolicy(QComboBox::NoInsert);
    // The language code comes from the exact text typed: no inline completion ("Ital" must
    // not become "Italiano").
    language_->setCompleter(nullptr);
    for (const WikipediaLanguage& language : wikipediaLanguages())
        language_->addItem(language.entry);
    // The first language is chosen from the start, so a search works without touching the list.
    language_->setCurrentIndex(0);

    twips::place(logo(), 120, 120, 4440, 855);
    twips::place(queryLabel, 120, 1035, 4440, 255);
    twips::place(queryBox(), 120, 1290, 4440, 375);
    twips::place(languageLabel, 120, 1830, 600, 255);
    // The list starts where its label ends (120 + 600 = 720) and ends level with the query box
    // (720 + 3840 = 120 + 4440 = 4560).
    twips::place(language_, 720, 1785, 3840, 345);
}

// Uses the box's text rather than its selected row, so a language typed by hand counts as well.
QString frmWPS::resultsAddress() const {
    return wikipediaAddress(language_->currentText(), queryBox()->text());
}

void frmWPS::search() {
    NavigateMainWindow(resultsAddress());
}

void frmWPS::cancel() {
    hide();
    showMainWindow();
}

} // namespace velmora::search
