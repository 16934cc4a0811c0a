/*
 * Drives the settings form through its own widgets, typing, clicking and pressing keys, and
 * compares its five boxes with what the settings store holds afterwards. Boxes and stored values
 * are both read in the order of one table, so a whole state can be checked as a list of five
 * strings. Before a test asks the registry for the form, init has built a new TestEnvironment and
 * registered the fake main window; cleanup drops that environment again.
 */
#include "app/MainWindow.h"
#include "app/WindowRegistry.h"
#include "pagetools/Form3.h"
#include "support/FakeBrowserWindow.h"
#include "support/TestEnvironment.h"
#include "support/Warnings.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

using namespace velmora;
using namespace Qt::Literals::StringLiterals;
using velmora::pagetools::Form3;

namespace {

// Entry number - 1 belongs to box number: box 5 is Keys[4], the connection name, which sits in
// another section than the four paths. A change of order here shifts both stored() and the values
// seeded in loadReadsTheStoredValues.
struct Key {
    const char* section;
    const char* key;
};
// The five settings behind Text1 to Text5.
const Key Keys[] = {{"Pathes", "ICQ"},
                    {"Pathes", "Odigo"},
                    {"Pathes", "Miranda"},
                    {"Pathes", "mAgent"},
                    {"Connect", "cname"}};

// Looks the box up by object name, so 3 gives Text3. A number outside 1 to 5 stops at the assert
// in a debug build; with asserts compiled out, the caller receives a null pointer.
QLineEdit* box(QWidget* form, int number) {
    auto* found = form->findChild<QLineEdit*>(QStringLiteral("Text%1").arg(number));
    Q_ASSERT(found);
    return found;
}

QPushButton* button(QWidget* form, const char* name) {
    auto* found = form->findChild<QPushButton*>(QString::fromLatin1(name));
    Q_ASSERT(found);
    return found;
}

} // namespace

class Form3Test : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnvironment> env;

    // Takes 1 to 5, like box(). The default "(missing)" keeps an entry that was never written
    // apart from one stored as an empty string, and from the "no" that the form shows for it.
    QString stored(int number) {
        const Key& k = Keys[number - 1];
        return env->settings().GetSetting(QString::fromLatin1(k.section),
                                          QString::fromLatin1(k.key), QStringLiteral("(missing)"));
    }
    QStringList allStored() {
        QStringList values;
        for (int number = 1; number <= 5; ++number)
            values << stored(number);
        return values;
    }
    QStringList allBoxes(QWidget* form) {
        QStringList values;
        for (int number = 1; number <= 5; ++number)
            values << box(form, number)->text();
        return values;
    }

    // Opens the browse dialog of a path box (1 to 4) and answers it: a file, or cancelled.
    void browse(Form3* form, int number, const QString& file) {
        // The box number is appended to UserControl1, so box 3 is served by UserControl13. The
        // click has to return with the dialog still open, because the dialog is answered further
        // down.
        QTest::mouseClick(button(form, QStringLiteral("UserControl1%1").arg(number).toLatin1()),
                          Qt::LeftButton);
        auto* d = form->findChild<QFileDialog*>(QStringLiteral("d"));
        QVERIFY(d);
        QVERIFY(d->isVisible());
        // An empty name stands for the user cancelling.
        if (file.isEmpty()) {
            d->reject();
        } else {
            d->selectFile(file);
            // accept is protected in QFileDialog but public in QDialog. The call is virtual, so
            // going through the base still runs the file dialog's own version.
            static_cast<QDialog*>(d)->accept(); // QFileDialog::accept, as "Open" does
        }
        QVERIFY(!d->isVisible());
    }

