/*
 * Runs one engine, built with a temporary home and two spelling languages, through its private
 * views and its page menu. The private test lets a page store a random token, reads it back
 * through a script, deletes the views and then searches every readable file under the home for the
 * token. The spelling test types a misspelt word, reopens the menu until suggestions appear, picks
 * one and reads the corrected text back. Both depend on initTestCase redirecting the data and
 * cache folders before the engine is built.
 */
#include "support/LoopbackHttpServer.h"
#include "support/ScriptedDialogs.h"
#include "support/Wait.h"
#include "support/Warnings.h"
#include "support/WebEngineTestMain.h"
#include "webengine/QtWebEngine.h"
#include "webengine/QtWebView.h"

#include <QDirIterator>
#include <QFile>
#include <QInputMethodEvent>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QUuid>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

using namespace velmora;
using velmora::test::LoopbackHttpServer;
using velmora::test::ScriptedDialogs;
using velmora::test::waitUntil;

// The engine's private views, which leave nothing on disk, and its spelling check, with the
// dictionaries the build converted.
class PrivateAndSpellingTest : public QObject {
    Q_OBJECT

    LoopbackHttpServer server;
    QTemporaryDir home;
    // Released in cleanupTestCase, before the temporary home is removed together with this object.
    std::unique_ptr<QtWebEngine> engine;

    // Every file under the test's home (the persistent profile's storage and cache included)
    // that holds the bytes.
    QStringList filesHolding(const QByteArray& bytes) const {
        QStringList found;
        QDirIterator files(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(bytes))
                found << file.fileName();
        }
        return found;
    }

    // Turns the callback of RunScript into a return value by running events until the answer
    // arrives. No answer gives an empty string, which a caller can't tell from a script that
    // returned one.
    static QString script(WebView* view, const QString& code) {
        QString result;
        bool done = false;
        view->RunScript(code, 5000, [&](std::optional<QVariant> answer) {
            result = answer ? answer->toString() : QString();
            done = true;
        });
        waitUntil([&] { return done; });
        return result;
    }

