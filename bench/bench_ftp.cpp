// The FTP client's whole path against curl's command line, on the same proftpd on loopback in
// the same run: a 1 GiB download and upload through the window (Get and Put, with the node
// refresh after the upload), and a directory of 10,000 entries listed into the tree.
//
// bench_ftp [FOLDER]: the server's and the client's files live in FOLDER, by default /dev/shm
// (memory), so that the figures are those of the FTP path and not of a shared disk.
//
// bench_ftp tree: only a folder of 1,000,000 entries, listed by a server of our own (MLSD) into
// the window's tree: the whole time, the time from the listing's end (its first node) to the
// tree shown, the longest gap of the window's event loop meanwhile, and the memory the tree
// (model and view) holds per entry above the names of its entries.
#include "FakeFtp.h"
#include "FtpWindowDriver.h"
#include "nettools/ftp/FtpTreeModel.h"
#include "platform/CurlFtp.h"
#include "platform/FtpProtocol.h"
#include "support/ProftpdServer.h"
#include "support/ScriptedFtpServer.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <unistd.h>

using namespace velmora;
using velmora::test::ProftpdServer;

namespace {

constexpr qint64 GiB = qint64(1) << 30;
// Odd, so that median has a middle value.
constexpr int Rounds = 5;
constexpr int ListedEntries = 10000;

// Repeats one random block of 1 MiB until size is reached. The fixed seed gives the same content
// in each run. Whole blocks are written, so size should be a multiple of 1 MiB; 1 GiB takes 1024
// of them. A short write gives false.
bool writeLargeFile(const QString& path, qint64 size) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    QRandomGenerator random(16);
    // The generator fills 32-bit words, hence the division: 1,048,576 bytes are 262,144 words.
    random.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
    for (qint64 written = 0; written < size; written += block.size())
        if (f.write(block) != block.size())
            return false;
    return true;
}

