#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace velmora::test {

// A real proftpd on a free loopback port, with a configuration and users of its own: "alice"
// with the password Password, and anonymous logins. Both land in root(), which the server
// shows as "/". Files under "slow" are sent and received at about 1 MB/s.
class ProftpdServer {
public:
    static inline const QString User = QStringLiteral("alice");
    static inline const QString Password = QStringLiteral("secret");

    struct Options {
        // Answer MLSD with "550 Unable to handle command", as servers without it do.
        bool refuseMlsd = false;
    };

    ProftpdServer();
    explicit ProftpdServer(Options options);
    ~ProftpdServer();
    ProftpdServer(const ProftpdServer&) = delete;
    ProftpdServer& operator=(const ProftpdServer&) = delete;

    // Why the server cannot run on this machine, or empty when it can.
    static QString unavailableReason();

    bool start(QString* why);
    // The logins every FTP test tries on both servers, as a test's data table: the columns
    // listOnly, anonymous and passive, a row for each listing path, login kind and mode.
    static void addLoginCases();
    // The two servers the FTP tests use: one listing with MLSD and one refusing it (so the
    // client falls back to LIST), both started and given the same files. False with the reason.
    static bool startPair(std::unique_ptr<ProftpdServer>& mlsd,
                          std::unique_ptr<ProftpdServer>& listOnly,
                          const std::function<void(const ProftpdServer&)>& fill, QString* why);
    // Kills the processes serving connections; the server goes on taking new ones.
    void killSessions();

    int port() const { return port_; }
    // "127.0.0.1:port", as typed into the server box.
    QString address() const;
    QString root() const;
    QString path(const QString& relative) const;

    void makeFolder(const QString& relative) const;
    void writeFile(const QString& relative, const QByteArray& bytes) const;
    QByteArray readFile(const QString& relative) const;

private:
    bool startOnce(QString* why);

    Options options_;
    QTemporaryDir dir_;
    QProcess process_;
    int port_ = 0;
};

} // namespace velmora::test
