/*
 * Checks the rules behind the page menu, the custom spelling dictionary, the search caption, the
 * zoom steps, the certificate question and the answers kept for a session by calling their
 * functions directly. The menu test runs once for each row of its table, from a context to the
 * item list it must give. The dictionary test depends on its order, since each step works on the
 * file that the step before left in a temporary folder. The other tests compare results with fixed
 * values and share no state.
 */
#include "platform/CustomDictionary.h"
#include "platform/PageMenu.h"
#include "platform/PageQuestions.h"
#include "support/Warnings.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace velmora;
using I = PageMenuItem;

// Lets a context travel through QVariant as a column of test data. The macro has to stand outside
// any namespace and before the first use of the type in addColumn or QFETCH.
Q_DECLARE_METATYPE(PageMenuContext)

namespace {

// The flags are positional, so a row reads as link, image, selection, editable. An empty engine
// name stands for no search engine, and misspelled keeps its default unless the row sets it
// afterwards.
PageMenuContext on(bool link, bool image, bool selection, bool editable, QString engine = {}) {
    PageMenuContext context;
    context.link = link;
    context.image = image;
    context.selection = selection;
    context.editable = editable;
    context.searchEngine = std::move(engine);
    return context;
}

} // namespace

// The rules of the page menu and of the web view's questions, apart from the engine.
class PageRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row.
    void init() { velmora::test::failOnUnexpectedWarnings(); }

    void pageMenuItems_data() {
        QTest::addColumn<PageMenuContext>("context");
        QTest::addColumn<QList<I>>("items");
        QTest::newRow("page") << PageMenuContext{}
                              << QList<I>{I::Back,       I::Forward,       I::Reload,
                                          I::Separator,  I::SelectAll,     I::SavePage,
                                          I::ViewSource, I::ContentFilter, I::Separator,
                                          I::Inspect};
        QTest::newRow("link") << on(true, false, false, false)
                              << QList<I>{I::OpenLinkInNewWindow,
                                          I::OpenLinkInPrivateWindow,
                                          I::CopyLink,
                                          I::SaveLink,
                                          I::Separator,
                                          I::Inspect};
        // Both groups appear, the link's ahead of the picture's, each followed by one separator,
        // with Inspect last.
        QTest::newRow("picture in a link")
            << on(true, true, false, false) << QList<I>{I::OpenLinkInNewWindow,
                                                        I::OpenLinkInPrivateWindow,
                                                        I::CopyLink,
                                                        I::SaveLink,
                                                        I::Separator,
                                                        I::CopyImage,
                                                        I::CopyImageAddress,
                                                        I::SaveImage,
                                                        I::Separator,
                                                        I::Inspect};
        // SearchSelection needs an engine name as well as a selection: the next row drops the
        // name, and the item goes while the rest of the menu stays.
        QTest::newRow("selection, an engine")
            << on(false, false, true, false, QStringLiteral("Google"))
            << QList<I>{I::Copy, I::SearchSelection, I::Separator, I::Inspect};
        QTest::newRow("selection, no engine")
            << on(false, false, true, false) << QList<I>{I::Copy, I::Separator, I::Inspect};
        // Cut and Copy are expected although nothing is selected, so an editable field alone
        // brings them into the list.
        QTest::newRow("text field")
            << on(false, false, false, true)
            << QList<I>{I::Undo,  I::Redo,      I::Separator, I::Cut,    I::Copy,
                        I::Paste, I::SelectAll, I::Separator, I::Inspect};
        // The spelling items form a group of their own in front of the unchanged text field menu.
        PageMenuContext misspelt = on(false, false, false, true);
        misspelt.misspelled = true;
        QTest::newRow("misspelt word in a text field") << misspelt
                                                       << QList<I>{I::SpellingSuggestions,
                                                                   I::AddToDictionary,
                                                                   I::Separator,
                                                                   I::Undo,
                                                                   I::Redo,
                                                                   I::Separator,
                                                                   I::Cut,
                                                                   I::Copy,
                                                                   I::Paste,
                                                                   I::SelectAll,
                                                                   I::Separator,
                                                                   I::Inspect};
    }

    void pageMenuItems() {
        QFETCH(PageMenuContext, context);
        QFETCH(QList<I>, items);
        // The qualifier is needed because the test slot of the same name hides the free function
        // inside this class. The lists are compared whole, so a moved item or a doubled separator
        // fails the row.
        QCOMPARE(velmora::pageMenuItems(context), items);
    }

    void customDictionaryKeepsWordsWithTheirChecksum() {
        QTemporaryDir folder;
        QString error;
        // The first word comes back a third time to show that a duplicate is accepted but stored
        // once.
        for (const QString& word : {QStringLiteral("кракозябрик"), QStringLiteral("Velmora"),
                                    QStringLiteral("кракозябрик")})
            QVERIFY2(velmora::addCustomDictionaryWord(folder.path(), word, &error),
                     qPrintable(error));
        // A word with a space in it is refused, and the list read below shows that nothing of it
        // reached the file.
        QVERIFY(
            !velmora::addCustomDictionaryWord(folder.path(), QStringLiteral("два слова"), &error));
        QFile file(folder.filePath(velmora::CustomDictionaryFile));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        // Sorted, each once, and the checksum Chromium checks the lines by.
        QVERIFY(text.startsWith("Velmora\n\xd0\xba"));
        // The leading line break makes sure that the checksum starts a line of its own after the
        // words.
        QVERIFY(text.contains("\nchecksum_v1 = "));
        QCOMPARE(velmora::customDictionaryWords(text),
                 QStringList({QStringLiteral("Velmora"), QStringLiteral("кракозябрик")}));
        // A file changed behind the checksum holds nothing Chromium would take.
        QVERIFY(velmora::customDictionaryWords(QByteArray(text).replace("Velmora", "Velmorb"))
                    .isEmpty());
        // A word added to such a file keeps the words already in it.
        file.close();
        // The changed word has the same length, so the file keeps its form and just the checksum
        // no longer fits.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(file.write(QByteArray(text).replace("Velmora", "Velmorb")) > 0);
        // Closing flushes the write, so the call below reads the changed bytes from the disk, and
        // lets the same QFile be opened again.
        file.close();
        QVERIFY2(velmora::addCustomDictionaryWord(folder.path(), QStringLiteral("слово"), &error),
                 qPrintable(error));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The reader gives an empty list when the checksum does not fit, so getting all three
        // words shows that adding one wrote a fresh checksum over the old words too.
        QCOMPARE(velmora::customDictionaryWords(file.readAll()),
                 QStringList({QStringLiteral("Velmorb"), QStringLiteral("кракозябрик"),
                              QStringLiteral("слово")}));
    }

    void selectionSearchCaption() {
        // Blanks at the ends go, and each run of blanks or line breaks inside becomes a single
        // space.
        QCOMPARE(velmora::selectionSearchCaption(QStringLiteral(" кошки\n и  собаки "),
                                                 QStringLiteral("Google")),
                 QStringLiteral("Найти «кошки и собаки» в Google"));
        // Qt takes a single ampersand in a menu text as the mark of a shortcut letter; doubled, it
        // is shown as one.
        QCOMPARE(velmora::selectionSearchCaption(QStringLiteral("Tom & Jerry"),
                                                 QStringLiteral("Яндексе")),
                 QStringLiteral("Найти «Tom && Jerry» в Яндексе"));
        const QString caption =
            velmora::selectionSearchCaption(QString(200, u'ж'), QStringLiteral("Google"));
        // Of 200 letters 29 stay, and the ellipsis makes the quoted part 30 characters long.
        QCOMPARE(caption, QStringLiteral("Найти «%1…» в Google").arg(QString(29, u'ж')));
    }

    void zoomSteps() {
        // The sign of the second argument gives the direction, and zero goes back to 1.0 from
        // wherever the zoom is.
        QCOMPARE(nextZoomStep(1.0, 1), 1.1);
        QCOMPARE(nextZoomStep(1.0, -1), 0.9);
        QCOMPARE(nextZoomStep(1.05, 1), 1.1); // off the steps: the next one up
        // At either end of the steps, 5.0 and 0.25, a further step returns the same value.
        QCOMPARE(nextZoomStep(5.0, 1), 5.0);
        QCOMPARE(nextZoomStep(0.25, -1), 0.25);
        QCOMPARE(nextZoomStep(3.0, 0), 1.0);
    }

    void certificateThatCannotBeOverriddenOffersNothing() {
        // With false as the last argument the text still names the host and the reason, but must
        // not contain the word that offers to continue.
        const QString text =
            certificateQuestion(QStringLiteral("bank.test"), CertificateProblem::Expired, false);
        QVERIFY(text.contains(QStringLiteral("bank.test")));
        QVERIFY(text.contains(QStringLiteral("истёк срок")));
        QVERIFY(text.contains(QStringLiteral("открыть его нельзя")));
        QVERIFY(!text.contains(QStringLiteral("Продолжить")));
    }

    void sessionDecisionsAreBySiteAndCertificate() {
        SessionDecisions kept;
        // An answer is kept for the pair of site and permission. Any other pair gives nullopt,
        // which keeps a question not yet answered apart from a remembered refusal.
        kept.remember(QStringLiteral("http://a.test"), PagePermission::Location, true);
        QCOMPARE(kept.remembered(QStringLiteral("http://a.test"), PagePermission::Location), true);
        QCOMPARE(kept.remembered(QStringLiteral("http://a.test"), PagePermission::Camera),
                 std::nullopt);
        QCOMPARE(kept.remembered(QStringLiteral("http://b.test"), PagePermission::Location),
                 std::nullopt);
        // Host names match whatever their case, but the certificate must be the same one: another
        // certificate on the same host is not covered by the earlier decision.
        kept.trust(QStringLiteral("Host.test"), "der-1");
        QVERIFY(kept.trusted(QStringLiteral("host.test"), "der-1"));
        QVERIFY(!kept.trusted(QStringLiteral("host.test"), "der-2"));
        QVERIFY(!kept.trusted(QStringLiteral("other.test"), "der-1"));
    }
};

// This main creates a QCoreApplication, so a test added here cannot use what needs a
// QGuiApplication.
QTEST_GUILESS_MAIN(PageRulesTest)
#include "tst_PageRules.moc"
