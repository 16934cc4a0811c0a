#include "history/frmLib.h"

#include "app/MainWindow.h"
#include "app/Twips.h"
#include "history/JournalFile.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStringListModel>

namespace velmora {

namespace {

const QString InitialText = QStringLiteral("Ссылки");

} // namespace

frmLib::frmLib()
    : cboHref(new QComboBox(this))
    , lines_(new QStringListModel(this)) {
    setWindowTitle(QStringLiteral("Журнал"));
    twips::resize(this, 3270, 885);

    cboHref->setObjectName(QStringLiteral("cboHref"));
    cboHref->setEditable(true);
    // The address is what the user typed: no inline completion from the journal.
    cboHref->setCompleter(nullptr);
    cboHref->setInsertPolicy(QComboBox::NoInsert);
    // A journal of a million lines must open at once: the list is a model, not single items.
    cboHref->setModel(lines_);
    cboHref->setCurrentIndex(-1);
    cboHref->setEditText(InitialText);
    twips::place(cboHref, 60, 60, 3150, 315);

    struct ButtonRow {
        const char* name;
        QString caption;
        int left;
        void (frmLib::*action)();
    };
    const ButtonRow buttons[] = {
        {"UserControl11", QStringLiteral("Переход"), 60, &frmLib::go},
        {"UserControl12", QStringLiteral("Очистить"), 1110, &frmLib::clear},
        {"UserControl13", QStringLiteral("Вернуться"), 2160, &frmLib::back},
    };
    for (const ButtonRow& row : buttons) {
        auto* button = twips::control<QPushButton>(this, QString::fromLatin1(row.name), row.left,
                                                   435, 1050, 375, row.caption);
        connect(button, &QPushButton::clicked, this, row.action);
    }
}

void frmLib::load() {
    libfileopen();
}

void frmLib::libfileopen() {
    std::optional<QStringList> journal = readJournal();
    if (!journal)
        return;
    const QString text = cboHref->currentText();
    QStringList lines = lines_->stringList();
    lines.append(std::move(*journal));
    lines_->setStringList(lines);
    cboHref->setCurrentIndex(-1);
    cboHref->setEditText(text);
}

void frmLib::go() {
    NavigateMainWindow(cboHref->currentText());
    showMainWindow();
    hide();
}

void frmLib::clear() {
    lines_->setStringList({});
    cboHref->setEditText(QString());
    clearJournal();
}

void frmLib::back() {
    hide();
    showMainWindow();
}

} // namespace velmora
