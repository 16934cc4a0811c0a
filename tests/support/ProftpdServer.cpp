/*
 * Runs a real proftpd for tests out of a temporary folder that holds its configuration, user
 * files, logs and the served tree. The constructor prepares the folders; start() writes the files,
 * launches the process and waits for its greeting, and tries again on a new port when an attempt
 * fails. Test files can be placed before or after start(), because they go straight to disk under
 * root() and not through FTP. The destructor ends the sessions before the server that forked them,
 * and the folder is removed after the process, as dir_ is declared before process_.
 */
#include "support/ProftpdServer.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <csignal>
#include <unistd.h>

namespace velmora::test {

namespace {

// Mode 0777: the FTP users have the unprivileged id 65534 while the folders belong to root, so it
// is the bits for others that let them write there.
constexpr QFileDevice::Permissions Open =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
    QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
    QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// Searches just the two sbin folders, because findExecutable() ignores PATH once it is given
// folders. Empty when neither holds the program.
QString proftpdProgram() {
    return QStandardPaths::findExecutable(QStringLiteral("proftpd"),
                                          {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
}

// Listening on port 0 makes the system choose a port, which the probe gives up again on return.
// Another process can take it before proftpd binds it, so a caller must be ready to fail and ask
// for a new one. The result 0 means that listening failed.
int freePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// The mode is set after writing, so the umask that applies at creation does not cut it down, and a
// file that was already there gets it too.
bool writeText(const QString& path, const QByteArray& text, QFileDevice::Permissions mode) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size())
        return false;
    f.close();
    return f.setPermissions(mode);
}

// An MD5 crypt of the password, as the server's user file wants it.
QByteArray passwordHash(const QString& password) {
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("passwd"), QStringLiteral("-1"), QStringLiteral("-stdin")});
    // The password goes in through stdin, so it does not show in the process list. Closing the
    // channel then tells openssl that no more input comes.
    openssl.write(password.toUtf8() + '\n');
    openssl.closeWriteChannel();
    openssl.waitForFinished(5000);
    // The newline has to go, since the hash is placed in the middle of a line of the user file.
    return openssl.readAllStandardOutput().trimmed();
}

} // namespace

ProftpdServer::ProftpdServer()
    : ProftpdServer(Options{}) {}

ProftpdServer::ProftpdServer(Options options)
    : options_(options) {
    // QTemporaryDir makes its folder for the owner alone. Mode 0755 lets a session running as id
    // 65534 pass through it to root().
    QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                           QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                           QFileDevice::ExeGroup);
    QDir().mkpath(root());
    QFile::setPermissions(root(), Open);
}

ProftpdServer::~ProftpdServer() {
    if (process_.state() != QProcess::NotRunning) {
        // The sessions go first: they are found by their parent id, which changes once the server
        // has ended.
        killSessions();
        process_.terminate();
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }
}

QString ProftpdServer::unavailableReason() {
    if (proftpdProgram().isEmpty())
        return QStringLiteral("proftpd is not installed (Debian package proftpd-core)");
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
        return QStringLiteral("openssl is needed to write the FTP server's user file");
    if (::geteuid() != 0)
        return QStringLiteral("proftpd needs root to confine its users to their folder (chroot)");
    return {};
}

QString ProftpdServer::root() const {
    return dir_.filePath(QStringLiteral("root"));
}

QString ProftpdServer::path(const QString& relative) const {
    return QDir(root()).filePath(relative);
}

QString ProftpdServer::address() const {
    return QStringLiteral("127.0.0.1:%1").arg(port_);
}

// Missing parents are created as well, but only the last folder gets the open mode: for "a/b", "a"
// keeps what the umask leaves it.
void ProftpdServer::makeFolder(const QString& relative) const {
    QDir().mkpath(path(relative));
    QFile::setPermissions(path(relative), Open);
}

// Mode 0666, so FTP users may overwrite the file. Its folder must exist already, since opening a
// file creates none.
void ProftpdServer::writeFile(const QString& relative, const QByteArray& bytes) const {
    writeText(path(relative), bytes,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                  QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther);
}

