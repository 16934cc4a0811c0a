// The WHOIS window against a bare QTcpSocket client in the same process (its fair twin: whole
// whois(1) processes pay a process start each, so they are shown for information only), on one
// loopback server of recorded answers that runs in a thread of its own:
//
//  1. 1,000 queries: through the window (a click on "Кто это?" until the answer is shown
//     whole) against the same queries on a bare QTcpSocket whose answer is read and dropped,
//     and against 1,000 runs of `whois -h 127.0.0.1 -p PORT QUERY` with the time of 1,000
//     starts of /bin/true beside it (the part of whois' figure that is process start-up).
//  2. A 5 MB answer that is one line without a line end, against the same text in 80-column
//     lines, both shown by the window as they arrive. Goal: the single line in at most 2x the
//     time. The longest the event loop went without turning during each is given too (a
//     frozen window would show there).
#include "app/Services.h"
#include "app/WindowRegistry.h"
#include "nettools/NettoolsWindows.h"
#include "nettools/whois/frmWhoIs.h"
#include "support/FakeBrowserWindow.h"
#include "support/LoopbackWhoisServer.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace velmora;
using test::LoopbackWhoisServer;

namespace {

constexpr int Queries = 1000;
constexpr qsizetype LargeAnswerBytes = 5 * 1024 * 1024;

[[noreturn]] void fail(const char* why) {
    std::fprintf(stderr, "bench_whois: %s\n", why);
    std::exit(1);
}

// Runs a program to its end with its output to /dev/null; false when it fails.
bool run(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double spawnLoop(const std::vector<std::string>& command) {
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < Queries; ++i)
        if (!run(command))
            fail("a run of the reference failed");
    return double(clock.nsecsElapsed()) / 1e6;
}

// The floor under the window's figure: the same queries on a QTcpSocket of their own, the
// answer read and dropped.
double bareSockets(quint16 port, qsizetype answerSize) {
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < Queries; ++i) {
        QTcpSocket socket;
        QEventLoop loop;
        qsizetype received = 0;
        QObject::connect(&socket, &QTcpSocket::connected,
                         [&socket] { socket.write("193.0.6.139\r\n"); });
        QObject::connect(&socket, &QTcpSocket::readyRead,
                         [&] { received += socket.readAll().size(); });
        QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        loop.exec();
        if (received != answerSize)
            fail("a bare query lost its answer");
    }
    return double(clock.nsecsElapsed()) / 1e6;
}

struct Controls {
    frmWhoIs* window;
    QPushButton* ask;
    QPlainTextEdit* box;
};

// Milliseconds from the click to the query's end; the longest turn of the event loop in max.
double query(const Controls& w, double* longestTurnMs = nullptr) {
    QEventLoop loop;
    QObject::connect(w.window, &frmWhoIs::queryFinished, &loop, &QEventLoop::quit);
    QElapsedTimer turn;
    double longest = 0;
    QTimer heartbeat;
    heartbeat.setInterval(1);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        longest = std::max(longest, double(turn.nsecsElapsed()) / 1e6);
        turn.restart();
    });
    QElapsedTimer clock;
    clock.start();
    if (longestTurnMs != nullptr) {
        turn.start();
        heartbeat.start();
    }
    w.ask->click();
    if (w.window->busy())
        loop.exec();
    // Shown means drawn: the window's pending repaint is part of the query.
    QCoreApplication::sendPostedEvents(w.window, QEvent::UpdateRequest);
    const double elapsed = double(clock.nsecsElapsed()) / 1e6;
    if (longestTurnMs != nullptr)
        *longestTurnMs = std::max(longest, double(turn.nsecsElapsed()) / 1e6);
    return elapsed;
}

