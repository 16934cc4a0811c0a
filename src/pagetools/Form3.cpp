/*
 * Shows the program's settings in a fixed-size window and writes them back on request. The
 * constructor builds five text boxes, the spelling switches, the two closing buttons and one
 * shared file dialog. load() copies the stored values into the controls, and UserControl15_Click()
 * copies them back; between the two, edits live only in the controls. Boxes are matched to
 * Settings, and switches to spelling::languages(), by position alone, so those orders must stay
 * the same in the constructor, load() and UserControl15_Click().
 */
#include "pagetools/Form3.h"

#include "app/MainWindow.h"
#include "app/Services.h"
#include "app/Spelling.h"
#include "app/Twips.h"
#include "app/WrappingButton.h"
#include "pagetools/LaunchPaths.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <iterator>
#include <utility>

namespace velmora::pagetools {

namespace {

// The height the spelling switches add, in twips.
constexpr int SpellingRows = 600;

// Where one text box's value is kept in the settings store.
struct Setting {
    QString section;
    QString key;
};

// Entry i belongs to the box Text(i + 1): entry 0 to Text1, entry 4, the connection name, to
// Text5. Reordering the entries alone would load and save values under the wrong keys.
const Setting Settings[] = {
    {launchpaths::Section, launchpaths::Icq},
    {launchpaths::Section, launchpaths::Odigo},
    {launchpaths::Section, launchpaths::Miranda},
    {launchpaths::Section, launchpaths::MAgent},
    {QStringLiteral("Connect"), QStringLiteral("cname")},
};

} // namespace

Form3::Form3() {
    setWindowTitle(QStringLiteral("Настройки"));
    // 4005 + 600 = 4605 twips high; the buttons at the bottom are moved down by the same
    // SpellingRows.
    setFixedSize(twips::toPixels(4710), twips::toPixels(4005 + SpellingRows));

    struct Row {
        const char* label;
        QString caption;
        int labelTop;
        const char* box;
        int boxWidth;
        int boxHeight;
        const char* browseButton; // none for the connection name
    };
    const Row rows[] = {
        {"Label1", QStringLiteral("Путь к ICQ"), 0, "Text1", 3615, 375, "UserControl11"},
        {"Label2", QStringLiteral("Путь к Odigo"), 600, "Text2", 3615, 285, "UserControl12"},
        {"Label3", QStringLiteral("Путь к Миранде"), 1200, "Text3", 3495, 375, "UserControl13"},
        {"Label4", QStringLiteral("Путь к m@gent"), 1800, "Text4", 3495, 375, "UserControl14"},
        {"Label5", QStringLiteral("Название соединения по умолчанию"), 2400, "Text5", 3495, 375,
         nullptr},
    };
    QLineEdit* boxes[std::size(rows)] = {};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        auto* label = twips::control<QLabel>(this, QString::fromLatin1(row.label), 0, row.labelTop,
                                             4710, 240, row.caption);
        auto* box = twips::control<QLineEdit>(this, QString::fromLatin1(row.box), 0,
                                              row.labelTop + 240, row.boxWidth, row.boxHeight);
        label->setBuddy(box);
        // Enter in a box is "ОК", as in any dialog.
        connect(box, &QLineEdit::returnPressed, this, &Form3::UserControl15_Click);
        // Stored before the continue below, or the row without a browse button would leave Text5
        // null.
        boxes[i] = box;
        if (row.browseButton == nullptr)
            continue;
        auto* browseButton =
            twips::control<WrappingButton>(this, QString::fromLatin1(row.browseButton), 3615,
                                           row.labelTop + 240, 1095, 375, QStringLiteral("..."));
        // box is captured by value, since the loop's variable is gone when the button is clicked.
        connect(browseButton, &QPushButton::clicked, this, [this, box] { browse(box); });
    }
    Text1 = boxes[0];
    Text2 = boxes[1];
    Text3 = boxes[2];
    Text4 = boxes[3];
    Text5 = boxes[4];