double seconds(const QElapsedTimer& clock) {
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

// The time runs from before the process starts until it has ended, so curl's start-up is included.
// The wait blocks the event loop, up to ten minutes. A timeout, a failed start or a non-zero exit
// code gives -1.
double runCurl(const QStringList& arguments) {
    QElapsedTimer clock;
    clock.start();
    QProcess curl;
    curl.start(QStringLiteral("curl"), arguments);
    if (!curl.waitForFinished(600000) || curl.exitCode() != 0) {
        std::fprintf(stderr, "curl failed: %s\n", curl.readAllStandardError().constData());
        return -1;
    }
    return seconds(clock);
}

// Takes the shortest time, as the one least disturbed by other load. The list must not be empty.
double best(QList<double> times) {
    return *std::min_element(times.begin(), times.end());
}

// Sorts its own copy and takes index size / 2, the third of five values. The list must not be
// empty.
double median(QList<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Both times are for 1 GiB, that is 1073.7 MB of 10^6 bytes. The ratio is curl's time over ours,
// so above 1 means the window was faster: 2 s against curl's 1.8 s print 537 and 597 MB/s and a
// ratio of 0.900.
void report(const char* what, double ours, double theirs) {
    const double mb = static_cast<double>(GiB) / 1e6;
    std::printf("%-10s Velmora %7.0f MB/s (%.3f s)   curl %7.0f MB/s (%.3f s)   ratio %.3f\n", what,
                mb / ours, ours, mb / theirs, theirs, theirs / ours);
}

// The bytes the program's allocations hold, in every arena.
qint64 heapBytes() {
    // Large blocks are mapped on their own and counted in hblkhd, not in uordblks, so both are
    // needed for the whole.
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<qint64>(info.uordblks + info.hblkhd);
}

qint64 residentBytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLongLong() * ::sysconf(_SC_PAGESIZE);
}

constexpr qint64 TreeEntries = 1000000;

// Takes memory baselines with the window up, connects, waits until the window is idle and
// compares. A wrong number of entries gives 1, whereas a missed goal is printed and still gives 0.
int benchTree() {
    test::ScriptedFtpServer::Script script;
    script.listing = test::ScriptedFtpServer::Listing::Generated;
    script.generatedEntries = TreeEntries;
    test::ScriptedFtpServer server(script);
    test::TestEnvironment env;
    services().ftp = std::make_shared<CurlFtpService>();
    test::FtpWindowDriver ui;
    QTest::qWait(100);

    // The event loop's gaps, seen by a timer that wants to run every millisecond.
    QElapsedTimer sinceTick;
    QElapsedTimer clock;
    qint64 longestGapNs = 0;
    QTimer probe;
    probe.setInterval(1);
    // The timer can fire only when the event loop gets a turn, so the time since the last tick
    // shows how long the loop was held up. It includes the timer's own millisecond.
    QObject::connect(&probe, &QTimer::timeout, [&] {
        longestGapNs = std::max(longestGapNs, sinceTick.nsecsElapsed());
        sinceTick.start();
    });
    ::malloc_trim(0);
    // Taken after the window is up and free pages are returned, so the differences below cover
    // connecting and the tree, not the window itself.
    const qint64 before = residentBytes();
    const qint64 heapBefore = heapBytes();
    ui.button("cmdInternetOpen")->click();
    ui.typeConnection(server.address());
    QElapsedTimer sinceFirstNode;
    QObject::connect(ui.model(), &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex& parent, int, int) {
                         // Rows at the top level have an invalid parent and are passed over. The
                         // first insertion below a node starts the clock, and later batches don't
                         // restart it.
                         if (parent.isValid() && !sinceFirstNode.isValid())
                             sinceFirstNode.start();
                     });
    clock.start();
    // Has to run before the probe's first tick, which reads it.
    sinceTick.start();
    probe.start();
    ui.button("cmdConnect")->click();
    ui.waitIdle(600000);
    // Ends the gap measurement here, so that the counting below has no part in it.
    probe.stop();
    const double whole = seconds(clock);
    // The -1 stands for no insertion below a node. The number of entries is checked before this
    // figure is printed.
    const double intoTree = sinceFirstNode.isValid() ? seconds(sinceFirstNode) : -1;
    if (ui.childCount(server.address()) != TreeEntries) {
        std::fprintf(stderr, "the tree holds %d entries\n", ui.childCount(server.address()));
        return 1;
    }
    // The names themselves, as the model keeps them.
    const auto* model = static_cast<const FtpTreeModel*>(ui.model());
    const QModelIndex root = ui.node(server.address());
    qint64 text = 0;
    // Adds up the names at two bytes per UTF-16 unit, so a name of 12 characters counts 24 bytes.
    // Allocation overhead of the strings is not in this sum and stays in the per-entry figure.
    for (int i = 0; i < TreeEntries; ++i)
        text += model->name(model->index(i, 0, root)).size() * qint64(sizeof(QChar));
    ::malloc_trim(0);
    const qint64 resident = residentBytes() - before;
    const qint64 held = heapBytes() - heapBefore;
    // What the heap gained, less the names, shared among the entries: 110 MB held with 30 MB of
    // names would be 80 bytes per entry.
    const double perEntry = static_cast<double>(held - text) / TreeEntries;
    const double gapMs = static_cast<double>(longestGapNs) / 1e6;
    std::printf("tree       %lld entries: connect to tree shown %.2f s (listing sent, read and "
                "parsed included); listing's end to tree shown %.2f s (goal <= 1 s: %s); longest "
                "event-loop gap %.1f ms (goal <= 50 ms: %s); allocations held %.0f MB, %.1f bytes "
                "per entry above its name of %.0f bytes (goal <= 100: %s); resident %.0f MB "
                "more\n",
                TreeEntries, whole, intoTree, intoTree <= 1.0 ? "met" : "MISSED", gapMs,
                gapMs <= 50 ? "met" : "MISSED", static_cast<double>(held) / 1e6, perEntry,
                static_cast<double>(text) / TreeEntries, perEntry <= 100 ? "met" : "MISSED",
                static_cast<double>(resident) / 1e6);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Offscreen is just the default; a platform set by the caller is kept. It has to be settled
    // before QApplication is made.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Tested before anything else is set up, so this mode needs neither proftpd nor curl. The word
    // "tree" is therefore not taken as a folder.
    if (argc > 1 && qstrcmp(argv[1], "tree") == 0)
        return benchTree();
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1])
                           : QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                               ? QStringLiteral("/dev/shm")
                               : QDir::tempPath();
    // Set before the first temporary directory is made: QTemporaryDir takes its place from TMPDIR,
    // which puts the client's files into the chosen folder.
    qputenv("TMPDIR", QFile::encodeName(folder));
    const QString reason = ProftpdServer::unavailableReason();
    // A missing tool exits with 2, to tell "cannot run here" from a failed run, which exits with
    // 1.
    if (!reason.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("curl")).isEmpty()) {
        std::fprintf(
            stderr, "cannot run: %s\n",
            qPrintable(reason.isEmpty() ? QStringLiteral("curl is not installed") : reason));
        return 2;
    }
    ProftpdServer server;
    QString why;
    if (!server.start(&why)) {
        std::fprintf(stderr, "proftpd: %s\n", qPrintable(why));
        return 1;
    }
    server.makeFolder(QStringLiteral("incoming"));
    server.makeFolder(QStringLiteral("many"));
    // Empty files with the number padded to five digits, such as entry-00042.txt.
    for (int i = 0; i < ListedEntries; ++i)
        server.writeFile(QStringLiteral("many/entry-%1.txt").arg(i, 5, 10, QLatin1Char('0')), {});
    QTemporaryDir local;
    // One file lies on the server's side for the download, the other on the client's side for the
    // upload.
    if (!writeLargeFile(server.path(QStringLiteral("big.bin")), GiB) ||
        !writeLargeFile(local.filePath(QStringLiteral("up.bin")), GiB)) {
        std::fprintf(stderr, "cannot write the 1 GiB files\n");
        return 1;
    }
    const QString url = QStringLiteral("ftp://127.0.0.1:%1/").arg(server.port());
    std::printf("proftpd on %s, files of %lld bytes in %s, best of %d rounds, curl's command "
                "line alternating with Velmora's window\n",
                qPrintable(server.address()), GiB, qPrintable(folder), Rounds);

    test::TestEnvironment env;
    services().ftp = std::make_shared<CurlFtpService>();
    test::FtpWindowDriver ui;
    // This folder serves both directions: the window saves big.bin here, and up.bin is chosen from
    // its listing.
    ui.setLocalFolder(local.path());
    ui.button("cmdInternetOpen")->click();
    ui.typeConnection(server.address());
    if (!ui.click("cmdConnect") || !ui.node(server.address()).isValid()) {
        std::fprintf(stderr, "the window did not connect\n");
        return 1;
    }

    QList<double> oursDown, curlDown, oursUp, curlUp;
    for (int round = 0; round < Rounds; ++round) {
        // Selecting happens before the clock starts, so the time is that of the transfer command
        // alone.
        ui.select(server.address() + QStringLiteral("/big.bin"));
        QElapsedTimer clock;
        clock.start();
        // A dialog shown by the window counts as a failure, even if the click itself came to an
        // end in time.
        if (!ui.click("cmdGet", 600000) || !env.dialogs().shown.isEmpty()) {
            std::fprintf(stderr, "the download failed\n");
            return 1;
        }
        oursDown.append(seconds(clock));
        // Curl saves under its own name, so the big.bin checked after the rounds is the one the
        // window wrote.
        curlDown.append(
            runCurl({QStringLiteral("-s"), QStringLiteral("-o"),
                     local.filePath(QStringLiteral("curl.bin")), url + QStringLiteral("big.bin")}));

        ui.select(server.address() + QStringLiteral("/incoming"));
        if (!ui.selectLocalFile(QStringLiteral("up.bin"))) {
            std::fprintf(stderr, "the local file is not listed\n");
            return 1;
        }
        // Restarted after the folder and the file have been chosen, so that choosing isn't timed.
        clock.start();
        if (!ui.click("cmdPut", 600000) || !env.dialogs().shown.isEmpty()) {
            std::fprintf(stderr, "the upload failed\n");
            return 1;
        }
        oursUp.append(seconds(clock));
        // Curl uploads the same file into the same folder under another name, which leaves the
        // window's up.bin on the server for the size check.
        curlUp.append(runCurl({QStringLiteral("-s"), QStringLiteral("-T"),
                               local.filePath(QStringLiteral("up.bin")),
                               url + QStringLiteral("incoming/curl.bin")}));
    }
    // Checked once after the last round, outside the timed parts. It covers the files the window
    // transferred, not curl's.
    if (QFileInfo(local.filePath(QStringLiteral("big.bin"))).size() != GiB ||
        QFileInfo(server.path(QStringLiteral("incoming/up.bin"))).size() != GiB) {
        std::fprintf(stderr, "a transferred file has the wrong size\n");
        return 1;
    }
    report("download", best(oursDown), best(curlDown));
    report("upload", best(oursUp), best(curlUp));

    QList<double> listing, curlListing;
    const QString many = server.address() + QStringLiteral("/many");
    for (int round = 0; round < Rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        // The clock runs until activate returns; the count right after it confirms that the
        // entries are in the tree by then.
        ui.activate(many);
        listing.append(seconds(clock));
        if (ui.childCount(many) != ListedEntries) {
            std::fprintf(stderr, "the tree holds %d entries\n", ui.childCount(many));
            return 1;
        }
        // Activated again outside the clock, so that each timed activation is the first of a pair.
        ui.activate(many);
        // MLSD replaces curl's usual listing command, and the closing slash makes the address a
        // directory. The output is thrown away, so curl's figure is the listing without any tree.
        curlListing.append(
            runCurl({QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                     QStringLiteral("-X"), QStringLiteral("MLSD"), url + QStringLiteral("many/")}));
    }
    std::printf("listing    %d entries into the tree: median %.3f s, best %.3f s (goal < 0.5 s); "
                "curl MLSD to /dev/null: median %.3f s\n",
                ListedEntries, median(listing), best(listing), median(curlListing));

    // The client's own share: the same entries parsed from an MLSD answer, and put into the
    // tree from a session that answers at once.
    QByteArray answer;
    QList<FtpEntry> entries;
    // Builds the server's answer and the ready entries side by side with the same names, so
    // parsing and filling the tree are measured on equal input.
    for (int i = 0; i < ListedEntries; ++i) {
        const QByteArray name = "entry-" + QByteArray::number(i).rightJustified(5, '0') + ".txt";
        // An MLSD line is a run of facts, each closed by a semicolon, then one space and the name;
        // the space at the end of this text is that separator.
        answer += "modify=20261222154900;perm=adfrw;size=0;type=file;unique=FD01U1;UNIX.group="
                  "65534;UNIX.mode=0666;UNIX.owner=65534; " +
                  name + "\r\n";
        entries.append({QString::fromLatin1(name), ftpattribute::Normal});
    }
    QList<double> parsing;
    for (int round = 0; round < Rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        // Taking the size inside the timed part gives the count that is checked below; fewer or
        // more entries end the program with 1.
        const qsizetype parsed = ftp::parseMlsd(answer).size();
        parsing.append(seconds(clock));
        if (parsed != ListedEntries)
            return 1;
    }
    // The first window is closed and gets a moment to handle its events before the service is
    // replaced.
    ui.window->close();
    QTest::qWait(50);
    auto fake = std::make_shared<test::FakeFtpService>();
    fake->directories.insert(QStringLiteral("/"), {{QStringLiteral("many"), 16}});
    fake->directories.insert(QStringLiteral("/many"), entries);
    services().ftp = fake;
    // Made after the fake service is in place, so that this window's listing comes from memory and
    // not from a server.
    test::FtpWindowDriver alone;
    alone.button("cmdInternetOpen")->click();
    alone.typeConnection(QStringLiteral("fake"));
    alone.click("cmdConnect");
    // The folder appearing below the server's node is the sign that connecting worked.
    if (!alone.node(QStringLiteral("fake/many")).isValid())
        return 1;
    QList<double> tree;
    for (int round = 0; round < Rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        // The same pair of activations as against proftpd, but without network or parsing, so the
        // time is that of filling the tree.
        alone.activate(QStringLiteral("fake/many"));
        tree.append(seconds(clock));
        if (alone.childCount(QStringLiteral("fake/many")) != ListedEntries)
            return 1;
        alone.activate(QStringLiteral("fake/many"));
    }
    std::printf("           of which the client's own: MLSD parse median %.1f ms, into the tree "
                "median %.3f s\n",
                median(parsing) * 1000, median(tree));
    // A full run ends with the large tree as well, and its result becomes the exit status.
    return benchTree();
}
