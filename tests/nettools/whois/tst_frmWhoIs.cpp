/*
 * Drives the whois window through its real controls against servers run by the test itself, so
 * pauses, silences and resets are chosen here. Before each test function and data row, init()
 * builds an environment and opens a window. A test then scripts a LoopbackWhoisServer, puts its
 * address in the server box and its port in the shared services() settings, clicks, and compares
 * the answer box after queryFinished. Expected text is often worked out from the very bytes the
 * server sends, by shown() and cutAnswer(). SilentPort provides a connection that hangs, and
 * Heartbeat shows whether the event loop still turns during an answer.
 */
#include "app/Config.h"
#include "app/MainWindow.h"
#include "app/Services.h"
#include "app/WindowRegistry.h"
#include "nettools/NettoolsWindows.h"
#include "nettools/whois/frmWhoIs.h"
#include "support/FakeBrowserWindow.h"
#include "support/LoopbackWhoisServer.h"
#include "support/TestEnvironment.h"
#include "support/Warnings.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QTextDocument>
#include <QtTest>
#include <array>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace velmora;
using test::LoopbackWhoisServer;

namespace {

// What the box shows of an answer: its text with one line end per line.
QString shown(const QByteArray& answer) {
    // The bytes must be UTF-8 here: anything else would turn into replacement characters, so an
    // expectation in another encoding is decoded and encoded again before it is passed in.
    QString text = QString::fromUtf8(answer);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

// A socket of this process; closed when it goes.
struct Fd {
    int fd = -1;
    explicit Fd(int value)
        : fd(value) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
};

// A listening port that never answers a connection: its queue is full, so the kernel drops
// the next SYN and a connect waits.
class SilentPort {
public:
    // If bind, listen or getsockname fails, the constructor returns early and port() stays 0,
    // which the tests check before they use it.
    SilentPort()
        : listener_(::socket(AF_INET, SOCK_STREAM, 0)) {
        // The zeroed port asks the kernel to pick a free one. getsockname then writes the choice
        // into the same structure, so the filler connections below can use it as their target.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        auto* generic = reinterpret_cast<sockaddr*>(&address);
        if (::bind(listener_.fd, generic, size) != 0 || ::listen(listener_.fd, 0) != 0 ||
            ::getsockname(listener_.fd, generic, &size) != 0)
            return;
        port_ = ntohs(address.sin_port);
        // Two connections fill a queue of length 0 (the kernel admits one more than asked).
        for (int i = 0; i < 2; ++i) {
            // Non-blocking, so that connect returns at once even when the queue has no room; its
            // result is not needed. The descriptors stay in the vector because closing them would
            // undo the full queue.
            auto& filler = fillers_.emplace_back(
                std::make_unique<Fd>(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0)));
            ::connect(filler->fd, generic, size);
        }
        // Gives the filler handshakes time to finish before a test connects.
        QTest::qWait(50);
    }
    quint16 port() const { return port_; }

private:
    Fd listener_;
    std::vector<std::unique_ptr<Fd>> fillers_;
    quint16 port_ = 0;
};

// Counts the ticks of a short timer that come while the window is receiving an answer (busy,
// with some of it shown): a window frozen by an answer gets none until the answer has ended.
class Heartbeat {
public:
    // The window and the box are held as plain pointers, so both must outlive this object. The
    // tests keep it as a local variable, which goes before cleanup() runs.
    Heartbeat(const frmWhoIs* window, const QPlainTextEdit* box) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this, window, box] {
            // An empty QTextDocument already counts one character, its closing paragraph mark, so
            // more than 1 means that some text is there.
            if (window->busy() && box->document()->characterCount() > 1)
                ++duringAnswer;
        });
        timer_.start();
    }
    int duringAnswer = 0;

private:
    QTimer timer_;
};

// The answer the box shows of `bytes` cut at the cap, and the line that says so.
QString cutAnswer(const QByteArray& bytes) {
    // The cap counts bytes as sent, carriage returns included, so the cut has to come before
    // shown() shortens the line ends.
    return shown(bytes.left(whois::MaxAnswerBytes)) + u'\n' + whois::truncatedLine();
}

} // namespace

class WhoisWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::TestEnvironment> env_;
    // Turns null by itself when the window is deleted, which is how the closing tests see that it
    // has really gone and was not just hidden.
    QPointer<frmWhoIs> window_;

    // Finds a control by object name and type. Without a match the result is null, and the helpers
    // below use it unchecked, so names here must follow those of the window.
    template <class T> T* child(const char* name) {
        return window_->findChild<T*>(QLatin1String(name));
    }
    QString answerBox() { return child<QPlainTextEdit>("TxtWhois")->toPlainText(); }
    void setServer(const QString& text) { child<QComboBox>("Cmbnic")->setEditText(text); }
    void setQuery(const QString& text) { child<QLineEdit>("TxtMachine")->setText(text); }
    // Stored in the shared services, not in the window, so it has to be set before the click that
    // starts the query.
    static void setPort(quint16 port) { services().whois.port = port; }
    // Asks and waits for the query's end.
    bool ask(int timeoutMs = 5000) {
        // The spy must exist before the click, since a query may end inside it. The count is
        // looked at first because wait() reports only a signal that arrives after it was called.
        QSignalSpy finished(window_.data(), &frmWhoIs::queryFinished);
        child<QPushButton>("CmdWhoIs")->click();
        return finished.count() > 0 || finished.wait(timeoutMs);
    }
    // A failed QVERIFY in here returns from this helper alone; the calling test goes on to its own
    // comparisons.
    void askServer(const LoopbackWhoisServer& server) {
        setServer(QStringLiteral("127.0.0.1"));
        setPort(server.port());
        QVERIFY(ask());
    }
    // Listens on a free port just to learn its number. The probe is closed on return, so a
    // connection to that port is refused. 0 means that no port could be had.
    static quint16 closedPort() {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost))
            return 0;
        return probe.serverPort();
    }

