#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

namespace velmora {

// Error numbers of the FTP session, as the Windows Internet library numbers them, so that a
// report reads the same on every platform.
namespace ftperror {
inline constexpr quint32 FileNotFound = 2;      // a local file to upload is missing
inline constexpr quint32 AccessDenied = 5;      // a local file cannot be created or read
inline constexpr quint32 InvalidHandle = 6;     // a call on a connection already closed
inline constexpr quint32 NoMoreFiles = 18;      // a listing without entries
inline constexpr quint32 WriteFault = 29;       // writing a local file failed
inline constexpr quint32 ReadFault = 30;        // reading a local file failed
inline constexpr quint32 DiskFull = 112;        // no room left for a local file
inline constexpr quint32 InvalidName = 123;     // a remote name holds CR, LF or NUL
inline constexpr quint32 Timeout = 12002;       // the server did not answer in time
inline constexpr quint32 ExtendedError = 12003; // the server answered with an error text
inline constexpr quint32 InternalError = 12004;
inline constexpr quint32 InvalidUrl = 12005;         // a server or proxy text that is unusable
inline constexpr quint32 UnrecognizedScheme = 12006; // a proxy of an unknown kind
inline constexpr quint32 NameNotResolved = 12007;
inline constexpr quint32 OperationCancelled = 12017; // stopped by the user
inline constexpr quint32 CannotConnect = 12029;
inline constexpr quint32 ConnectionAborted = 12030; // the connection broke during the call
} // namespace ftperror

// Transfer flags, with the Windows library's values.
enum class FtpTransferType : quint32 { Ascii = 1, Binary = 2 };

// Attribute bits of a listed entry, as the Windows library reports them.
namespace ftpattribute {
inline constexpr quint32 Directory = 16;
inline constexpr quint32 Normal = 128;
} // namespace ftpattribute

struct FtpEntry {
    QString name;
    quint32 attributes = ftpattribute::Normal;
    // In bytes, as the listing gave it; -1 when it gave none.
    qint64 size = -1;

    bool operator==(const FtpEntry&) const = default;
};

// What one listing brought: the entries in the server's order, and whether it was cut off at
// the session's limits (too many entries or too many bytes).
struct FtpListing {
    QList<FtpEntry> entries;
    bool cut = false;
};

// How long the session waits and how much of a listing it takes.
struct FtpLimits {
    // For the connection and the server's greeting.
    int connectTimeoutMs = 30000;
    // A reply that does not come, or a listing or transfer that moves no byte, for so long
    // fails with Timeout.
    int idleTimeoutSeconds = 60;
    qsizetype maxEntries = 1000000;
    qint64 maxListingBytes = qint64(256) << 20;
};

// A download: the size the listing gave (a shorter file fails with ConnectionAborted), and
// where to go on from.
struct FtpDownload {
    qint64 expectedSize = -1;
    // Bytes of the partial file to keep and go on from (with REST); 0 starts afresh.
    qint64 resumeFrom = 0;
};

// Where a download is written until it is complete. A download that fails or is stopped
// leaves it there, so that the next download of the same file can go on from it.
inline QString partialFilePath(const QString& localPath) {
    return localPath + QStringLiteral(".part");
}

struct FtpLogin {
    // "host" or "host:port"; a bracketed IPv6 address may carry a port as well.
    QString server;
    // Empty for an anonymous login.
    QString user;
    QString password;
    bool passive = true;
};

// Bytes moved so far and the whole size (-1 when the server did not say). Runs on the thread
// of the transfer.
using FtpProgress = std::function<void(qint64 done, qint64 total)>;

// One logged-in connection to one FTP server: one control connection serves every call. The
// calls block until done; make them from one thread at a time. Each returns false on failure,
// after which the Internet handle's lastError() says why. Destroying it closes the connection.
class FtpConnection {
public:
    virtual ~FtpConnection() = default;

    // Makes `directory` (absolute, or relative to the current one) the current directory.
    virtual bool setCurrentDirectory(const QString& directory) = 0;
    // The entries of the current directory in the server's order; false with NoMoreFiles when
    // it has none. A listing broken off by an error returns false and keeps the entries that
    // arrived before it; one cut at the limits returns true with `cut` set.
    virtual bool list(FtpListing& listing) = 0;
    // Copies the remote file (relative to the current directory) to `localPath`, replacing an
    // existing file only once the whole file has arrived; until then it is written to
    // partialFilePath(localPath). The file is every byte sent until the data connection closes,
    // whatever size the server gave.
    virtual bool get(const QString& remoteName, const QString& localPath, FtpTransferType type,
                     const FtpProgress& progress, const FtpDownload& download = {}) = 0;
    // Stores the local file under `remoteName` in the current directory.
    virtual bool put(const QString& localPath, const QString& remoteName, FtpTransferType type,
                     const FtpProgress& progress) = 0;
};

// The Internet handle: opened once, with or without a proxy, it makes connections and keeps
// the result of the last call made through it or its connections.
class FtpInternet {
public:
    virtual ~FtpInternet() = default;

    // Connects and logs in; nullptr on failure.
    virtual std::unique_ptr<FtpConnection> connect(const FtpLogin& login) = 0;

    virtual quint32 lastError() const = 0;
    // The text of the server's last reply (every line of it) and its number.
    virtual QString lastResponse(quint32* number) const = 0;

    // May be called from any thread: the call running now, or else the next one, ends early
    // with OperationCancelled.
    virtual void stop() = 0;
    // Forgets a stop that no call has taken: the next call runs. Call it only while no call
    // runs, as a new command begins.
    virtual void forgetStop() = 0;
    // May be called from any thread: stops at once and drops the connections without waiting
    // for the server; they fail from then on.
    virtual void abort() = 0;
};

class FtpService {
public:
    virtual ~FtpService() = default;

    // `proxy`: empty for direct access; "host[:port]" for an FTP gateway that takes
    // "user@server" as the user name; "socks5://host:port" or "http://host:port" (a CONNECT
    // tunnel) for those proxies. On failure nullptr, and `error` holds the reason.
    virtual std::unique_ptr<FtpInternet> open(const QString& proxy, quint32* error) = 0;
};

} // namespace velmora
