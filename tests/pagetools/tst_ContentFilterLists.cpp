/*
 * Runs the content filter service in a throwaway home folder, with scripted list servers on
 * loopback, and checks which addresses the engine built from its lists blocks. Before each test
 * two list files are written where Debian's package would put them and the settings are emptied.
 * Tests of a restart destroy one service and start another over the same folders and settings, so
 * whatever the second one knows has come through them. Fetching and building end later than the
 * calls that begin them, so a test waits for both before it looks at the lists or the engine.
 */
#include "contentfilter/ContentFilterService.h"
#include "contentfilter/FilterListText.h"
#include "support/ScriptedHttpServer.h"
#include "support/Wait.h"
#include "support/Warnings.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

using namespace velmora::contentfilter;
using velmora::test::ScriptedHttpServer;
using velmora::test::waitUntil;

namespace {

// Holds exactly one address filter and one hiding rule, the two counts the first test compares; a
// rule added here changes both that test and what is blocked everywhere.
const QByteArray EasyListCopy = "[Adblock Plus 2.0]\n! Title: EasyList\n! Expires: 6 days\n"
                                "/ads/banners/\n##.ad--728x90\n";
// The only text that blocks /pixel.gif?, so that address getting through shows that this list has
// left the engine.
const QByteArray EasyPrivacyCopy = "[Adblock Plus 2.0]\n! Title: EasyPrivacy\n/pixel.gif?\n";
// Its filter /reklama/ stands in neither Debian copy, so a blocked /reklama/ address proves the
// subscription is in the engine. The 12 hours come back as expiryHours.
const QByteArray Subscribed = "[Adblock Plus 2.0]\n! Title: RU AdList\n! Expires: 12 hours\n"
                              "/reklama/\n";

// Asks the engine directly about an image on a page of news.example. No engine counts as not
// blocking, so a negative check means something only beside a positive one on the same service.
bool blocks(const ContentFilterService& service, const std::string& url) {
    const auto engine = service.state()->engine();
    return engine && engine->match({url, "http://news.example/", RequestType::Image}).block;
}

// A server that answers a list's head and first bytes, then says nothing more.
class StallingServer final : public QTcpServer {
public:
    // Promises 100000 bytes and sends 24, leaving the connection open: the client sees neither an
    // end nor an error, and only its own time limit or a stop ends the fetch.
    StallingServer() {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting sockets, so all of them are
            // taken.
            while (QTcpSocket* socket = nextPendingConnection()) {
                held_.append(socket);
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    socket->write("HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n"
                                  "[Adblock Plus 2.0]\n/ads/");
                });
            }
        });
    }

private:
    // The sockets are children of the server, which deletes them; an entry turns null if its
    // socket goes earlier.
    QList<QPointer<QTcpSocket>> held_;
};

} // namespace

// The lists of the content filter: Debian's copies on a first start, subscriptions fetched
// from a server on loopback, the compiled cache and what happens when any of them is bad.
class ContentFilterListsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> home;
    // Stands in for the program's settings store. It belongs to the test object, so it outlives a
    // service and carries values over a restart within one test; init() empties it.
    QHash<QString, QString> settings;

    // Works only once init() has made the home folder.
    QString path(const QString& name) const { return home->filePath(name); }

    // Builds a service without starting it. The two setting callbacks hold this test object, so a
    // service must not outlive it.
    std::unique_ptr<ContentFilterService> makeService(qint64 maxListBytes = 32 * 1024 * 1024) {
        ContentFilterService::Setup setup;
        setup.dataFolder = path(QStringLiteral("data"));
        setup.cacheFolder = path(QStringLiteral("cache"));
        // The first folder is not created by any test, so the lists are found only if the search
        // goes on to the second.
        setup.systemFolders = {path(QStringLiteral("nothing")), path(QStringLiteral("debian"))};
        // aBadCacheIsRebuilt looks for this very text in the cache file; change both together.
        setup.version = QStringLiteral("1.0.0-test");
        setup.readSetting = [this](const QString& key, const QString& defaultValue) {
            return settings.value(key, defaultValue);
        };
        setup.writeSetting = [this](const QString& key, const QString& value) {
            settings.insert(key, value);
        };
        // Short, so that the test of the stalling server runs out of patience in under half a
        // second instead of holding up the run.
        setup.stallTimeoutMs = 400;
        setup.maxListBytes = maxListBytes;
        return std::make_unique<ContentFilterService>(std::move(setup));
    }

    // Starts the service and waits for its first engine.
    std::unique_ptr<ContentFilterService> started(qint64 maxListBytes = 32 * 1024 * 1024) {
        // The spy is connected before start(), so an engine announced during that call is counted
        // too.
        auto service = makeService(maxListBytes);
        QSignalSpy built(service.get(), &ContentFilterService::engineChanged);
        service->start();
        // QVERIFY returns without a value and cannot be used in a function that returns one, so a
        // missing engine is reported as a warning.
        if (!waitUntil([&] { return !built.isEmpty(); }))
            qWarning("no engine was built");
        return service;
    }

    // Both conditions are needed: after a fetch has ended the engine may still be building, and
    // until then it decides by the old lists. With neither running the condition holds already, so
    // call this after the step that starts the work.
    static bool waitForUpdate(ContentFilterService& service) {
        return waitUntil([&] { return !service.updating() && !service.building(); });
    }

    // Gives null for an unknown address. Tests look the list up again after each update instead of
    // keeping the pointer across it.
    static const FilterList* listAt(const ContentFilterService& service, const QString& address) {
        for (const FilterList& list : service.lists())
            if (list.address == address)
                return &list;
        return nullptr;
    }