private Q_SLOTS:
    void initTestCase() {
        test::failOnUnexpectedWarnings();
        QVERIFY(server.start());
        // Qt takes its standard data and cache paths from these variables, so they are set before
        // the engine exists. Set later, the profile could land in the user's own folders and
        // filesHolding would search the wrong place.
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("cache"))));
        const QString dictionaries = qEnvironmentVariable("VELMORA_DICTIONARIES");
        engine = std::make_unique<QtWebEngine>(
            WebEngineSetup{std::make_shared<ScriptedDialogs>(),
                           server.url(QStringLiteral("/home")),
                           nullptr,
                           dictionaries,
                           {QStringLiteral("ru-RU"), QStringLiteral("en-US")}});
    }

    void cleanupTestCase() { engine.reset(); }

    void privatePagesLeaveNothingAndTheirProfileGoesWithThem() {
        // A fresh random token means that a match in a file can only come from this run's page.
        // Without braces it is just hex digits and hyphens, so it fits unescaped into the cookie
        // and the script strings.
        const QByteArray token = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
        // The page writes to three stores: a cookie, local storage and a database name. The
        // max-age gives the cookie a lifetime; without it, it would be a session cookie, which a
        // persistent profile need not write to disk either.
        server.page(QStringLiteral("/secret"),
                    "<title>secret</title><script>document.cookie = 'token=" + token +
                        "; max-age=99999'; localStorage.setItem('token', '" + token +
                        "'); indexedDB.open('db-" + token + "');</script>secret");
        QWidget window;
        window.resize(640, 480);
        window.show();
        // Guarded pointers, since the views are deleted by hand below while their parent windows
        // still exist.
        QPointer<WebView> first = engine->createPrivateView(&window);
        const QPointer<QWebEngineProfile> profile = engine->privateProfile();
        QVERIFY(profile && profile->isOffTheRecord());
        QWidget other;
        QPointer<WebView> second = engine->createPrivateView(&other);
        QCOMPARE(engine->privateProfile(), profile.data()); // shared by the private views
        first->Navigate(server.url(QStringLiteral("/secret")));
        QVERIFY(waitUntil([&] { return first->LocationName() == QStringLiteral("secret"); }));
        // Proves that the page really stored the token. Otherwise the search of the files could
        // come back empty just because the script never ran.
        QCOMPARE(script(first, QStringLiteral("localStorage.getItem('token')")),
                 QString::fromLatin1(token));
        delete first.data();
        QVERIFY(profile); // the other private view still uses it
        delete second.data();
        // The profile may go a little after its last view, so its end is waited for.
        QVERIFY(waitUntil([&] { return profile.isNull(); }));
        QVERIFY(engine->privateProfile() == nullptr);
        // The persistent profile's files (cookies, local storage, cache) never saw it.
        const QStringList holding = filesHolding(token);
        QVERIFY2(holding.isEmpty(), qPrintable(holding.join(u' ')));
    }

    void misspeltRussianWordGetsSuggestionsFromThePageMenu() {
        QCOMPARE(engine->spellCheckLanguages(),
                 QStringList({QStringLiteral("ru-RU"), QStringLiteral("en-US")}));
        server.page(QStringLiteral("/write"),
                    "<title>письмо</title><body style='margin:0'><textarea id=t spellcheck=true "
                    "style='position:absolute;left:0;top:0;width:500px;height:120px;"
                    "font-size:32px'></textarea></body>");
        QWidget window;
        window.resize(640, 480);
        auto* view = static_cast<QtWebView*>(engine->createView(&window));
        view->resize(640, 480);
        window.show();
        view->Navigate(server.url(QStringLiteral("/write")));
        QVERIFY(waitUntil([&] { return view->LocationName() == QStringLiteral("письмо"); }));
        // The view hands its focus to an inner widget, and that widget takes the keyboard, input
        // method and mouse events; the test sends them there directly.
        QWidget* surface = view->engineView()->focusProxy();
        QVERIFY(surface);
        // focus() returns undefined, so the trailing 1 gives the script a definite value to answer
        // with.
        script(view, QStringLiteral("document.getElementById('t').focus(); 1"));
        // Typed as an input method commits it, the way Cyrillic reaches a page.
        QInputMethodEvent typed;
        // The space ends the word, as a word still being typed may not be marked yet. It also
        // shows later that the correction leaves the text around the word alone.
        typed.setCommitString(QStringLiteral("превет "));
        QApplication::sendEvent(surface, &typed);
        QVERIFY(waitUntil([&] {
            return script(view, QStringLiteral("document.getElementById('t').value")) ==
                   QStringLiteral("превет ");
        }));
        // The checker marks the word a moment after it is typed: the menu is opened until
        // it offers the engine's suggestions.
        QStringList items;
        QPointer<QMenu> menu;
        // The page menu opened afresh at the spot: the one shown, the last one closed first.
        const auto menuAt = [&](QPoint at) {
            // The guarded pointer turns null if a closed menu has been deleted, so this is skipped
            // when there is nothing to close.
            if (menu)
                menu->close();
            QTest::mouseClick(surface, Qt::RightButton, {}, at);
            // Cleared before the wait, so a failed attempt leaves no entries or menu from the
            // previous one behind.
            items.clear();
            menu = nullptr;
            // A menu that does not show within this wait makes the attempt fail, and the outer
            // wait tries again.
            if (!waitUntil(
                    [&] {
                        for (QMenu* shown : view->findChildren<QMenu*>(QStringLiteral("PageMenu")))
                            if (shown->isVisible())
                                menu = shown;
                        return !menu.isNull();
                    },
                    1000))
                return false;
            for (QAction* item : menu->actions())
                items << item->text();
            return true;
        };
        // The order of the conditions matters: menu is set only when menuAt succeeds, and first()
        // needs a list that is not empty. The point (40, 25) lies in the first word, since the
        // text area starts at 0,0 with 32px letters.
        const auto offersSuggestions = [&] {
            return menuAt(QPoint(40, 25)) && !menu->actions().isEmpty() &&
                   menu->actions().first()->objectName() == QStringLiteral("SpellingSuggestion");
        };
        QVERIFY2(waitUntil(offersSuggestions), qPrintable(items.join(u'|')));
        // The suggestions come first, then "Добавить в словарь".
        QList<QAction*> actions = menu->actions();
        QCOMPARE(actions.first()->objectName(), QStringLiteral("SpellingSuggestion"));
        QVERIFY2(items.contains(QStringLiteral("привет")), qPrintable(items.join(u'|')));
        QVERIFY(items.contains(QStringLiteral("Добавить в словарь")));
        for (QAction* item : actions)
            if (item->text() == QStringLiteral("привет"))
                item->trigger();
        // Only the marked word is replaced: "превет " becomes "привет ", with its space kept.
        QVERIFY(waitUntil([&] {
            return script(view, QStringLiteral("document.getElementById('t').value")) ==
                   QStringLiteral("привет ");
        }));
        if (menu)
            menu->close();
        // Deleting the view also takes it out of the window's children, so the window does not
        // delete it again.
        delete view;
    }
};

VELMORA_WEBENGINE_TEST_MAIN(PrivateAndSpellingTest)
#include "tst_PrivateAndSpelling.moc"
