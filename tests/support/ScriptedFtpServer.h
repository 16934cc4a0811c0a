#pragma once

#include "support/ThreadedTcpServer.h"

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QString>
#include <mutex>

class QTcpServer;
class QTcpSocket;

namespace velmora::test {

// An FTP server of a few lines on a free loopback port, on a thread of its own, that logs
// anyone in and then behaves as its script says: the misbehaving servers the FTP client must
// survive. It serves passive mode only (EPSV and PASV) and one directory, whatever the path.
class ScriptedFtpServer final : public ThreadedTcpServer {
public:
    enum class Listing {
        Bytes,     // the listing's bytes, then the data connection closed and the listing's end
        Stall,     // "150", then nothing
        Endless,   // MLSD lines without end
        Generated, // `generatedEntries` MLSD lines of files, then the listing's end
    };
    struct Script {
        bool greet = true;
        // Answer MLSD with 500, so that the client lists with LIST.
        bool refuseMlsd = false;
        Listing listing = Listing::Bytes;
        QByteArray listingBytes;
        qint64 generatedEntries = 0;
        // The final reply of a listing.
        QByteArray listingEnd = "226 Transfer complete.";
        // What RETR sends (whatever the name; from the offset of a REST before it), and its
        // final reply.
        QByteArray file;
        QByteArray fileEnd = "226 Transfer complete.";
        // What SIZE answers (213 and the number); -1 refuses it.
        qint64 fileSize = -1;
    };

    explicit ScriptedFtpServer(Script script);
    ~ScriptedFtpServer() override;

    // "127.0.0.1:port", as typed into the server box.
    QString address() const;
    // The commands received, one a line, in order.
    QByteArray commands() const;

private:
    struct Session {
        QByteArray input;
        QPointer<QTcpServer> passive;
        QPointer<QTcpSocket> data;
        QByteArray pending; // a command that waits for the data connection
        qint64 generated = 0;
        qint64 restart = 0; // where the next RETR starts (REST)
    };

    void serve(QTcpSocket* control) override;
    void read(QTcpSocket* control);
    void command(QTcpSocket* control, const QByteArray& line);
    void openPassive(QTcpSocket* control, bool extended);
    void startData(QTcpSocket* control);
    void sendAndEnd(QTcpSocket* control, const QByteArray& bytes, const QByteArray& end);
    void topUp(QTcpSocket* control);

    Script script_;
    QHash<QTcpSocket*, Session> sessions_;
    mutable std::mutex mutex_;
    QByteArray commands_;
};

} // namespace velmora::test