    // The spelling languages, one switch each, below the boxes.
    int top = 3060;
    // Switches start at 3060 and then 3345, and the buttons below start at 3360 + 600 = 3960. A
    // third switch would end at 3630 + 255 = 3885 and still fit; a fourth, at 3915, would run into
    // the buttons, so SpellingRows would have to grow.
    for (const spelling::Language& language : spelling::languages()) {
        spelling_.append(twips::control<QCheckBox>(this, QStringLiteral("Spelling_") + language.key,
                                                   0, top, 4710, 255, language.caption));
        top += 285;
    }

    // "ОК" in Cyrillic letters.
    auto* ok = twips::control<WrappingButton>(this, QStringLiteral("UserControl15"), 360,
                                              3360 + SpellingRows, 1695, 495, QStringLiteral("ОК"));
    connect(ok, &QPushButton::clicked, this, &Form3::UserControl15_Click);
    auto* cancel =
        twips::control<WrappingButton>(this, QStringLiteral("UserControl16"), 2040,
                                       3360 + SpellingRows, 1575, 495, QStringLiteral("Отмена"));
    connect(cancel, &QPushButton::clicked, this, &Form3::UserControl16_Click);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &Form3::UserControl16_Click);

    // One file dialog for the four browse buttons, so each opens where the last one left off.
    d = new QFileDialog(this);
    d->setObjectName(QStringLiteral("d"));
    d->setFileMode(QFileDialog::ExistingFile);
    d->setAcceptMode(QFileDialog::AcceptOpen);
    // finished() comes for a cancelled dialog too, so the target box is taken and cleared whatever
    // the result; only an accepted choice changes its text. The path goes into the box, not the
    // store, and is saved with the other settings.
    connect(d, &QFileDialog::finished, this, [this](int result) {
        QLineEdit* box = std::exchange(browsingFor_, nullptr);
        const QStringList chosen = d->selectedFiles();
        if (result == QDialog::Accepted && box != nullptr && !chosen.isEmpty())
            box->setText(QDir::toNativeSeparators(chosen.first()));
    });
}

// Overwrites whatever the controls hold, unsaved edits included. services().settings must be set
// by then.
void Form3::load() {
    const SettingsStore& store = *services().settings;
    QLineEdit* const boxes[] = {Text1, Text2, Text3, Text4, Text5};
    for (std::size_t i = 0; i < std::size(boxes); ++i)
        boxes[i]->setText(
            store.GetSetting(Settings[i].section, Settings[i].key, launchpaths::NotSet));
    // The chosen list holds language codes, so switches are compared by code, while saving goes by
    // key.
    const QStringList chosen = spelling::chosenLanguages(store);
    for (qsizetype i = 0; i < spelling_.size(); ++i)
        spelling_[i]->setChecked(chosen.contains(spelling::languages()[i].code));
}

// Remembers the box for the finished() handler, which has no other way to know which button opened
// the shared dialog.
void Form3::browse(QLineEdit* box) {
    browsingFor_ = box;
    // Window-modal and without a loop of its own: the answer arrives through finished().
    d->open();
}

// Saves all five texts as they stand, empty or untouched ones included, with no check that a path
// exists. It does not hide the window; UserControl16_Click() does.
void Form3::UserControl15_Click() {
    SettingsStore& store = *services().settings;
    const QLineEdit* const boxes[] = {Text1, Text2, Text3, Text4, Text5};
    for (std::size_t i = 0; i < std::size(boxes); ++i)
        store.SaveSetting(Settings[i].section, Settings[i].key, boxes[i]->text());
    // The switches must be stored before the web engine is updated, because chosenLanguages()
    // reads the list back from the store. Without a web engine the choice is only stored.
    for (qsizetype i = 0; i < spelling_.size(); ++i)
        spelling::setChosen(store, spelling::languages()[i].key, spelling_[i]->isChecked());
    // Pages open now are checked in the new languages at once.
    if (services().webEngine)
        services().webEngine->setSpellCheckLanguages(spelling::chosenLanguages(store));
}

// Writes nothing to the store. The controls keep any unsaved edits until load() fills them again.
void Form3::UserControl16_Click() {
    showMainWindow();
    hide();
}

} // namespace velmora::pagetools