// Five megabytes of text: one line, or the same characters in lines of 80.
QByteArray largeAnswer(bool oneLine) {
    const QByteArray unit = QStringLiteral("descr: Узел связи, Москва; ").toUtf8();
    const QByteArray text = unit.repeated(LargeAnswerBytes / unit.size());
    if (oneLine)
        return text;
    const QString characters = QString::fromUtf8(text);
    QByteArray lines;
    for (qsizetype at = 0; at < characters.size(); at += 80)
        lines += characters.mid(at, 80).toUtf8() + "\r\n";
    return lines;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The recorded answers, beside this file in the source tree.
    if (qEnvironmentVariableIsEmpty("VELMORA_TEST_DATA"))
        qputenv("VELMORA_TEST_DATA", QFileInfo(QStringLiteral(__FILE__))
                                         .dir()
                                         .filePath(QStringLiteral("../tests/data"))
                                         .toUtf8());
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    QApplication app(argc, argv);
    const QString whois = QStandardPaths::findExecutable(QStringLiteral("whois"));
    if (whois.isEmpty())
        fail("Debian's whois is not installed (apt-get install whois)");

    QThread serverThread;
    serverThread.start();
    auto* server = new LoopbackWhoisServer;
    server->moveToThread(&serverThread);
    const QByteArray small = LoopbackWhoisServer::recorded(QStringLiteral("ripe.lf.txt"));
    const QByteArray line = largeAnswer(true);
    const QByteArray lines = largeAnswer(false);
    bool listening = false;
    QMetaObject::invokeMethod(
        server,
        [&] {
            server->answer("193.0.6.139", small);
            server->answer("line.example", line);
            server->answer("lines.example", lines);
            listening = server->start();
        },
        Qt::BlockingQueuedConnection);
    if (!listening)
        fail("the loopback server did not start");
    const QString port = QString::number(server->port());

    test::TestEnvironment env;
    test::FakeBrowserWindow::registerAsMainWindow();
    registerNettoolsWindows(registry());
    auto* window = registry().show<frmWhoIs>();
    services().whois.port = server->port();
    window->findChild<QComboBox*>(QStringLiteral("Cmbnic"))
        ->setEditText(QStringLiteral("127.0.0.1"));
    auto* queryBox = window->findChild<QLineEdit*>(QStringLiteral("TxtMachine"));
    const Controls w{window, window->findChild<QPushButton*>(QStringLiteral("CmdWhoIs")),
                     window->findChild<QPlainTextEdit*>(QStringLiteral("TxtWhois"))};

    // 1. A thousand queries.
    queryBox->setText(QStringLiteral("193.0.6.139"));
    query(w);
    if (w.box->toPlainText() != QString::fromUtf8(small))
        fail("the window did not show the answer");
    QProcess check;
    check.start(whois, {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                        port, QStringLiteral("193.0.6.139")});
    if (!check.waitForFinished(10'000) || !check.readAllStandardOutput().contains("RIPE-NCC"))
        fail("whois did not show the answer");

    double windowMs = 0;
    for (int i = 0; i < Queries; ++i)
        windowMs += query(w);
    if (w.box->toPlainText() != QString::fromUtf8(small))
        fail("the window lost the answer");
    const double whoisMs = spawnLoop(
        {whois.toStdString(), "-h", "127.0.0.1", "-p", port.toStdString(), "193.0.6.139"});
    const double trueMs = spawnLoop({"/bin/true"});
    const double socketMs = bareSockets(server->port(), small.size());
    std::printf("%d queries of a %lld-byte answer from a loopback server:\n", Queries,
                static_cast<long long>(small.size()));
    std::printf("  window (click to answer shown)  %9.1f ms  %7.1f us/query\n", windowMs,
                windowMs * 1000 / Queries);
    std::printf("  whois -h 127.0.0.1 -p PORT      %9.1f ms  %7.1f us/query\n", whoisMs,
                whoisMs * 1000 / Queries);
    std::printf("  /bin/true (process start only)  %9.1f ms  %7.1f us/run\n", trueMs,
                trueMs * 1000 / Queries);
    std::printf("  bare QTcpSocket, no window      %9.1f ms  %7.1f us/query\n", socketMs,
                socketMs * 1000 / Queries);
    std::printf("  ratio window / bare QTcpSocket: %.3f\n", windowMs / socketMs);

    // 2. Five megabytes in one line and in lines of 80.
    const auto large = [&](const char* name, const QByteArray& answer, double* longestTurn) {
        queryBox->setText(QString::fromLatin1(name));
        const double ms = query(w, longestTurn);
        QString text = w.box->toPlainText();
        text.remove(u'\n');
        QString expected = QString::fromUtf8(answer);
        expected.remove(QStringLiteral("\r\n"));
        if (text != expected)
            fail("the window did not show the large answer whole");
        return ms;
    };
    double lineTurn = 0;
    double linesTurn = 0;
    const double lineMs = large("line.example", line, &lineTurn);
    const double linesMs = large("lines.example", lines, &linesTurn);
    std::printf("A %lld-byte answer, shown as it arrives (click to end):\n",
                static_cast<long long>(line.size()));
    std::printf("  one line without a line end  %8.1f ms, longest event-loop turn %.1f ms\n",
                lineMs, lineTurn);
    std::printf("  the same text in 80 columns  %8.1f ms, longest event-loop turn %.1f ms\n",
                linesMs, linesTurn);
    std::printf("  ratio one line / 80 columns: %.2f (goal <= 2)\n", lineMs / linesMs);

    registry().destroyAll();
    QMetaObject::invokeMethod(server, &QObject::deleteLater);
    serverThread.quit();
    serverThread.wait();
    return 0;
}
