#include "app/Config.h"
#include "app/MainWindow.h"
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
#include <QtTest>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace velmora;
using test::LoopbackWhoisServer;

namespace {

// What the box shows of an answer: its text with one line end per line.
QString shown(const QByteArray& answer) {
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
    SilentPort()
        : listener_(::socket(AF_INET, SOCK_STREAM, 0)) {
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
            auto& filler = fillers_.emplace_back(
                std::make_unique<Fd>(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0)));
            ::connect(filler->fd, generic, size);
        }
        QTest::qWait(50);
    }
    quint16 port() const { return port_; }

private:
    Fd listener_;
    std::vector<std::unique_ptr<Fd>> fillers_;
    quint16 port_ = 0;
};

} // namespace

class WhoisWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::TestEnvironment> env_;
    QPointer<frmWhoIs> window_;

    template <class T> T* child(const char* name) {
        return window_->findChild<T*>(QLatin1String(name));
    }
    QString answerBox() { return child<QPlainTextEdit>("TxtWhois")->toPlainText(); }
    void setServer(const QString& text) { child<QComboBox>("Cmbnic")->setEditText(text); }
    void setQuery(const QString& text) { child<QLineEdit>("TxtMachine")->setText(text); }
    // Asks and waits for the query's end.
    bool ask(int timeoutMs = 5000) {
        QSignalSpy finished(window_.data(), &frmWhoIs::queryFinished);
        child<QPushButton>("CmdWhoIs")->click();
        return finished.count() > 0 || finished.wait(timeoutMs);
    }
    void askServer(const LoopbackWhoisServer& server) {
        setServer(QStringLiteral("127.0.0.1"));
        window_->setRemotePort(server.port());
        QVERIFY(ask());
    }
    static quint16 closedPort() {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost))
            return 0;
        return probe.serverPort();
    }