private Q_SLOTS:
    // Runs before each test and each data row, so no row sees the cache, lists or settings of
    // another.
    void init() {
        velmora::test::failOnUnexpectedWarnings();
        // Replacing the old folder object deletes that folder with everything in it.
        home = std::make_unique<QTemporaryDir>();
        settings.clear();
        QDir().mkpath(path(QStringLiteral("debian/easylist")));
        for (const auto& [name, text] :
             {std::pair{"debian/easylist/easylist.txt", EasyListCopy},
              std::pair{"debian/easylist/easyprivacy.txt", EasyPrivacyCopy}}) {
            // Closed at the end of each pass, so the text is on disk before a service reads it.
            QFile file(path(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
        }
    }

    void aFirstStartBlocksWithDebiansCopiesAndTheNextReadsTheCache() {
        {
            // The inner block ends this service before the next one starts on the same folders.
            auto service = started();
            QCOMPARE(service->lists().size(), 2);
            QCOMPARE(service->lists()[0].name, QStringLiteral("EasyList"));
            QCOMPARE(service->lists()[0].stats.networkFilters, 1u);
            QCOMPARE(service->lists()[0].stats.hidingRules, 1u);
            // The home folder is new, so this engine can only have been built from the list texts.
            QVERIFY(!service->lastFromCache());
            QVERIFY(blocks(*service, "http://news.example/ads/banners/top.png"));
            QVERIFY(blocks(*service, "http://tracker.example/pixel.gif?uid=1"));
            QVERIFY(!blocks(*service, "http://news.example/story.png"));
            QVERIFY(service->state()->enabled());
        }
        auto again = started();
        QVERIFY(again->lastFromCache());
        QVERIFY(again->buildNotes().isEmpty());
        QVERIFY(blocks(*again, "http://news.example/ads/banners/top.png"));
        // A list the user removed stays removed at the next start.
        again->removeList(QStringLiteral("debian-easyprivacy"));
        // The removal reaches the engine only with a rebuild.
        QVERIFY(waitForUpdate(*again));
        QVERIFY(!blocks(*again, "http://tracker.example/pixel.gif?uid=1"));
        again.reset();
        auto third = started();
        // The file of the removed list still lies in the system folder, so a count of 1 shows that
        // the removal itself is remembered.
        QCOMPARE(third->lists().size(), 1);
    }

    // A list file that cannot be read is kept aside, and the start goes on with Debian's copies.
    void aBrokenListFileIsKeptAside() {
        // No service has run yet, so the data folder has to be made here.
        QDir().mkpath(path(QStringLiteral("data")));
        // Valid JSON up to the point where it breaks off inside a string, as after an interrupted
        // write.
        const QByteArray broken = "{\"lists\": [{\"id\": \"mine\", \"address\": \"http://x";
        {
            QFile file(path(QStringLiteral("data/lists.json")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(broken);
        }
        auto service = started();
        QCOMPARE(service->lists().size(), 2);
        const QStringList aside =
            QDir(path(QStringLiteral("data"))).entryList({QStringLiteral("lists.json.bad-*")});
        // Exactly one copy, and below its bytes must be the broken ones unchanged, so that the
        // user's lists can still be rescued by hand.
        QCOMPARE(aside.size(), 1);
        QFile kept(path(QStringLiteral("data/")) + aside[0]);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), broken);
        QCOMPARE(service->buildNotes().size(), 1);
        QVERIFY2(service->buildNotes()[0].contains(aside[0]), qPrintable(service->buildNotes()[0]));
    }

    // Debian's copies installed after a first start are taken at the next.
    void debiansCopiesComeWhenTheirPackageComes() {
        // With the folder renamed the first start finds no list at all, and must still announce an
        // engine or started() would warn.
        QVERIFY(QDir().rename(path(QStringLiteral("debian")), path(QStringLiteral("later"))));
        {
            auto service = started();
            QCOMPARE(service->lists().size(), 0);
            QString error;
            // Whatever the fetches give, both subscriptions stay listed: the count of 4 below is
            // these two and Debian's two.
            QVERIFY(service->addList(QStringLiteral("http://127.0.0.1:9/a.txt"), &error));
            QVERIFY(service->addList(QStringLiteral("http://127.0.0.1:9/b.txt"), &error));
            QVERIFY(waitForUpdate(*service));
        }
        QVERIFY(QDir().rename(path(QStringLiteral("later")), path(QStringLiteral("debian"))));
        auto service = started();
        QCOMPARE(service->lists().size(), 4);
        QVERIFY(blocks(*service, "http://news.example/ads/banners/top.png"));
    }

    // A cache cut in half, one of another version, or one that is not ours is rebuilt from
    // the lists, and the engine decides as before.
    void aBadCacheIsRebuilt_data() {
        // The value is only a keyword, which the test turns into a change of the cache file.
        QTest::addColumn<QByteArray>("damage");
        QTest::newRow("cut in half") << QByteArray("cut");
        QTest::newRow("another version") << QByteArray("version");
        QTest::newRow("garbage") << QByteArray("garbage");
    }
    void aBadCacheIsRebuilt() {
        QFETCH(QByteArray, damage);
        // The returned service is destroyed at the end of this statement, so the cache is complete
        // and no longer in use when it is read.
        started();
        const QString cache = path(QStringLiteral("cache/contentfilter.cache"));
        QFile file(cache);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray whole = file.readAll();
        file.close();
        if (damage == "version") {
            // The same lists under another version: their cache must not be taken.
            QVERIFY(file.open(QIODevice::WriteOnly));
            QByteArray changed = whole;
            // Both texts are 10 bytes long, so nothing else in the file moves and the version is
            // the only difference.
            changed.replace("1.0.0-test", "0.9.0-old!");
            file.write(changed);
        } else {
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Garbage has no branch of its own: whatever is not "cut" gets 4096 equal bytes.
            file.write(damage == "cut" ? whole.left(whole.size() / 2) : QByteArray(4096, '\xA5'));
        }
        // Closing writes the buffered bytes out before the next service reads the file.
        file.close();
        auto service = started();
        QVERIFY(!service->lastFromCache());
        QVERIFY(!service->buildNotes().isEmpty());
        QVERIFY(blocks(*service, "http://news.example/ads/banners/top.png"));
        // Written again, whole.
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Byte for byte the first cache, so its content may depend only on the lists and the
        // version, not on the time or on a changing order.
        QCOMPARE(file.readAll(), whole);
    }

    // A subscription: fetched, stored, then asked again with its ETag and Last-Modified and
    // kept on 304; a bad answer later keeps the good copy and says why.
    void aSubscriptionIsFetchedKeptOn304AndNeverReplacedByABadAnswer() {
        // The server's answer function holds this by reference, so assigning to it changes the
        // next answer while the server keeps running.
        QByteArray next = "good";
        ScriptedHttpServer server([&next](const QByteArray&) {
            if (next == "good")
                return ScriptedHttpServer::answer(
                    "200 OK", Subscribed,
                    "ETag: \"v1\"\r\nLast-Modified: Fri, 01 Jan 2027 10:00:00 GMT\r\n");
            if (next == "304")
                return ScriptedHttpServer::answer("304 Not Modified", {});
            // A sign-in page with status 200: it has to be refused by its body, since the status
            // says all is well.
            return ScriptedHttpServer::answer("200 OK",
                                              "<!DOCTYPE html><html><body>Войдите</body></html>");
        });
        QVERIFY(server.start());
        const QString address = server.url(QStringLiteral("/advblock.txt"));
        // Declared after the server, so the service is destroyed first and does not lose its
        // server while alive.
        auto service = started();
        QString error;
        QVERIFY(service->addList(address, &error));
        // The same address a second time is refused within the call, with the reason in error.
        QVERIFY(!service->addList(address, &error));
        QVERIFY(error.contains(QStringLiteral("уже есть")));
        QVERIFY(waitForUpdate(*service));
        const FilterList* list = listAt(*service, address);
        QVERIFY(list);
        QCOMPARE(list->error, QString());
        QCOMPARE(list->expiryHours, 12);
        QCOMPARE(list->stats.networkFilters, 1u);
        QVERIFY(blocks(*service, "http://news.example/reklama/1.png"));

        next = "304";
        // Connected after the first fetch, so it counts only signals of the updates that follow.
        QSignalSpy progress(service.get(), &ContentFilterService::updateProgress);
        // Asks the server at once, although the list is good for 12 hours.
        service->updateNow();
        QVERIFY(waitForUpdate(*service));
        QVERIFY(!progress.isEmpty());
        QVERIFY(server.requests.last().contains("If-None-Match: \"v1\""));
        QVERIFY(
            server.requests.last().contains("If-Modified-Since: Fri, 01 Jan 2027 10:00:00 GMT"));
        // The 304 answer had no body, so the filter still blocking means the stored copy was used.
        list = listAt(*service, address);
        QCOMPARE(list->error, QString());
        QVERIFY(blocks(*service, "http://news.example/reklama/1.png"));

        next = "html";
        service->updateNow();
        QVERIFY(waitForUpdate(*service));
        list = listAt(*service, address);
        QVERIFY2(list->error.contains(QStringLiteral("HTML")), qPrintable(list->error));
        QVERIFY(list->error.contains(QStringLiteral("оставлена прежняя копия")));
        QVERIFY(blocks(*service, "http://news.example/reklama/1.png"));
        // And the next start has the good copy still.
        service.reset();
        // The server would still answer with HTML, so the good copy can only come from disk.
        auto later = started();
        QVERIFY(blocks(*later, "http://news.example/reklama/1.png"));
    }

    // What a subscription's server may answer instead of a list: each refused in words, and
    // nothing stored.
    void aBadAnswerIsRefusedInWords_data() {
        // The answer is the whole response; the other column is a piece of text the list's error
        // must contain.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("said");
        QTest::newRow("html page")
            << ScriptedHttpServer::answer("200 OK",
                                          "\n  <html><head><title>404</title></head></html>")
            << QStringLiteral("HTML");
        // The length 6 is given because the bytes include zeros, at which a plain literal would
        // end.
        QTest::newRow("binary") << ScriptedHttpServer::answer(
                                       "200 OK", QByteArray("\x1f\x8b\x08\x00\x00\x00", 6) +
                                                     QByteArray(64, '\0'))
                                << QStringLiteral("двоичный");
        QTest::newRow("no rules") << ScriptedHttpServer::answer("200 OK",
                                                                "[Adblock Plus 2.0]\n! only\n")
                                  << QStringLiteral("ни одного фильтра");
        QTest::newRow("empty") << ScriptedHttpServer::answer("200 OK", "")
                               << QStringLiteral("пуст");
        QTest::newRow("not found")
            << ScriptedHttpServer::answer("404 Not Found", "nothing") << QStringLiteral("404");
        // The first line is a valid filter, so only the size can be the reason: 300005 bytes
        // against the limit of 131072 set in the test.
        QTest::newRow("endless") << ScriptedHttpServer::answer("200 OK",
                                                               "||a^\n" + QByteArray(300000, 'x'))
                                 << QStringLiteral("больше");
    }
    void aBadAnswerIsRefusedInWords() {
        QFETCH(QByteArray, answer);
        QFETCH(QString, said);
        ScriptedHttpServer server([&answer](const QByteArray&) { return answer; });
        QVERIFY(server.start());
        // 131072 bytes at most; the other rows stay far below, so each is refused for its own
        // reason.
        auto service = started(128 * 1024);
        QString error;
        const QString address = server.url(QStringLiteral("/list.txt"));
        QVERIFY(service->addList(address, &error));
        QVERIFY(waitForUpdate(*service));
        const FilterList* list = listAt(*service, address);
        QVERIFY2(list->error.contains(said), qPrintable(list->error));
        QCOMPARE(list->stats.networkFilters, 0u);
        // A stored list is named after its id, and a refused answer must not leave such a file.
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("data/%1.txt").arg(list->id))));
        // The lists in use before are still in use.
        QVERIFY(blocks(*service, "http://news.example/ads/banners/top.png"));
    }

    void aServerThatStallsIsGivenUp() {
        StallingServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        auto service = started();
        QString error;
        const QString address =
            QStringLiteral("http://127.0.0.1:%1/easylist.txt").arg(server.serverPort());
        QVERIFY(service->addList(address, &error));
        // Checked without a wait: the fetch counts as running as soon as addList() returns, and
        // below stopUpdate() ends it just as directly.
        QVERIFY(service->updating());
        // Stopped by the user, then left to run out.
        service->stopUpdate();
        QVERIFY(!service->updating());
        QVERIFY(listAt(*service, address)->error.contains(QStringLiteral("остановлено")));
        service->updateNow();
        QVERIFY(service->updating());
        // Nobody stops this one; the 400 ms limit ends it, and the error about the stop gives way
        // to one about the silent server.
        QVERIFY(waitForUpdate(*service));
        QVERIFY2(listAt(*service, address)->error.contains(QStringLiteral("не присылал")),
                 qPrintable(listAt(*service, address)->error));
    }

    // A word without a scheme and two schemes that are not accepted: each is refused within the
    // call, and the lists stay the two from Debian.
    void anAddressMustBeOne() {
        auto service = started();
        QString error;
        for (const QString& bad : {QStringLiteral("easylist"), QStringLiteral("file:///etc/passwd"),
                                   QStringLiteral("ftp://example.org/list.txt")}) {
            QVERIFY(!service->addList(bad, &error));
            QVERIFY(error.contains(QStringLiteral("не адрес списка")));
        }
        QCOMPARE(service->lists().size(), 2);
    }

    // Own rules, allowed sites and the main switch must all outlive a restart.
    void myRulesAndSitesAreKept() {
        {
            auto service = started();
            QString error;
            QVERIFY(service->setUserRules(QStringLiteral("/moi-reklama/\n"), &error));
            QVERIFY(waitForUpdate(*service));
            QVERIFY(blocks(*service, "http://news.example/moi-reklama/1.png"));
            service->setSiteAllowed(QStringLiteral("www.news.example"), true);
            service->setEnabled(false);
        }
        auto service = started();
        QCOMPARE(service->userRules(), QStringLiteral("/moi-reklama/\n"));
        // Blocked although the filter is off and the site allowed: blocks() asks the engine alone,
        // which knows neither switch.
        QVERIFY(blocks(*service, "http://news.example/moi-reklama/1.png"));
        QVERIFY(!service->enabled());
        QVERIFY(service->state()->siteAllowed("news.example"));
        QVERIFY(service->state()->siteAllowed("m.news.example"));
        // An allowed site covers its subdomains, but not a host whose name merely ends in the same
        // letters.
        QVERIFY(!service->state()->siteAllowed("othernews.example"));
        service->setSiteAllowed(QStringLiteral("news.example"), false);
        QVERIFY(!service->state()->siteAllowed("news.example"));
        QCOMPARE(settings.value(QStringLiteral("AllowedSites")), QString());
    }

    void headerRules() {
        // 4 days are 4 * 24 = 96 hours; the words in brackets are ignored.
        QCOMPARE(listExpiryHours("[Adblock Plus 2.0]\n! Expires: 4 days (update frequency)\n"), 96);
        QCOMPARE(listExpiryHours("! Title: x\n! Expires: 12 hours\n||a^\n"), 12);
        // A header counts only above the first filter, so this one is passed over and the default
        // holds.
        QCOMPARE(listExpiryHours("||a^\n! Expires: 1 hours\n"), DefaultExpiryHours);
        // Capped at 30 days, which is 720 hours.
        QCOMPARE(listExpiryHours("! Expires: 9999 days\n"), 30 * 24);
        // The three bytes in front are the UTF-8 byte order mark, which must not hide the header.
        QCOMPARE(listTitle("\xEF\xBB\xBF[Adblock Plus 2.0]\n! Title: RU AdList\n"),
                 QStringLiteral("RU AdList"));
    }
};

// Sockets and timers need an event loop but no windows, so this runs without a display.
QTEST_GUILESS_MAIN(ContentFilterListsTest)
#include "tst_ContentFilterLists.moc"
