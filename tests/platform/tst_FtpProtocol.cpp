/*
 * Feeds single listing lines, whole listings, directory replies and address strings to the parsers
 * in velmora::ftp and compares what comes back. The line parsers return an optional entry, so a
 * line that names nothing usable is an ordinary result here and not a failure. No session or
 * socket takes part: the input is literal text, and the cases share no state.
 */
#include "platform/FtpProtocol.h"
#include "support/Warnings.h"

#include <QtTest>

using namespace velmora;

Q_DECLARE_METATYPE(std::optional<FtpEntry>)

// The listing lines, replies and addresses the FTP session reads.
class FtpProtocolTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() before each data row as well as before each plain test, so the check is
    // set up again for every row.
    void init() { velmora::test::failOnUnexpectedWarnings(); }

    // In these rows directories expect 16 and everything else that is listed, links included,
    // expects 128. Rows without an entry carry 0, which is not compared.
    void listLines_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("mlsd");
        QTest::addColumn<QString>("name"); // empty: no entry
        QTest::addColumn<quint32>("attributes");
        QTest::newRow("mlsd dir") << QByteArray("type=dir;modify=20261222;perm=flcdmpe; pub")
                                  << true << QStringLiteral("pub") << 16u;
        // The facts end at the first blank, not at the last semicolon: after "Type=File;size=3;"
        // the rest, "a; b .txt", is the name. Fact names and values are matched in any case.
        QTest::newRow("mlsd file with spaces and ;") << QByteArray("Type=File;size=3; a; b .txt")
                                                     << true << QStringLiteral("a; b .txt") << 128u;
        QTest::newRow("mlsd symlink")
            << QByteArray("type=OS.unix=slink:/x; link") << true << QStringLiteral("link") << 128u;
        QTest::newRow("mlsd cdir") << QByteArray("type=cdir;perm=el; .") << true << QString() << 0u;
        QTest::newRow("mlsd pdir") << QByteArray("type=pdir; ..") << true << QString() << 0u;
        QTest::newRow("mlsd no name") << QByteArray("type=file; ") << true << QString() << 0u;
        QTest::newRow("mlsd utf-8") << QByteArray("type=file; \xd1\x84\xd0\xb0\xd0\xb9\xd0\xbb")
                                    << true << QStringLiteral("файл") << 128u;
        QTest::newRow("unix dir")
            << QByteArray("drwxr-xr-x   2 ftp      ftp          4096 Dec 22 15:49 incoming")
            << false << QStringLiteral("incoming") << 16u;
        // The date holds a year where other rows hold a time, and the two blanks inside the name
        // must survive, so the name can't be rebuilt from split words.
        QTest::newRow("unix file, year, spaces")
            << QByteArray("-rw-r--r--   1 0 0 12 Jan  3  2025 two  words") << false
            << QStringLiteral("two  words") << 128u;
        // One column fewer before the size: the parser can't find the date and the name by a fixed
        // column number.
        QTest::newRow("unix without group") << QByteArray("-rw-r--r-- 1 ftp 12 Mar 1 10:00 f")
                                            << false << QStringLiteral("f") << 128u;
        // The target after " -> " is cut off, and a link counts as a file even though /pub may be
        // a directory.
        QTest::newRow("unix link") << QByteArray("lrwxrwxrwx 1 0 0 4 Dec 22 15:49 up -> /pub")
                                   << false << QStringLiteral("up") << 128u;
        QTest::newRow("unix dot entries kept")
            << QByteArray("drwxr-xr-x 2 0 0 4096 Dec 22 15:49 ..") << false << QStringLiteral("..")
            << 16u;
        QTest::newRow("total") << QByteArray("total 12") << false << QString() << 0u;
        QTest::newRow("dos dir") << QByteArray("12-22-26  03:49PM       <DIR>          My Files")
                                 << false << QStringLiteral("My Files") << 16u;
        QTest::newRow("dos file") << QByteArray("01-03-2025  10:00        1234 readme.txt") << false
                                  << QStringLiteral("readme.txt") << 128u;
        // Names keep their blanks, at either end.
        QTest::newRow("unix blanks around the name")
            << QByteArray("-rw-r--r-- 1 0 0 12 Dec 22 15:49  two blanks  ") << false
            << QStringLiteral(" two blanks  ") << 128u;
        // A single blank parts the size from the name; the second one before "lead" belongs to the
        // name.
        QTest::newRow("dos blanks around the name")
            << QByteArray("12-22-26  03:49PM                   12  lead and trail ") << false
            << QStringLiteral(" lead and trail ") << 128u;
        // There is one blank more after <DIR> here than in "dos dir", and that extra one is the
        // name's.
        QTest::newRow("dos dir with a leading blank")
            << QByteArray("12-22-26  03:49PM       <DIR>           lead") << false
            << QStringLiteral(" lead") << 16u;
        QTest::newRow("dos dir in lower case")
            << QByteArray("12-22-26  03:49PM       <dir>          low") << false
            << QStringLiteral("low") << 16u;
        QTest::newRow("mlsd blanks around the name") << QByteArray("type=file;size=1;  spaced ")
                                                     << true << QStringLiteral(" spaced ") << 128u;
        // A carriage return inside a name makes the whole line void; the name is not cut at it.
        QTest::newRow("name with CR") << QByteArray("type=file; a\rb") << true << QString() << 0u;
        QTest::newRow("garbage") << QByteArray("hello world this is not a listing") << false
                                 << QString() << 0u;
    }
    void listLines() {
        QFETCH(QByteArray, line);
        QFETCH(bool, mlsd);
        QFETCH(QString, name);
        QFETCH(quint32, attributes);
        const std::optional<FtpEntry> entry =
            mlsd ? ftp::parseMlsdLine(line) : ftp::parseListLine(line);
        // An empty expected name stands for "no entry". This comparison comes first, so below it a
        // present entry is known to be wanted.
        QCOMPARE(entry.has_value(), !name.isEmpty());
        if (entry) {
            QCOMPARE(entry->name, name);
            QCOMPARE(entry->attributes, attributes);
        }
    }

    void wholeListingsKeepTheServersOrder() {
        // Lines may end in CRLF or in LF alone. Of the five here, the cdir entry and the blank
        // line yield nothing, leaving b, a, c, unsorted.
        const QList<FtpEntry> mlsd =
            ftp::parseMlsd("type=cdir; .\r\ntype=file; b\r\ntype=dir; a\r\n\r\ntype=file; c\n");
        QCOMPARE(mlsd, (QList<FtpEntry>{{QStringLiteral("b"), 128},
                                        {QStringLiteral("a"), 16},
                                        {QStringLiteral("c"), 128}}));
        const QList<FtpEntry> list =
            ftp::parseList("total 8\r\n-rw-r--r-- 1 0 0 1 Dec 22 15:49 z\r\n"
                           "drwxr-xr-x 2 0 0 4096 Dec 22 15:49 y\r\n");
        // The third value is the size column, 1 for z and 4096 for y; "total 8" leaves no entry.
        QCOMPARE(list,
                 (QList<FtpEntry>{{QStringLiteral("z"), 128, 1}, {QStringLiteral("y"), 16, 4096}}));
    }

    void replies() {
        QCOMPARE(ftp::directoryOfReply(QStringLiteral("257 \"/pub\" is the current directory")),
                 QStringLiteral("/pub"));
        // Inside the quotes a doubled quote stands for one. After q come three: the first two give
        // one quote character, the third closes the path.
        QCOMPARE(ftp::directoryOfReply(QStringLiteral("257 \"/a \"\"q\"\"\" ok")),
                 QStringLiteral("/a \"q\""));
        QVERIFY(!ftp::directoryOfReply(QStringLiteral("257 no quotes")));
    }

    void addresses() {
        // Flattens the result to "host|port" or "none", so that one string comparison covers both
        // fields and the refusal.
        const auto parsed = [](const char* text) {
            const auto hp = ftp::parseHostPort(QLatin1String(text));
            return hp ? hp->host + u'|' + QString::number(hp->port) : QStringLiteral("none");
        };
        QCOMPARE(parsed("ftp.example"), QStringLiteral("ftp.example|0"));
        QCOMPARE(parsed("127.0.0.1:2121"), QStringLiteral("127.0.0.1|2121"));
        QCOMPARE(parsed("[::1]:21"), QStringLiteral("::1|21"));
        // Several colons without brackets are read as a bare IPv6 address, not as a host with port
        // 1. Port 0 means the text named none.
        QCOMPARE(parsed("::1"), QStringLiteral("::1|0"));
        // Ports run from 1 to 65535. Since 0 already means "no port given", an explicit ":0" is
        // refused like 65536.
        for (const char* bad : {"", "host:", "host:0", "host:65536", "host:x1", "a b", "user@host",
                                "host/path", "[::1", "[::1]x"})
            QCOMPARE(parsed(bad), QStringLiteral("none"));
    }
};

QTEST_GUILESS_MAIN(FtpProtocolTest)
#include "tst_FtpProtocol.moc"
