/*
 * Runs the page tools against real Qt WebEngine pages served by a loopback HTTP server. The server
 * and the profile are set up once and shared, while each test gets its own environment and a
 * browser window on that profile. Page results arrive asynchronously, so a test loads a page,
 * calls a tool and then waits, with a time limit, for a visible window, a file or a message before
 * it compares anything.
 */
#include "RealBrowserWindow.h"
#include "app/WindowRegistry.h"
#include "pagetools/AddToolbar.h"
#include "pagetools/Frmhtml.h"
#include "pagetools/PageActions.h"
#include "pagetools/PageContentTools.h"
#include "pagetools/PageListWindow.h"
#include "pagetools/PagetoolsWindows.h"
#include "pagetools/TextSize.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestEnvironment.h"
#include "support/Warnings.h"
#include "support/WebEngineTestMain.h"

#include <QAction>
#include <QFile>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QWebEngineDownloadRequest>

using namespace velmora;
using namespace velmora::pagetools;
using namespace Qt::StringLiterals;

namespace {

// A file that cannot be opened gives an empty array instead of an error, which is why
// initTestCase() checks that links.html has content before any test relies on it.
QByteArray fixture(const QString& name) {
    QFile file(qEnvironmentVariable("VELMORA_TEST_DATA") + u"/pagetools/"_s + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The text of a PDF file, by poppler's pdftotext.
QString pdfText(const QString& path) {
    QProcess tool;
    // The last argument "-" sends the text to standard output, and the encoding is fixed to UTF-8
    // to match the decoding below; the pages hold Cyrillic text.
    tool.start(u"pdftotext"_s, {u"-enc"_s, u"UTF-8"_s, path, u"-"_s});
    // False when the tool cannot be started as well as when it takes over 20 seconds. The empty
    // result then fails the text check in the caller.
    if (!tool.waitForFinished(20000))
        return {};
    return QString::fromUtf8(tool.readAllStandardOutput());
}

} // namespace

class PageToolsOnWebEngineTest : public QObject {
    Q_OBJECT

    test::LoopbackHttpServer server;
    // Created once in initTestCase() with qApp as its parent, so it outlives the windows of the
    // single tests. Qt WebEngine needs a profile to outlive the pages that use it.
    QWebEngineProfile* profile = nullptr;
    std::unique_ptr<test::TestEnvironment> env;

    test::RealBrowserWindow* main() const {
        return static_cast<test::RealBrowserWindow*>(mainWindow());
    }

    // Waits up to 10 seconds for the window to exist and be visible, then reads its entries.
    // Visibility is the only signal, so a caller that repeats a listing must hide the window
    // first, or it gets the old entries at once. The text "(not shown)" makes a timeout differ
    // from an empty list in the failure output.
    template <class W> QStringList entriesOnceShown() {
        if (!QTest::qWaitFor(
                [] { return registry().find<W>() && registry().find<W>()->isVisible(); }, 10000))
            return {u"(not shown)"_s};
        return registry().find<W>()->entries();
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(server.start());
        server.page(u"/links.html"_s, fixture(u"links.html"_s));
        server.page(u"/noimages.html"_s, fixture(u"noimages.html"_s));
        QVERIFY(!fixture(u"links.html"_s).isEmpty());
        profile = new QWebEngineProfile(qApp);
    }

    // The order matters: main() is usable only once the browser window is registered, and that
    // registration needs the profile from initTestCase().
    void init() {
        velmora::test::failOnUnexpectedWarnings();
        env = std::make_unique<test::TestEnvironment>();
        registerPagetoolsWindows(registry());
        test::RealBrowserWindow::registerAsMainWindow(profile);
        main()->show();
    }

    void cleanup() { env.reset(); }

    void listsHoldEveryAnchorAndImageInDocumentOrder() {
        QVERIFY(main()->loadPage(server.url(u"/links.html"_s)));
        const QString base = server.url(u"/"_s);
        // The first entry is the bare prefix: an anchor without an address still takes its place
        // in the list. page.html stands twice, so duplicates are kept, and relative addresses
        // appear resolved against the server's base.
        const QStringList links = {
            u"URL сайта : "_s,
            u"URL сайта : "_s + base + u"page.html"_s,
            u"URL сайта : "_s + base + u"other?x=1&y=2"_s,
            u"URL сайта : http://127.0.0.1:9/far"_s,
            u"URL сайта : "_s + base + u"page.html"_s,
        };
        // Twice in a row: the same list, not a doubled one.
        for (int run = 0; run < 2; ++run) {
            // Hiding makes entriesOnceShown() wait for the second listing; with the window still
            // visible it would read the first result again and prove nothing.
            if (run == 1)
                registry().find<frmHREF>()->hide();
            ListPageLinks();
            QCOMPARE(entriesOnceShown<frmHREF>(), links);
        }
        ListPageImages();
        // Non-ASCII characters in a file name come back percent-encoded, and an image without an
        // address leaves a bare prefix, as the anchors do.
        QCOMPARE(entriesOnceShown<frmIMG>(),
                 (QStringList{u"URL рисунков : "_s + base + u"pic.png"_s,
                              u"URL рисунков : "_s + base +
                                  u"images/%D0%B2%D1%82%D0%BE%D1%80%D0%BE%D0%B9.gif"_s,
                              u"URL рисунков : "_s}));

        // A page without images empties the list.
        registry().find<frmIMG>()->hide();
        QVERIFY(main()->loadPage(server.url(u"/noimages.html"_s)));
        ListPageImages();
        QCOMPARE(entriesOnceShown<frmIMG>(), QStringList());
        QVERIFY(env->dialogs().shown.isEmpty());
    }

    void sourceIsTheDocumentMarkupColoured() {
        QVERIFY(main()->loadPage(server.url(u"/noimages.html"_s)));
        ShowPageSource();
        auto* window = registry().find<Frmhtml>();
        QVERIFY(window && window->isVisible());
        QPlainTextEdit* box = window->textBox();
        // The window is there as soon as ShowPageSource() returns, but its text comes later from
        // the page, so the test waits for the box to fill.
        QVERIFY(QTest::qWaitFor([box] { return !box->toPlainText().isEmpty(); }, 10000));
        // The expected text starts at the head element: the doctype and the html tag around it are
        // not part of what is shown.
        QCOMPARE(
            box->toPlainText(),
            u"<head><title>Без рисунков</title></head>\n<body><p>Только {текст} и <b>x</b>.</p>\n</body>"_s);

        // The page's own scripts do not change what is read.
        QVERIFY(main()->loadPage(server.url(u"/links.html"_s)));
        ShowPageSource();
        // The box still holds the earlier page's source, so waiting for it to be non-empty would
        // end at once; the wait looks for text found in the new page. The pointer stays valid
        // because the open window is used again.
        QVERIFY(QTest::qWaitFor(
            [box] { return box->toPlainText().contains(u"<a name=\"top\">Начало</a>"_s); }, 10000));
        QVERIFY(!box->toPlainText().startsWith(u"подмена"_s));
    }

    void aScriptPastItsTimeLimitAnswersNothingOnce() {
        QVERIFY(main()->loadPage(server.url(u"/noimages.html"_s)));
        QList<std::optional<QVariant>> answers;
        // The script keeps the page busy for 1000 ms against a limit of 200 ms. nullopt is
        // therefore due after about 200 ms, and the real result, 7, some 800 ms later.
        main()->webView()->RunScript(
            u"(function () { var t = Date.now(); while (Date.now() - t < 1000) {} return 7; })()"_s,
            200, [&](const std::optional<QVariant>& result) { answers << result; });
        QVERIFY(QTest::qWaitFor([&] { return !answers.isEmpty(); }, 5000));
        QCOMPARE(answers, QList<std::optional<QVariant>>{std::nullopt});
        // The late result is dropped; the page answers again afterwards.
        main()->webView()->RunScript(
            u"6 * 7"_s, 5000, [&](const std::optional<QVariant>& result) { answers << result; });
        // The page runs scripts in order, so this one waits behind the busy loop, and its limit of
        // 5000 ms has to cover that delay. If the late 7 were delivered, it would arrive first and
        // take the place where 42 is expected.
        QVERIFY(QTest::qWaitFor([&] { return answers.size() == 2; }, 5000));
        // A short extra wait gives a surplus callback time to arrive before the count is checked
        // again.
        QTest::qWait(100);
        QCOMPARE(answers.size(), 2);
        QCOMPARE(answers[1]->toInt(), 42);
    }

    void printingToPdfHoldsThePageText() {
        const QString pdf = env->file(u"страница.pdf"_s);
        QVERIFY(main()->loadPage(server.url(u"/links.html"_s)));
        // Cancelling the print dialog prints nothing.
        QVERIFY(!PrintPage());
        // Stands in for the user's choice in the print dialog: the printer is pointed at a PDF
        // file, and returning true accepts the dialog.
        env->dialogs().printerChoice = [pdf](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        };
        QVERIFY(PrintPage());
        // PrintPage() returns before the file is written, so the test polls for a file that is not
        // empty.
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo(pdf).size() > 0; }, 20000));
        // Skipping ends the whole function, so the checks further down also run only where the
        // tool is installed.
        if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
            QSKIP("pdftotext (poppler-utils) is needed to read the PDF's text");
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains(u"Страница со ссылками"_s), qPrintable(text));
        QVERIFY(env->dialogs().messages().isEmpty());

        // A PDF file that cannot be written is said.
        env->writeFile(u"файл"_s, "x");
        // The path uses a regular file as if it were a folder. That fails whatever rights the user
        // has, unlike a folder that is merely write-protected.
        const QString unwritable = env->file(u"файл/страница.pdf"_s);
        env->dialogs().printerChoice = [unwritable](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(unwritable);
            return true;
        };
        // The call still returns true, since the failure is known only later and is reported
        // through a message.
        QVERIFY(PrintPage());
        QVERIFY(QTest::qWaitFor([&] { return !env->dialogs().messages().isEmpty(); }, 20000));
        QCOMPARE(env->dialogs().last().text, u"Не удалось напечатать страницу."_s);

        // Without a page there is nothing to print.
        QVERIFY(main()->loadPage(u"about:blank"_s));
        // The printerChoice set above would still accept the dialog, so false here comes from the
        // missing page and not from a cancelled dialog.
        QVERIFY(!PrintPage());
    }

    void savingWritesThePageWhereTheUserChose() {
        const QString saved = env->file(u"сохранённая.html"_s);
        QVERIFY(main()->loadPage(server.url(u"/noimages.html"_s)));
        env->dialogs().saveAnswers.enqueue(saved);
        // The spy must exist before SavePage() is called, or it could miss the download request
        // that the save raises on the profile.
        QSignalSpy saves(profile, &QWebEngineProfile::downloadRequested);
        SavePage();
        QCOMPARE(env->dialogs().shown.size(), 1);
        // The suggested file name is built from the page's title, not from the address
        // noimages.html.
        QVERIFY(env->dialogs().shown[0].text.endsWith(u"Без рисунков.html"_s));
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo(saved).size() > 0; }, 20000));
        // The file is there before Chromium is done with the save; a save started before then
        // cuts this one short, with a reason that Qt cannot put in words.
        QCOMPARE(saves.size(), 1);
        // The request can be deleted once it is finished, so it is held in a QPointer, and the
        // wait below takes a null pointer as done.
        const QPointer first(saves.at(0).at(0).value<QWebEngineDownloadRequest*>());
        QVERIFY(QTest::qWaitFor([&] { return !first || first->isFinished(); }, 20000));
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(file.readAll()).contains(u"Только {текст}"_s));

        // A cancelled dialog saves nothing and says nothing.
        SavePage();
        // The one queued answer was used up by the first save, so this dialog finds none and
        // counts as cancelled.
        QCOMPARE(env->dialogs().messages().size(), 0);

        // A folder that cannot be made (a file stands in its place): the user is told, with the
        // file's name.
        env->writeFile(u"файл"_s, "x");
        env->dialogs().saveAnswers.enqueue(env->file(u"файл/страница.html"_s));
        SavePage();
        QVERIFY(QTest::qWaitFor([&] { return !env->dialogs().messages().isEmpty(); }, 20000));
        QVERIFY2(env->dialogs().last().text.startsWith(u"Не удалось сохранить страницу"_s),
                 qPrintable(env->dialogs().last().text));
        QVERIFY2(env->dialogs().last().text.contains(u"страница.html"_s),
                 qPrintable(env->dialogs().last().text));
        // Empties the record, so that the count below covers the refusal alone and not the failed
        // save before it.
        env->dialogs().shown.clear();

        // No page: the refusal is said.
        QVERIFY(main()->loadPage(u"about:blank"_s));
        SavePage();
        QCOMPARE(env->dialogs().messages().size(), 1);
        QCOMPARE(env->dialogs().last().title, u"Velmora"_s);
    }

    void textSizeMenuSetsTheSizeItsCaptionNames() {
        QVERIFY(main()->loadPage(server.url(u"/noimages.html"_s)));
        auto* panel = registry().get<AddToolbar>();
        const QList<QAction*> items = panel->textSizeMenu()->mnuSize();
        QCOMPARE(items.size(), 4);
        // The zoom factor is read from the engine's page, so the test covers the whole way from
        // the menu item to what is displayed.
        QWebEnginePage* page = main()->webView()->engineView()->page();

        items[0]->trigger(); // "Очень маленький": the smallest size
        // Item 0 stands for size 0, a factor of 0.7; size 2 gives 1.0 and size 4 gives 1.45.
        // QCOMPARE compares doubles with a small tolerance, so these fractions need no exact
        // binary match.
        QCOMPARE(page->zoomFactor(), 0.7);
        items[2]->trigger(); // "Средний": the normal size, checked alone
        QCOMPARE(items[2]->text(), u"Средний"_s);
        QCOMPARE(page->zoomFactor(), 1.0);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(items[i]->isChecked(), i == 2);

        // The main window's "Очень большой" (4) has no item here: no check mark is left.
        SetTextSize(LargestTextSize);
        QCOMPARE(page->zoomFactor(), 1.45);
        // The item for size 2 was checked just before, so this also proves that an old mark is
        // removed when the new size has no item.
        for (QAction* item : items)
            QVERIFY(!item->isChecked());
    }
};

VELMORA_WEBENGINE_TEST_MAIN(PageToolsOnWebEngineTest)
#include "tst_PageToolsOnWebEngine.moc"