private Q_SLOTS:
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
        QVERIFY(QFontInfo(answer->font()).fixedPitch());
    }

    void sendsTheQueryUnchangedWithCrLf() {
        LoopbackWhoisServer server;
        QVERIFY(server.start());
        setQuery(QStringLiteral(" debian.ru "));
        askServer(server);
        QCOMPARE(server.received, QList<QByteArray>{QByteArrayLiteral(" debian.ru \r\n")});
        QCOMPARE(server.received.first().size(), 13);
    }

    void answerShownLineByLine_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("expected");
        const QByteArray utf8 =
            LoopbackWhoisServer::recorded(QStringLiteral("example.ru.utf8.txt"));
        QTest::newRow("LF") << QStringLiteral("ripe.lf.txt")
                            << shown(LoopbackWhoisServer::recorded(QStringLiteral("ripe.lf.txt")));
        QTest::newRow("CR LF") << QStringLiteral("example.com.registrar.txt")
                               << shown(LoopbackWhoisServer::recorded(
                                      QStringLiteral("example.com.registrar.txt")));
        QTest::newRow("UTF-8") << QStringLiteral("example.ru.utf8.txt") << shown(utf8);
        QTest::newRow("Windows-1251") << QStringLiteral("example.ru.cp1251.txt") << shown(utf8);
    }

    void answerShownLineByLine() {
        QFETCH(QString, fixture);
        QFETCH(QString, expected);
        LoopbackWhoisServer server;
        QVERIFY(server.start());
        server.fallback = {{LoopbackWhoisServer::recorded(fixture)}};
        askServer(server);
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
        const qsizetype lineEnd = answer.indexOf("\r\n", letter) + 1;
        LoopbackWhoisServer server;
        QVERIFY(server.start());
        server.fallback = {
            {answer.left(letter), answer.mid(letter, lineEnd - letter), answer.mid(lineEnd)}, 100};
        setServer(QStringLiteral("127.0.0.1"));
        window_->setRemotePort(server.port());
        QSignalSpy finished(window_.data(), &frmWhoIs::queryFinished);
        child<QPushButton>("CmdWhoIs")->click();
        // A slow answer is drawn while it arrives.
        auto* box = child<QPlainTextEdit>("TxtWhois");
        QTRY_VERIFY(box->updatesEnabled() && !answerBox().isEmpty());
        QVERIFY(window_->busy());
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
        QCOMPARE(answerBox(), QStringLiteral("Р”РѕРјРµРЅ\nx: ру\n"));
    }

    void unreachableServerGivesItsLine() {
        const quint16 port = closedPort();
        QVERIFY(port != 0);
        setServer(QStringLiteral("127.0.0.1"));
        window_->setRemotePort(port);
        QVERIFY(ask());
        QCOMPARE(answerBox(), QStringLiteral(" 127.0.0.1 non disponible !\n"));
        QCOMPARE(window_->cursor().shape(), Qt::ArrowCursor);
    }

    void connectionThatNeverCompletesEndsAfterItsLimit() {
        SilentPort silent;
        QVERIFY(silent.port() != 0);
        setServer(QStringLiteral("127.0.0.1"));
        window_->setRemotePort(silent.port());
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
        window_->setRemotePort(silent.port());
        child<QPushButton>("CmdWhoIs")->click();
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
        servers->clear();
        servers->addItems({QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2")});
        setServer(QString());
        window_->setRemotePort(server.port());
        QVERIFY(ask());
        QCOMPARE(servers->currentText(), QStringLiteral("127.0.0.1"));
        QCOMPARE(answerBox(), QStringLiteral("found\n"));
    }

    void secondQueryClosesTheOpenConnectionFirst() {
        LoopbackWhoisServer server;
        QVERIFY(server.start());
        server.answer(
            "first", LoopbackWhoisServer::Answer{{QByteArrayLiteral("first answer\r\n")}, 0, true});
        server.answer("second", QByteArrayLiteral("second answer\r\n"));
        setServer(QStringLiteral("127.0.0.1"));
        window_->setRemotePort(server.port());
        setQuery(QStringLiteral("first"));
        child<QPushButton>("CmdWhoIs")->click();
        QTRY_COMPARE(answerBox(), QStringLiteral("first answer\n"));
        QVERIFY(window_->busy());
        QCOMPARE(server.closedByClient, 0);

        setQuery(QStringLiteral("second"));
        QVERIFY(ask());
        QCOMPARE(answerBox(), QStringLiteral("second answer\n"));
        QTRY_COMPARE(server.closedByClient, 1);
        QCOMPARE(server.connections, 2);
    }

    void referralIsFollowedOnce() {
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
        QCOMPARE(answerBox(), shown(thin) + QStringLiteral("\n--- 127.0.0.1 ---\n") + shown(full));
        QCOMPARE(registry.connections, 1);
        QCOMPARE(registrar.received, QList<QByteArray>{QByteArrayLiteral("example.com\r\n")});
    }

    void unreachableRegistrarGivesItsLine() {
        LoopbackWhoisServer registry;
        QVERIFY(registry.start());
        const quint16 closed = closedPort();
        QVERIFY(closed != 0);
        registry.fallback = {
            {"Registrar WHOIS Server: 127.0.0.1:" + QByteArray::number(closed) + "\r\n"}};
        askServer(registry);
        QCOMPARE(answerBox(), QStringLiteral("Registrar WHOIS Server: 127.0.0.1:%1\n"
                                             "\n--- 127.0.0.1 ---\n"
                                             " 127.0.0.1 non disponible !\n")
                                  .arg(closed));
    }

    void quitHidesAndShowsTheMainWindow() {
        mainWindow()->hide();
        setQuery(QStringLiteral("kept"));
        child<QPushButton>("cmdQuit")->click();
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
        query->deselect();
        query->setFocus(Qt::MouseFocusReason);
        QTRY_COMPARE(query->selectedText(), QStringLiteral("whois.example"));
    }

    void activationPaintsAGradientThatStays() {
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_));
        QTRY_VERIFY(!window_->gradient().colours.isEmpty());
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