private Q_SLOTS:
    void initTestCase() { test::failOnUnexpectedWarnings(); }
    void init() {
        test::failOnUnexpectedWarnings();
        env = std::make_unique<test::TestEnvironment>();
        test::FakeBrowserWindow::registerAsMainWindow();
    }
    void cleanup() { env.reset(); }

    void emptyStoreShowsNoInEveryBox() {
        Form3* form = registry().show<Form3>();
        QCOMPARE(form->windowTitle(), QStringLiteral("Настройки"));
        QCOMPARE(allBoxes(form), QStringList(5, QStringLiteral("no")));
        // The expected letters are Cyrillic. They look like a Latin OK but would not compare equal
        // to it.
        QCOMPARE(button(form, "UserControl15")->text(), QStringLiteral("\u041E\u041A"));
    }

    void loadReadsTheStoredValues() {
        for (int number = 1; number <= 5; ++number)
            env->settings().SaveSetting(QString::fromLatin1(Keys[number - 1].section),
                                        QString::fromLatin1(Keys[number - 1].key),
                                        QStringLiteral("value %1").arg(number));
        Form3* form = registry().show<Form3>();
        QCOMPARE(allBoxes(form), QStringList({u"value 1"_s, u"value 2"_s, u"value 3"_s,
                                              u"value 4"_s, u"value 5"_s}));
    }

    void okWritesTheBoxesAsTypedAndStaysOpen() {
        Form3* form = registry().show<Form3>();
        // The values include an empty text, outer spaces, a comma, a semicolon, backslashes,
        // Cyrillic and the default word "no" itself. The second round overwrites the first, so box
        // 2 goes from empty to "odigo".
        const QStringList first = {QStringLiteral("/opt/icq/icq"), QString(),
                                   QStringLiteral("  /opt/miranda dir/miranda32 "),
                                   QStringLiteral("no"), QStringLiteral("Домашнее, 56к")};
        const QStringList second = {QStringLiteral("/usr/bin/icq2"), QStringLiteral("odigo"),
                                    QStringLiteral("C:\\Program Files\\Miranda\\miranda32.exe"),
                                    QStringLiteral("/opt/m;agent"), QStringLiteral("no")};
        for (const QStringList& typed : {first, second}) {
            // Typed over the whole text, as a user does (keyClicks knows only Latin-1).
            for (int number = 1; number <= 5; ++number) {
                box(form, number)->selectAll();
                box(form, number)->insert(typed[number - 1]);
            }
            QTest::mouseClick(button(form, "UserControl15"), Qt::LeftButton);
            // A null QString equals an empty one, so box 2 passes in the first round if an empty
            // string was stored, but not if the entry was left out, which would read "(missing)".
            QCOMPARE(allStored(), typed);
            QVERIFY(form->isVisible());
            QVERIFY(env->dialogs().shown.isEmpty());
        }
    }

    void cancelWritesNothingAndKeepsTheEdit() {
        Window* main = mainWindow();
        QVERIFY(!main->isVisible());
        Form3* form = registry().show<Form3>();
        // The keys are added to the "no" already in the box, which gives "no/new" here and "no
        // dial-up" in box 5.
        QTest::keyClicks(box(form, 1), QStringLiteral("/new"));
        QTest::keyClicks(box(form, 5), QStringLiteral(" dial-up"));
        QTest::mouseClick(button(form, "UserControl16"), Qt::LeftButton);
        QVERIFY(!form->isVisible());
        QVERIFY(main->isVisible());
        QCOMPARE(allStored(), QStringList(5, QStringLiteral("(missing)")));

        // Shown again, it still holds the edit, and a later OK writes it.
        QCOMPARE(registry().show<Form3>(), form);
        QCOMPARE(box(form, 1)->text(), QStringLiteral("no/new"));
        QTest::mouseClick(button(form, "UserControl15"), Qt::LeftButton);
        QCOMPARE(stored(1), QStringLiteral("no/new"));
        QCOMPARE(stored(5), QStringLiteral("no dial-up"));

        // Closed by the user, it reads the store afresh.
        form->close();
        // Runs the pending deletions now instead of at the next return to the event loop, so that
        // show() builds a new form. The old pointer must not be used after this.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Boxes 2 to 4 show "no" because the OK above stored it, along with the two edits.
        QCOMPARE(allBoxes(registry().show<Form3>()),
                 QStringList({u"no/new"_s, u"no"_s, u"no"_s, u"no"_s, u"no dial-up"_s}));
    }

    void enterIsOkAndEscapeIsCancel() {
        Window* main = mainWindow();
        Form3* form = registry().show<Form3>();
        // Keyboard focus takes effect in an active window, so the test waits for that before it
        // sets the focus.
        QVERIFY(QTest::qWaitForWindowActive(form));
        box(form, 4)->setFocus();
        box(form, 4)->selectAll();
        QTest::keyClicks(box(form, 4), QStringLiteral("/opt/magent"));
        QTest::keyClick(box(form, 4), Qt::Key_Return);
        QCOMPARE(stored(4), QStringLiteral("/opt/magent"));
        QVERIFY(form->isVisible());
        QTest::keyClick(box(form, 2), Qt::Key_Escape);
        QVERIFY(!form->isVisible());
        QVERIFY(main->isVisible());
    }

    void browseFillsTheBoxAndCancelKeepsIt() {
        env->writeFile(QStringLiteral("icq messenger"), "#!/bin/sh\n");
        const QString chosen = env->file(QStringLiteral("icq messenger"));
        Form3* form = registry().show<Form3>();
        // Gives box 3 a text that differs from the default, so a cancelled dialog that reset the
        // box or filled in an earlier choice would show up below.
        QTest::keyClicks(box(form, 3), QStringLiteral("/typed/by/hand"));

        // Cancelled before any file was chosen: the box keeps what it held.
        browse(form, 1, {});
        QCOMPARE(box(form, 1)->text(), QStringLiteral("no"));
        browse(form, 1, chosen);
        QCOMPARE(box(form, 1)->text(), chosen);
        // Cancelled after a file was chosen through another button: still its own text.
        browse(form, 3, {});
        QCOMPARE(box(form, 3)->text(), QStringLiteral("no/typed/by/hand"));
        browse(form, 4, chosen);
        QCOMPARE(allBoxes(form),
                 QStringList({chosen, u"no"_s, u"no/typed/by/hand"_s, chosen, u"no"_s}));
        // Browsing alone writes nothing.
        QCOMPARE(stored(1), QStringLiteral("(missing)"));
    }
};

QTEST_MAIN(Form3Test)
#include "tst_Form3.moc"
