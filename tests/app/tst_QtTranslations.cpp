#include "app/Program.h"
#include "support/Warnings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>

using namespace velmora;

// Qt's own texts follow the program's language: a message box's standard buttons read in
// Russian.
class tst_QtTranslations : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { velmora::test::failOnUnexpectedWarnings(); }

    void standardButtons() {
        program::installQtTranslations(*qApp);
        QMessageBox box(QMessageBox::Question, QStringLiteral("Velmora"), QStringLiteral("?"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        const auto text = [&box](QMessageBox::StandardButton which) {
            return box.button(which)->text().remove(u'&');
        };
        QCOMPARE(text(QMessageBox::Yes), QStringLiteral("Да"));
        QCOMPARE(text(QMessageBox::No), QStringLiteral("Нет"));
        QCOMPARE(text(QMessageBox::Cancel), QStringLiteral("Отмена"));
    }
};

QTEST_MAIN(tst_QtTranslations)
#include "tst_QtTranslations.moc"