private Q_SLOTS:
    // QtTest calls this before each test function and each data row, so settings such as timeouts
    // or replaced server lists are made on a window of their own. The main window is registered
    // before the whois window is shown, as several tests expect closing or quitting to bring it
    // back.
    void init() {
        velmora::test::failOnUnexpectedWarnings();
        env_ = std::make_unique<test::TestEnvironment>();
        test::FakeBrowserWindow::registerAsMainWindow();
        registerNettoolsWindows(registry());
        window_ = registry().show<frmWhoIs>();
        QVERIFY(window_);
    }

    void cleanup() { env_.reset(); }

    void opensWithItsControls() {
        QCOMPARE(window_->objectName(), QStringLiteral("frmWhoIs"));
        QCOMPARE(window_->windowTitle(), QStringLiteral("WhoIs Сервер"));
        QCOMPARE(child<QLabel>("Label1")->text(), QStringLiteral("адрес:"));
        QCOMPARE(child<QPushButton>("CmdWhoIs")->text(), QStringLiteral("Кто это?"));
        QCOMPARE(child<QPushButton>("cmdQuit")->text(), QStringLiteral("Выход"));
        auto* query = child<QLineEdit>("TxtMachine");
        QCOMPARE(query->text(), config::WhoisDefaultQuery);
        // The blank at the end belongs to the expected text.
        QCOMPARE(query->toolTip(), QStringLiteral("Адрес компьютера "));
        auto* servers = child<QComboBox>("Cmbnic");
        QCOMPARE(servers->toolTip(), QStringLiteral("Сервер"));
        QCOMPARE(servers->count(), 8);
        QCOMPARE(servers->currentText(), config::WhoisServers.first());
        auto* answer = child<QPlainTextEdit>("TxtWhois");
        QCOMPARE(answer->toolTip(), QStringLiteral("Descriptif du serveur demandé"));
        QCOMPARE(answer->palette().color(QPalette::Base), QColor(192, 192, 192));
        QCOMPARE(query->palette().color(QPalette::Text), QColor(0, 192, 0));
        QCOMPARE(query->palette().color(QPalette::Base), QColor(Qt::black));
        // QFontInfo describes the font actually found on the system, whereas QFont would only
        // repeat what was asked for.
        QVERIFY(QFontInfo(answer->font()).fixedPitch());
    }

    void sendsTheQueryUnchangedWithCrLf() {
        LoopbackWhoisServer server;
        QVERIFY(server.start());
        setQuery(QStringLiteral(" debian.ru "));
        askServer(server);
        QCOMPARE(server.received, QList<QByteArray>{QByteArrayLiteral(" debian.ru \r\n")});
        // One blank, nine characters, one blank and CR LF: 1 + 9 + 1 + 2 = 13. Trimming the query
        // would give 11.
        QCOMPARE(server.received.first().size(), 13);
    }

    void answerShownLineByLine_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("server");
        const QByteArray utf8 =
            LoopbackWhoisServer::recorded(QStringLiteral("example.ru.utf8.txt"));
        const QString loopback = QStringLiteral("127.0.0.1");
        QTest::newRow("LF") << QStringLiteral("ripe.lf.txt")
                            << shown(LoopbackWhoisServer::recorded(QStringLiteral("ripe.lf.txt")))
                            << loopback;
        QTest::newRow("CR LF") << QStringLiteral("example.com.registrar.txt")
                               << shown(LoopbackWhoisServer::recorded(
                                      QStringLiteral("example.com.registrar.txt")))
                               << loopback;
        QTest::newRow("UTF-8") << QStringLiteral("example.ru.utf8.txt") << shown(utf8) << loopback;
        // Same expected text as the UTF-8 row: the bytes differ, and the window has to recognise
        // the encoding from them.
        QTest::newRow("Windows-1251")
            << QStringLiteral("example.ru.cp1251.txt") << shown(utf8) << loopback;
        const QString su =
            shown(LoopbackWhoisServer::recorded(QStringLiteral("example.su.utf8.txt")));
        // The server's name decides here. These are the same bytes as in the last row, but from
        // this server they must be read as KOI8-R.
        QTest::newRow("KOI8-R from the .su registry")
            << QStringLiteral("example.su.koi8r.txt") << su << QStringLiteral("whois.tcinet.ru");
        // The upper-case name checks that case does not matter, and the UTF-8 bytes that the rule
        // for this server does not override a valid UTF-8 answer.
        QTest::newRow("UTF-8 from the .su registry")
            << QStringLiteral("example.su.utf8.txt") << su << QStringLiteral("WHOIS.TCINET.RU");
        QStringDecoder cp1251("windows-1251");
        // Without the .su server's name the bytes are read as Windows-1251, so wrong letters are
        // the expected result. The decoded text goes back to UTF-8 because shown() takes UTF-8
        // bytes.
        QTest::newRow("KOI8-R bytes from another server")
            << QStringLiteral("example.su.koi8r.txt")
            << shown(QString(cp1251.decode(LoopbackWhoisServer::recorded(
                                 QStringLiteral("example.su.koi8r.txt"))))
                         .toUtf8())
            << QStringLiteral("whois.ripe.net");
    }

    void answerShownLineByLine() {
        QFETCH(QString, fixture);
        QFETCH(QString, expected);
        QFETCH(QString, server);
        LoopbackWhoisServer loopback;
        QVERIFY(loopback.start());
        loopback.fallback = {{LoopbackWhoisServer::recorded(fixture)}};
        // Sends the name to the loopback address, so the window sees the real server name while
        // the connection stays on this machine. The key is lower case although the box may hold
        // capitals.
        services().whois.hosts.insert(server.toLower(), QHostAddress(QHostAddress::LocalHost));
        setServer(server);
        setPort(loopback.port());
        QVERIFY(ask());
        QCOMPARE(answerBox(), expected);
        QVERIFY(!answerBox().contains(u'\r'));
        // The server's close scrolls to the end.
        QCOMPARE(child<QPlainTextEdit>("TxtWhois")->textCursor().atEnd(), true);
    }

    void answerInThreePiecesKeepsSplitCharacters() {
        const QByteArray answer =
            LoopbackWhoisServer::recorded(QStringLiteral("example.ru.utf8.txt"));
        // The first cut falls inside the "П" of "Пример", the second between a CR and its LF.
        const qsizetype letter = answer.indexOf("Пример") + 1;
        // Searching from the first cut keeps the second one behind it. The +1 leaves the CR at the
        // end of the middle piece and the LF at the start of the last.
        const qsizetype lineEnd = answer.indexOf("\r\n", letter) + 1;
        LoopbackWhoisServer server;
        QVERIFY(server.start());
        // The 100 ms pauses make the pieces arrive separately; sent together they could be read in
        // one go and the cuts would test nothing.
        server.fallback = {
            {answer.left(letter), answer.mid(letter, lineEnd - letter), answer.mid(lineEnd)}, 100};
        setServer(QStringLiteral("127.0.0.1"));
        setPort(server.port());
        // Done by hand instead of through ask(), because the test has to look at the window
        // between the click and the end.
        QSignalSpy finished(window_.data(), &frmWhoIs::queryFinished);
        child<QPushButton>("CmdWhoIs")->click();
        // A slow answer is drawn while it arrives.
        auto* box = child<QPlainTextEdit>("TxtWhois");
        QTRY_VERIFY(box->updatesEnabled() && !answerBox().isEmpty());
        QVERIFY(window_->busy());
        // Waiting without a look at the count is enough: busy() was true just above, and no events
        // ran in between that could have ended the query.
        QVERIFY(finished.wait(5000));
        QCOMPARE(answerBox(), shown(answer));
    }

    void answerThatTurnsOutNotUtf8IsShownAsWindows1251() {
        // The first piece is valid UTF-8; the second is not, so the whole answer is read again.
        LoopbackWhoisServer server;
        QVERIFY(server.start());
        server.fallback = {{QStringLiteral("Домен\r\n").toUtf8(), QByteArray("x: \xF0\xF3\r\n")},
                           60};
        askServer(server);
        // In UTF-8 each letter of "Домен" takes two bytes, and Windows-1251 reads every byte as
        // one character, so five letters become ten. F0 F3 is no valid UTF-8 sequence but spells
        // "ру" in Windows-1251.
        QCOMPARE(answerBox(), QStringLiteral("Р”РѕРјРµРЅ\nx: ру\n"));
    }

    void longLineShownWithoutFreezing() {
        // Five megabytes without a line end, in pieces that cut its characters.
        const QByteArray unit = QStringLiteral("Пример😀 ").toUtf8();
        // A unit is 12 + 4 + 1 = 17 bytes. 5242880 / 17 gives 308404 whole units, or 5242868
        // bytes, so the line ends on a complete character.
        const QByteArray line = unit.repeated(5 * 1024 * 1024 / unit.size());
        LoopbackWhoisServer server;
        QVERIFY(server.start());
        // The odd byte makes cuts fall inside characters: 262145 leaves 5 when divided by 17,
        // which is the middle of the third letter, "и". The line goes out in 20 pieces.
        constexpr qsizetype Piece = 256 * 1024 + 1;
        for (qsizetype at = 0; at < line.size(); at += Piece)
            server.fallback.pieces.append(line.mid(at, Piece));
        server.fallback.pauseMs = 5;
        Heartbeat beat(window_, child<QPlainTextEdit>("TxtWhois"));
        setServer(QStringLiteral("127.0.0.1"));
        setPort(server.port());
        QVERIFY(ask(120'000));
        QVERIFY2(beat.duringAnswer >= 3, qPrintable(QString::number(beat.duringAnswer)));
        // Shown whole, broken into lines of at most MaxShownLine characters.
        const QString text = answerBox();
        // The line breaks put in for display are the one permitted difference, so they are taken
        // out before comparing.
        QCOMPARE(QString(text).remove(u'\n'), QString::fromUtf8(line));
        // The views point into text, which therefore has to live as long as the list. Their sizes
        // count UTF-16 units, so the emoji counts as two.
        const QList<QStringView> lines = QStringView(text).split(u'\n');
        QVERIFY(std::all_of(lines.begin(), lines.end(),
                            [](QStringView l) { return l.size() <= whois::MaxShownLine; }));
    }

    void endlessAnswerIsCutAt16MB() {
        // The numbered lines make a lost, doubled or misplaced one visible in the comparison.
        QByteArray piece;
        for (int i = 0; piece.size() < 60'000; ++i)
            piece += "remarks:        line " + QByteArray::number(i) + " of an endless answer\r\n";
        LoopbackWhoisServer server;
        QVERIFY(server.start());
        // The last value makes the server send the piece over and over, so the query can end only
        // from the window's side.
        server.fallback = {{piece}, 0, false, true};
        Heartbeat beat(window_, child<QPlainTextEdit>("TxtWhois"));
        setServer(QStringLiteral("127.0.0.1"));
        setPort(server.port());
        QVERIFY(ask(120'000));
        QVERIFY2(beat.duringAnswer >= 3, qPrintable(QString::number(beat.duringAnswer)));
        // The division rounds down, and the extra piece makes the text longer than the cap: with a
        // cap of 100 and pieces of 30, 100 / 30 + 1 = 4 pieces give 120 bytes to cut from.
        QCOMPARE(answerBox(), cutAnswer(piece.repeated(whois::MaxAnswerBytes / piece.size() + 1)));
        // Retried because the server learns of the close only when the event loop runs again.
        QTRY_COMPARE(server.closedByClient, 1);
        QVERIFY(!window_->busy());
        // The box shows the end of the answer, where the line about the cut stands.
        auto* box = child<QPlainTextEdit>("TxtWhois");
        QVERIFY(box->textCursor().atEnd());
        // The cursor at the end of the text does not prove that the end is in view; its rectangle,
        // in viewport coordinates, must lie inside the visible area.
        QTRY_VERIFY(box->viewport()->rect().contains(box->cursorRect()));
    }

    void anAnswerOfExactlyTheCapIsShownWhole() {
        QByteArray answer;
        for (int i = 0; answer.size() < whois::MaxAnswerBytes - 100; ++i)
            answer += "remarks:        line " + QByteArray::number(i) + " of a long answer\r\n";
        // A numbered line has some 40 fixed bytes and at most 10 digits, so the loop stops with
        // about 50 bytes or more to spare. The count of 'x' therefore cannot go negative, and the
        // last CR LF lands exactly on the cap.
        answer += QByteArray(whois::MaxAnswerBytes - answer.size() - 2, 'x') + "\r\n";
        QCOMPARE(answer.size(), whois::MaxAnswerBytes);
        LoopbackWhoisServer server;
        QVERIFY(server.start());
        server.fallback = {{answer}};
        setServer(QStringLiteral("127.0.0.1"));
        setPort(server.port());
        QVERIFY(ask(120'000));
        QCOMPARE(answerBox(), shown(answer));
        // The server ended this connection; a client that cut the answer at the cap would have
        // closed it first.
        QCOMPARE(server.closedByClient, 0);
    }

    // A server that accepts and then sends nothing, from the start or in mid-answer.
    void aServerFallenSilentEndsWithTheErrorLine_data() {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QString>("expected");
        QTest::newRow("silent from the start")
            << QList<QByteArray>{} << QStringLiteral("Erreur !!!!!\n");
        // The answer stops in mid-line, so a line end is expected before the error line. With no
        // text at all, as in the row above, there is none.
        QTest::newRow("silent in mid-answer")
            << QList<QByteArray>{QByteArrayLiteral("domain: EXAMPLE.COM\r\nregistrar: Exam")}
            << QStringLiteral("domain: EXAMPLE.COM\nregistrar: Exam\nErreur !!!!!\n");
    }
    void aServerFallenSilentEndsWithTheErrorLine() {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QString, expected);
        LoopbackWhoisServer server;
        QVERIFY(server.start());
        // The third value keeps the connection open after the last piece, so silence is the one
        // thing that can end the query.
        server.fallback = {pieces, 0, true};
        window_->setIdleTimeout(std::chrono::milliseconds(300));
        setServer(QStringLiteral("127.0.0.1"));
        setPort(server.port());
        QElapsedTimer clock;
        clock.start();
        QVERIFY(ask());
        // Shows that the window really waited. The bound lies below the 300 ms set above because
        // Qt's coarse timers may fire a little early.
        QVERIFY(clock.elapsed() >= 250);
        QCOMPARE(answerBox(), expected);
        QVERIFY(!window_->busy());
        QCOMPARE(window_->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(child<QPlainTextEdit>("TxtWhois")->textCursor().atEnd());
        QTRY_COMPARE(server.closedByClient, 1);
    }

    void resetAfterTheFirstBytesAddsTheErrorLine() {
        LoopbackWhoisServer server;
        QVERIFY(server.start());
        server.fallback = {{QByteArrayLiteral("domain: EXAMPLE.COM\r\nregistrar: Exam")}};
        // Ends the connection with a reset instead of an orderly close. The text received so far
        // must stay, followed by the same error line as after a silence.
        server.fallback.reset = true;
        askServer(server);
        QCOMPARE(answerBox(),
                 QStringLiteral("domain: EXAMPLE.COM\nregistrar: Exam\nErreur !!!!!\n"));
    }

    void closingTheWindowDuringAnEndlessAnswerEndsIt() {
        LoopbackWhoisServer server;
        QVERIFY(server.start());
        server.fallback = {{QByteArray(8192, 'y') + "\r\n"}, 0, false, true};
        setServer(QStringLiteral("127.0.0.1"));
        setPort(server.port());
        // Hidden first, so that finding it visible later proves that closing the whois window
        // brought it back.
        mainWindow()->hide();
        child<QPushButton>("CmdWhoIs")->click();
        // Makes sure the answer is in full flow, with many pieces already drawn, when the window
        // is closed.
        QTRY_VERIFY(child<QPlainTextEdit>("TxtWhois")->document()->characterCount() > 100'000);
        window_->close();
        QTRY_VERIFY(!window_);
        QVERIFY(findMainWindow()->isVisible());
        QTRY_COMPARE(server.closedByClient, 1);
    }

    void unreachableServerGivesItsLine() {
        const quint16 port = closedPort();
        QVERIFY(port != 0);
        setServer(QStringLiteral("127.0.0.1"));
        setPort(port);
        QVERIFY(ask());
        QCOMPARE(answerBox(), QStringLiteral(" 127.0.0.1 non disponible !\n"));
        QCOMPARE(window_->cursor().shape(), Qt::ArrowCursor);
    }

    void connectionThatNeverCompletesEndsAfterItsLimit() {
        SilentPort silent;
        QVERIFY(silent.port() != 0);
        setServer(QStringLiteral("127.0.0.1"));
        setPort(silent.port());
        // Limits the connecting phase alone; the silence after a connection has its own setting,
        // setIdleTimeout.
        window_->setConnectTimeout(std::chrono::milliseconds(300));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(ask());
        QVERIFY(clock.elapsed() >= 250);
        QCOMPARE(answerBox(), QStringLiteral(" 127.0.0.1 non disponible !\n"));
    }

    void closingTheWindowEndsTheWaitAndShowsTheMainWindow() {
        SilentPort silent;
        QVERIFY(silent.port() != 0);
        setServer(QStringLiteral("127.0.0.1"));
        setPort(silent.port());
        child<QPushButton>("CmdWhoIs")->click();
        // Checked straight after the click, with no events run in between, so the window must
        // count as busy as soon as the query is started.
        QVERIFY(window_->busy());
        mainWindow()->hide();
        window_->close();
        QTRY_VERIFY(!window_);
        QVERIFY(findMainWindow()->isVisible());
        QVERIFY(!registry().find<frmWhoIs>());
    }

    void emptyServerBoxTakesTheFirstServer() {
        LoopbackWhoisServer server;
        QVERIFY(server.start());
        server.fallback = {{QByteArrayLiteral("found\n")}};
        auto* servers = child<QComboBox>("Cmbnic");
        // The list is replaced so that its first entry is the loopback address; the query would
        // otherwise go to the first configured server.
        servers->clear();
        servers->addItems({QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2")});
        // Needed after addItems, because an empty combo box selects the first item it is given and
        // shows its text.
        setServer(QString());
        setPort(server.port());
        QVERIFY(ask());
        QCOMPARE(servers->currentText(), QStringLiteral("127.0.0.1"));
        QCOMPARE(answerBox(), QStringLiteral("found\n"));
    }

    void secondQueryClosesTheOpenConnectionFirst() {
        LoopbackWhoisServer server;
        QVERIFY(server.start());
        // Kept open after its text, so the first query is still running when the second one is
        // asked.
        server.answer(
            "first", LoopbackWhoisServer::Answer{{QByteArrayLiteral("first answer\r\n")}, 0, true});
        server.answer("second", QByteArrayLiteral("second answer\r\n"));
        setServer(QStringLiteral("127.0.0.1"));
        setPort(server.port());
        setQuery(QStringLiteral("first"));
        child<QPushButton>("CmdWhoIs")->click();
        QTRY_COMPARE(answerBox(), QStringLiteral("first answer\n"));
        QVERIFY(window_->busy());
        // Taken before the second click, so the single close counted further down can be put down
        // to that click.
        QCOMPARE(server.closedByClient, 0);

        setQuery(QStringLiteral("second"));
        QVERIFY(ask());
        QCOMPARE(answerBox(), QStringLiteral("second answer\n"));
        QTRY_COMPARE(server.closedByClient, 1);
        QCOMPARE(server.connections, 2);
    }

    void referralIsFollowedOnce() {
        // This local name hides the registry() function for the rest of the test.
        LoopbackWhoisServer registry;
        LoopbackWhoisServer registrar;
        QVERIFY(registry.start());
        QVERIFY(registrar.start());
        const QByteArray thin =
            LoopbackWhoisServer::recorded(QStringLiteral("example.com.thin.txt"))
                .replace("{REFERRAL}", "127.0.0.1:" + QByteArray::number(registrar.port()));
        // The registrar's answer names the registry again: asked once, not twice.
        const QByteArray full =
            LoopbackWhoisServer::recorded(QStringLiteral("example.com.registrar.txt"))
                .replace("{BACK}",
                         "whois://127.0.0.1:" + QByteArray::number(registry.port()) + '/');
        registry.fallback = {{thin}};
        registrar.fallback = {{full}};
        setQuery(QStringLiteral("example.com"));
        askServer(registry);
        // The heading names the server without its port, and the second answer is added below the
        // first instead of replacing it.
        QCOMPARE(answerBox(), shown(thin) + QStringLiteral("\n--- 127.0.0.1 ---\n") + shown(full));
        QCOMPARE(registry.connections, 1);
        QCOMPARE(registrar.received, QList<QByteArray>{QByteArrayLiteral("example.com\r\n")});
    }

    void referralsFollowedUpToThreeServers() {
        // IANA refers to the registry, the registry to the registrar, the registrar further.
        std::array<LoopbackWhoisServer, 4> chain;
        for (LoopbackWhoisServer& server : chain)
            QVERIFY(server.start());
        // Gives ":port" for a server of the chain. They all share the loopback address, so the
        // port tells them apart.
        const auto at = [&](int i) { return ":" + QByteArray::number(chain[i].port()); };
        chain[0].fallback = {{"domain: EXAMPLE\r\nrefer: whois.registry.example" + at(1) + "\r\n"}};
        chain[1].fallback = {{"Registrar WHOIS Server: whois.registrar.example" + at(2) + "\r\n"}};
        // This referral could be followed: its name is mapped below and the fourth server listens.
        // Only the limit keeps that server's connection count at 0.
        chain[2].fallback = {{"Registrant: Example\nwhois: whois.further.example" + at(3) + "\n"}};
        chain[3].fallback = {{QByteArrayLiteral("never asked\r\n")}};
        for (const char* name :
             {"whois.registry.example", "whois.registrar.example", "whois.further.example"})
            services().whois.hosts.insert(QLatin1String(name),
                                          QHostAddress(QHostAddress::LocalHost));
        setQuery(QStringLiteral("example.com"));
        askServer(chain[0]);
        QCOMPARE(answerBox(), shown(chain[0].fallback.pieces[0]) +
                                  QStringLiteral("\n--- whois.registry.example ---\n") +
                                  shown(chain[1].fallback.pieces[0]) +
                                  QStringLiteral("\n--- whois.registrar.example ---\n") +
                                  shown(chain[2].fallback.pieces[0]));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(chain[i].received, QList<QByteArray>{QByteArrayLiteral("example.com\r\n")});
        QCOMPARE(chain[3].connections, 0);
    }

    // A referral to the server already asked, under another name, is not followed.
    void referralLoopIsNotFollowed_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("the system resolver's name") << QStringLiteral("localhost");
        QTest::newRow("a name of the same address") << QStringLiteral("whois.alias.example");
    }

    void referralLoopIsNotFollowed() {
        QFETCH(QString, name);
        services().whois.hosts.insert(QStringLiteral("whois.alias.example"),
                                      QHostAddress(QHostAddress::LocalHost));
        LoopbackWhoisServer server;
        QVERIFY(server.start());
        const QByteArray answer =
            "refer: " + name.toLatin1() + ':' + QByteArray::number(server.port()) + "\r\n";
        server.fallback = {{answer}};
        askServer(server);
        QCOMPARE(answerBox(), shown(answer));
        QCOMPARE(server.connections, 1);
    }

    void unreachableRegistrarGivesItsLine() {
        LoopbackWhoisServer registry;
        QVERIFY(registry.start());
        const quint16 closed = closedPort();
        QVERIFY(closed != 0);
        registry.fallback = {
            {"Registrar WHOIS Server: 127.0.0.1:" + QByteArray::number(closed) + "\r\n"}};
        askServer(registry);
        // The first answer stays, and the failure line stands under the heading of the server that
        // could not be reached.
        QCOMPARE(answerBox(), QStringLiteral("Registrar WHOIS Server: 127.0.0.1:%1\n"
                                             "\n--- 127.0.0.1 ---\n"
                                             " 127.0.0.1 non disponible !\n")
                                  .arg(closed));
    }

    void quitHidesAndShowsTheMainWindow() {
        mainWindow()->hide();
        setQuery(QStringLiteral("kept"));
        child<QPushButton>("cmdQuit")->click();
        // Quitting keeps the window, unlike close(), which deletes it. That is why the query typed
        // before is still there when the registry shows it again.
        QVERIFY(window_);
        QVERIFY(!window_->isVisible());
        QVERIFY(findMainWindow()->isVisible());
        QCOMPARE(registry()
                     .show<frmWhoIs>()
                     ->findChild<QLineEdit*>(QStringLiteral("TxtMachine"))
                     ->text(),
                 QStringLiteral("kept"));
    }

    void focusSelectsTheWholeQuery() {
        auto* query = child<QLineEdit>("TxtMachine");
        setQuery(QStringLiteral("whois.example"));
        child<QPushButton>("CmdWhoIs")->setFocus();
        // Clears any earlier selection, so the one found below must come from gaining the focus. A
        // line edit selects its text by itself on Tab but not for the mouse reason used next, so
        // the window has to do it.
        query->deselect();
        query->setFocus(Qt::MouseFocusReason);
        QTRY_COMPARE(query->selectedText(), QStringLiteral("whois.example"));
    }

    void activationPaintsAGradientThatStays() {
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_));
        QTRY_VERIFY(!window_->gradient().colours.isEmpty());
        // A copy, so that the colours from before the repaint can be compared with those after it.
        // A gradient chosen anew at each paint would fail the last check.
        const funcs::GradientLines lines = window_->gradient();
        // The corner above the label is background.
        const QColor corner(lines.colours[2]);
        QCOMPARE(window_->grab().toImage().pixelColor(2, 2), corner);
        window_->repaint();
        QCOMPARE(window_->grab().toImage().pixelColor(2, 2), corner);
        QCOMPARE(window_->gradient().colours, lines.colours);
    }
};

QTEST_MAIN(WhoisWindowTest)
#include "tst_frmWhoIs.moc"