// A file that cannot be opened gives the same result as an empty one.
QByteArray ProftpdServer::readFile(const QString& relative) const {
    QFile f(path(relative));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each attempt takes a new port and writes the files again. why must point to a string; after five
// failures it holds the reason of the last one.
bool ProftpdServer::start(QString* why) {
    for (int attempt = 0; attempt < 5; ++attempt)
        if (startOnce(why))
            return true;
    return false;
}

bool ProftpdServer::startOnce(QString* why) {
    port_ = freePort();
    if (port_ == 0) {
        *why = QStringLiteral("no free port on 127.0.0.1");
        return false;
    }
    makeFolder(QStringLiteral("slow"));
    const QByteArray id = "65534";
    const QByteArray home = root().toUtf8();
    // Lines in passwd format: name, hash, user id, group id, an empty comment, home and shell. The
    // hash "*" matches no password, so "ftp" gets in only through the Anonymous block below.
    const QByteArray users = User.toUtf8() + ':' + passwordHash(Password) + ':' + id + ':' + id +
                             "::" + home + ":/bin/false\n" + "ftp:*:" + id + ':' + id +
                             "::" + home + ":/bin/false\n";
    const QString usersFile = dir_.filePath(QStringLiteral("passwd"));
    const QString groupsFile = dir_.filePath(QStringLiteral("group"));
    const auto privateMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!writeText(usersFile, users, privateMode) ||
        !writeText(groupsFile, "nogroup:x:" + id + ":\n", privateMode)) {
        *why = QStringLiteral("cannot write the server's user files");
        return false;
    }
    const QByteArray folder = dir_.path().toUtf8();
    // DefaultRoot ~ locks the user into the home folder, which is root(), and the Anonymous block
    // does the same for "ftp". RequireValidShell is off because both accounts have /bin/false as
    // their shell. TransferRate counts kilobytes per second, so 1024 is about 1 MB/s; the slow
    // folder is named twice because the Anonymous block is a context of its own.
    QByteArray conf = "ServerType standalone\n"
                      "ServerName \"Velmora test\"\n"
                      "DefaultAddress 127.0.0.1\n"
                      "SocketBindTight on\n"
                      "UseIPv6 off\n"
                      "Port " +
                      QByteArray::number(port_) +
                      "\n"
                      "User nobody\n"
                      "Group nogroup\n"
                      "AuthOrder mod_auth_file.c\n"
                      "AuthUserFile " +
                      usersFile.toUtf8() +
                      "\n"
                      "AuthGroupFile " +
                      groupsFile.toUtf8() +
                      "\n"
                      "RequireValidShell off\n"
                      "UseFtpUsers off\n"
                      "DefaultRoot ~\n"
                      "UseReverseDNS off\n"
                      "DelayTable none\n"
                      "WtmpLog off\n"
                      "MaxInstances 64\n"
                      "PidFile " +
                      folder + "/proftpd.pid\nScoreboardFile " + folder +
                      "/scoreboard\nServerLog " + folder + "/server.log\nSystemLog " + folder +
                      "/system.log\nTransferLog " + folder +
                      "/xfer.log\n"
                      "AllowOverwrite on\n"
                      "Umask 000\n"
                      "<Directory " +
                      home +
                      "/slow>\n"
                      "  TransferRate RETR,STOR 1024\n"
                      "</Directory>\n"
                      "<Anonymous " +
                      home +
                      ">\n"
                      "  User ftp\n"
                      "  Group nogroup\n"
                      "  UserAlias anonymous ftp\n"
                      "  RequireValidShell off\n"
                      "  AllowOverwrite on\n"
                      "  <Directory " +
                      home +
                      "/slow>\n"
                      "    TransferRate RETR,STOR 1024\n"
                      "  </Directory>\n"
                      "</Anonymous>\n";
    if (options_.refuseMlsd)
        conf += "<Limit MLSD MLST>\n  DenyAll\n</Limit>\n";
    const QString confFile = dir_.filePath(QStringLiteral("proftpd.conf"));
    if (!writeText(confFile, conf, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        *why = QStringLiteral("cannot write the server's configuration");
        return false;
    }
    process_.setProcessChannelMode(QProcess::MergedChannels);
    // With -n proftpd stays in the foreground, so process_ is the server itself and killSessions()
    // can take its process id as the parent of the sessions.
    process_.start(proftpdProgram(), {QStringLiteral("-n"), QStringLiteral("-c"), confFile});
    if (!process_.waitForStarted(3000)) {
        *why = QStringLiteral("proftpd did not start: ") + process_.errorString();
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000) {
        if (process_.state() == QProcess::NotRunning) {
            *why = QStringLiteral("proftpd ended: ") + QString::fromUtf8(process_.readAll());
            return false;
        }
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port_));
        // An open port alone does not prove that FTP is being served; the greeting 220 does. One
        // try may wait 1.2 seconds, so the last can end a little after the five seconds.
        if (probe.waitForConnected(200) && probe.waitForReadyRead(1000) &&
            probe.readAll().startsWith("220")) {
            probe.disconnectFromHost();
            return true;
        }
        QThread::msleep(20);
    }
    *why = QStringLiteral("proftpd did not answer on port %1").arg(port_);
    // Ends the silent server, so that the next attempt can use process_ again: a QProcess runs one
    // program at a time.
    process_.kill();
    process_.waitForFinished(3000);
    return false;
}

void ProftpdServer::killSessions() {
    const qint64 server = process_.processId();
    // processId() is 0 when nothing runs, and a parent id of 0 would match init.
    if (server <= 0)
        return;
    QDirIterator processes(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (processes.hasNext()) {
        const QString folder = processes.next();
        bool number = false;
        const qint64 pid = QFileInfo(folder).fileName().toLongLong(&number);
        if (!number)
            continue;
        QFile stat(folder + QStringLiteral("/stat"));
        // The process may have ended since its folder was listed.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces, so read after its ")".
        const QByteArray text = stat.readAll();
        // For "812 (proftpd) S 790 1" the text after the ")" and its space is "S 790 1", so
        // fields[1] is the parent id, 790.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toLongLong() == server)
            ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
}

// Four rows do for eight combinations: in any two columns each pair of values still occurs once,
// as with listOnly and passive: false/true, false/false, true/false, true/true.
void ProftpdServer::addLoginCases() {
    QTest::addColumn<bool>("listOnly");
    QTest::addColumn<bool>("anonymous");
    QTest::addColumn<bool>("passive");
    QTest::newRow("MLSD, user, passive") << false << false << true;
    QTest::newRow("MLSD, anonymous, active") << false << true << false;
    QTest::newRow("LIST, user, active") << true << false << false;
    QTest::newRow("LIST, anonymous, passive") << true << true << true;
}

bool ProftpdServer::startPair(std::unique_ptr<ProftpdServer>& mlsd,
                              std::unique_ptr<ProftpdServer>& listOnly,
                              const std::function<void(const ProftpdServer&)>& fill, QString* why) {
    // Servers the pointers held before are stopped by these assignments. If a start fails, the new
    // ones stay with the caller, and fill is not called.
    mlsd = std::make_unique<ProftpdServer>();
    listOnly = std::make_unique<ProftpdServer>(Options{true});
    if (!mlsd->start(why) || !listOnly->start(why))
        return false;
    fill(*mlsd);
    fill(*listOnly);
    return true;
}

} // namespace velmora::test
