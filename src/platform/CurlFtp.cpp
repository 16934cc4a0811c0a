/*
 * Carries out FTP sessions with libcurl. The service turns the proxy text into a setting and
 * returns an Internet object, whose connect() creates and logs in connections. Each connection
 * owns one curl handle and reuses it, so the logged-in control connection can serve call after
 * call. A call clears the traces of the last one, prepares the handle, runs curl, and ends by
 * writing its result into the state shared by the Internet object and its connections. Stop and
 * abort requests travel through that same state, and the progress callback picks them up while
 * curl is running.
 */
#include "platform/CurlFtp.h"

#include "platform/CurlLibrary.h"
#include "platform/FtpProtocol.h"

#include <QElapsedTimer>
#include <QFile>
#include <QUrl>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <curl/curl.h>
#include <mutex>
#include <set>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora {

namespace {

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CommandList = std::unique_ptr<curl_slist, ListDeleter>;
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

// What the Internet handle and its connections share: the result of the last call, the
// requests to stop, and the sockets open now, which an abort shuts down so that a call waiting
// on one returns at once.
struct SharedState {
    // Guards the last error and the last reply. The two flags below are atomic instead, so that
    // the progress callback can read them on each report without taking the lock.
    mutable std::mutex mutex;
    quint32 lastError = 0;
    QString lastResponse;
    quint32 responseNumber = 0;
    // Lasts until the current call ends: succeed() and fail() both clear it.
    std::atomic<bool> stopRequested{false};
    // Once set it is not cleared, so it ends the work of all connections that share this state.
    std::atomic<bool> aborted{false};
    FtpLimits limits;

    // Held while a socket is registered, closed or shut down, so that the set and the open
    // descriptors agree.
    std::mutex socketsMutex;
    std::set<curl_socket_t> sockets;

    // Shuts the sockets down but does not close them. curl still owns the descriptors, and closing
    // one here would free its number for reuse while curl went on using it.
    void shutDownSockets() {
        std::lock_guard lock(socketsMutex);
        for (curl_socket_t socket : sockets)
            ::shutdown(socket, SHUT_RDWR);
    }
};

// Gateway uses the gateway field, Curl uses curlProxy and tunnel, and Direct uses none of them.
struct ProxySetting {
    enum class Kind { Direct, Gateway, Curl } kind = Kind::Direct;
    ftp::HostPort gateway;
    QByteArray curlProxy;
    bool tunnel = false;
};

constexpr int DefaultPort = 21;
// The sizes are long because libcurl takes its numeric options as long. They come to 524288 bytes
// for receiving and 65536 for uploading.
constexpr long BufferSize = 512 * 1024;
constexpr long UploadBufferSize = 64 * 1024;

// An IPv6 address needs brackets before a port can follow it: "::1" becomes "[::1]", while
// "ftp.example" stays as it is.
QString bracketed(const QString& host) {
    return host.contains(u':') ? u'[' + host + u']' : host;
}

// The URL path of a directory counted from the server's top ("%2F" is the leading "/"), so
// that curl changes to it with one CWD.
QByteArray directoryUrlPath(const QString& directory) {
    // "/pub/my files" becomes "/%2Fpub/my%20files/", and "/" becomes "/%2F". Empty segments are
    // skipped, so "//pub" equals "/pub". Encoding keeps characters such as "#" and "?" in a name
    // from being read as URL syntax.
    QByteArray path = "/%2F";
    const QStringList segments = directory.split(u'/', Qt::SkipEmptyParts);
    for (const QString& segment : segments)
        path += QUrl::toPercentEncoding(segment) + '/';
    return path;
}

// No slash follows the name, so curl takes it as a file: "/pub" and "a#1.txt" give
// "/%2Fpub/a%231.txt".
QByteArray fileUrlPath(const QString& directory, const QString& name) {
    return directoryUrlPath(directory) + QUrl::toPercentEncoding(name);
}

// The caller names the error for codes not listed here, such as AccessDenied for a failed open and
// WriteFault for a failed write. It must pass errno before another call can change it.
quint32 errorOfErrno(int code, quint32 otherwise) {
    switch (code) {
    case ENOSPC:
    case EDQUOT:
        return ftperror::DiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return ftperror::AccessDenied;
    case ENOENT:
    case ENOTDIR:
        return ftperror::FileNotFound;
    default:
        return otherwise;
    }
}

// One FTP session, meant for one call at a time: the callbacks find the running call's file,
// reader and counters in its members. The current directory is kept here as a path and sent in
// full with each URL, so a call does not depend on where the server was left by the one before.
class CurlFtpConnection final : public FtpConnection {
public:
    // curl_easy_init() may return null; login() checks for that before the handle is used.
    CurlFtpConnection(std::shared_ptr<SharedState> state, ProxySetting proxy)
        : state_(std::move(state))
        , proxy_(std::move(proxy))
        , easy_(curl_easy_init()) {}

    ~CurlFtpConnection() override {
        // After an abort the server is not waited for: the control connection is cut before
        // curl would send QUIT and wait for the answer.
        if (state_->aborted)
            state_->shutDownSockets();
        // Cleaning up the handle closes its sockets through onCloseSocket(), which works on
        // state_, so the state must still be alive at this point.
        easy_.reset();
        password_.fill('\0');
    }

    // Connects and logs in; the login directory becomes the current one.
    bool login(const FtpLogin& login) {
        begin();
        if (!easy_)
            return fail(ftperror::InternalError);
        const std::optional<ftp::HostPort> server = ftp::parseHostPort(login.server.trimmed());
        if (!server)
            return fail(ftperror::InvalidUrl);
        passive_ = login.passive;
        if (proxy_.kind == ProxySetting::Kind::Gateway) {
            // The gateway takes the real server in the user name.
            host_ = proxy_.gateway.host;
            // A port of 0 means that none was given, and the FTP default takes its place.
            port_ = proxy_.gateway.port != 0 ? proxy_.gateway.port : DefaultPort;
            QString target = bracketed(server->host);
            if (server->port != 0 && server->port != DefaultPort)
                target += u':' + QString::number(server->port);
            // The anonymous name has to be spelled out here, because the user name is what carries
            // the real server to the gateway.
            const QString user = login.user.isEmpty() ? QStringLiteral("anonymous") : login.user;
            user_ = (user + u'@' + target).toUtf8();
            password_ = login.user.isEmpty() && login.password.isEmpty()
                            ? QByteArrayLiteral("ftp@example.com")
                            : login.password.toUtf8();
            credentials_ = true;
        } else {
            host_ = server->host;
            port_ = server->port != 0 ? server->port : DefaultPort;
            // Without a user name prepare() sets neither name nor password, and curl makes its own
            // anonymous login.
            credentials_ = !login.user.isEmpty();
            user_ = login.user.toUtf8();
            password_ = login.password.toUtf8();
        }
        // The control connection is made of text lines. A line break inside the name or password
        // would end the command early and turn the rest into a command of its own.
        if (user_.contains('\r') || user_.contains('\n') || password_.contains('\r') ||
            password_.contains('\n'))
            return fail(ftperror::InvalidName);

        // curl keeps a pointer to the URL handle, not a copy, so the handle must live until the
        // call has run. That is why the caller owns it and prepare() only fills it.
        UrlHandle url;
        if (!prepare("/", url))
            return false;
        // With NOBODY curl connects and logs in without transferring a listing.
        curllib::setOption(easy_.get(), CURLOPT_NOBODY, 1L);
        if (!perform())
            return false;
        // The entry path is the directory the server reported after login. If it is missing or not
        // absolute, "/" is assumed, since cwd_ must be counted from the top.
        const char* entry = nullptr;
        curllib::getInfo(easy_.get(), CURLINFO_FTP_ENTRY_PATH, &entry);
        cwd_ = entry != nullptr && entry[0] == '/' ? QString::fromUtf8(entry) : QStringLiteral("/");
        return succeed();
    }

    bool setCurrentDirectory(const QString& directory) override {
        begin();
        if (!ftp::isSendableName(directory))
            return fail(ftperror::InvalidName);
        // A relative name is added to the current directory: "new" inside "/pub" gives "/pub/new".
        const QString target = directory.startsWith(u'/') ? directory : joined(cwd_, directory);
        UrlHandle url;
        if (!prepare(directoryUrlPath(target), url))
            return false;
        curllib::setOption(easy_.get(), CURLOPT_NOBODY, 1L);
        if (!perform())
            return false;
        // Changed only after the server has accepted the directory, so a failed call leaves the
        // old one in force.
        cwd_ = target;
        return succeed();
    }

    bool list(FtpListing& listing) override {
        begin();
        listing = {};
        if (!mlsdRefused_) {
            const bool listed = listWith(ftp::ListingFormat::Mlsd, listing);
            // A server that does not know MLSD refuses it with 500, 502 or 550 before sending
            // anything; LIST then.
            if (listed || listingBytes_ > 0 || replyCode_ < 500)
                return listed;
            // Starts LIST with an empty result, free of whatever the refused attempt left behind.
            listing = {};
        }
        const bool listed = listWith(ftp::ListingFormat::List, listing);
        // MLSD is given up for later listings only once LIST has succeeded or sent data. When both
        // fail without sending anything, as for a directory that cannot be opened, the next call
        // tries MLSD again.
        if (listed || listingBytes_ > 0)
            mlsdRefused_ = true;
        return listed;
    }

    bool get(const QString& remoteName, const QString& localPath, FtpTransferType type,
             const FtpProgress& progress, const FtpDownload& download) override {
        begin();
        if (!ftp::isSendableName(remoteName))
            return fail(ftperror::InvalidName);
        // The file arrives in the partial file beside the target and replaces the target only
        // once complete: a failed or stopped transfer leaves the target as it was, and the
        // partial file to go on from. In ASCII the bytes on the wire are not those of the
        // file, so an ASCII download always starts afresh.
        const bool ascii = type == FtpTransferType::Ascii;
        qint64 resumeFrom = ascii ? 0 : qMax<qint64>(0, download.resumeFrom);
        QFile file(partialFilePath(localPath));
        // Append keeps what is already there and writes after it, as going on needs. Unbuffered
        // makes a failed write show in writeOut() at once, with its errno, and leaves nothing in
        // Qt's buffer when fsync() runs.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return fail(errorOfErrno(errno, ftperror::AccessDenied));
        // Going on is possible only when the partial file is exactly as long as the caller
        // believes. If it asks to resume at 1000 and the file holds 800 bytes, the file is emptied
        // and the download starts at 0.
        if (file.size() != resumeFrom) {
            resumeFrom = 0;
            if (!file.resize(0))
                return failKeeping(file, errorOfErrno(errno, ftperror::WriteFault));
        }
        expectedSize_ = download.expectedSize;
        bool done = transfer(remoteName, file, ascii, progress, resumeFrom);
        // The second attempt is made at most once, and not after a stop request, which would
        // otherwise be answered by starting the download over.
        if (!done && resumeFrom > 0 && !state_->stopRequested &&
            (transferCode_ == CURLE_QUOTE_ERROR || transferCode_ == CURLE_FTP_COULDNT_USE_REST ||
             transferCode_ == CURLE_BAD_DOWNLOAD_RESUME)) {
            // The server cannot go on from there: the whole file then.
            if (!file.resize(0))
                return failKeeping(file, errorOfErrno(errno, ftperror::WriteFault));
            resumeFrom = 0;
            done = transfer(remoteName, file, ascii, progress, 0);
        }
        expectedSize_ = -1;
        if (!done)
            return failKeeping(file, errorOf(transferCode_));
        // The server may end a transfer early and still say it went well. A file that has grown
        // since it was listed keeps every byte that came before the data connection closed.
        curl_off_t received = 0;
        curllib::getInfo(easy_.get(), CURLINFO_SIZE_DOWNLOAD_T, &received);
        // Resumed at 600 with 300 bytes received, a file listed with 1000 has only 900, so the
        // call fails and the partial file is kept. A negative expected size turns the check off.
        if (download.expectedSize >= 0 && resumeFrom + received < download.expectedSize)
            return failKeeping(file, ftperror::ConnectionAborted);
        // The data is forced to disk before the rename, so that after a crash the final name does
        // not stand for contents that were never written.
        if (::fsync(file.handle()) != 0)
            return failKeeping(file, errorOfErrno(errno, ftperror::WriteFault));
        file.close();
        // rename() replaces an existing target in one step, which QFile::rename() refuses to do.
        // The partial file lies beside the target, so both are in the same directory.
        if (std::rename(QFile::encodeName(file.fileName()).constData(),
                        QFile::encodeName(localPath).constData()) != 0) {
            const int code = errno;
            return fail(errorOfErrno(code, ftperror::WriteFault));
        }
        return succeed();
    }

    bool put(const QString& localPath, const QString& remoteName, FtpTransferType type,
             const FtpProgress& progress) override {
        begin();
        if (!ftp::isSendableName(remoteName))
            return fail(ftperror::InvalidName);
        QFile file(localPath);
        if (!file.open(QIODevice::ReadOnly))
            return fail(errorOfErrno(errno, ftperror::AccessDenied));
        UrlHandle url;
        if (!prepare(fileUrlPath(cwd_, remoteName), url))
            return false;
        source_ = &file;
        const bool ascii = type == FtpTransferType::Ascii;
        progress_ = progress;
        uploading_ = true;
        // Used as the progress total when curl knows none, as in ASCII mode, where it is not told
        // the size.
        uploadTotal_ = file.size();
        curllib::setOption(easy_.get(), CURLOPT_UPLOAD, 1L);
        curllib::setOption(easy_.get(), CURLOPT_TRANSFERTEXT, ascii ? 1L : 0L);
        curllib::setOption(easy_.get(), CURLOPT_READFUNCTION, &CurlFtpConnection::onReadData);
        curllib::setOption(easy_.get(), CURLOPT_READDATA, this);
        // In ASCII the size on the wire differs from the file's.
        if (!ascii)
            curllib::setOption(easy_.get(), CURLOPT_INFILESIZE_LARGE,
                               static_cast<curl_off_t>(file.size()));
        const bool done = perform();
        // The callback and the file pointer belong to this call alone. They are cleared whether it
        // worked or not, before the local file goes out of scope.
        progress_ = nullptr;
        source_ = nullptr;
        return done && succeed();
    }

private:
    static QString joined(const QString& directory, const QString& name) {
        return directory.endsWith(u'/') ? directory + name : directory + u'/' + name;
    }

    // errorOf() looks at the reply code and the local error before curl's own code, so values left
    // from an earlier call would be reported as the reason for this one.
    void begin() {
        replyCode_ = 0;
        partialReply_.clear();
        localError_ = 0;
    }

    // Ends the call for a stop request too: one that arrived too late to matter must not hit the
    // next call.
    bool succeed() {
        std::lock_guard lock(state_->mutex);
        state_->lastError = 0;
        state_->stopRequested = false;
        return true;
    }

    // Returns false so that a caller can record the error and leave in one statement.
    bool fail(quint32 error) {
        std::lock_guard lock(state_->mutex);
        state_->lastError = error;
        state_->stopRequested = false;
        return false;
    }

    // Fails a download; its partial file stays when it holds anything to go on from.
    bool failKeeping(QFile& partial, quint32 error) {
        if (partial.size() == 0)
            partial.remove();
        return fail(error);
    }

    // Makes one download attempt. curl's result goes into transferCode_ instead of straight to
    // fail(), because get() must first decide whether to try again from the start.
    bool transfer(const QString& remoteName, QFile& file, bool ascii, const FtpProgress& progress,
                  qint64 resumeFrom) {
        UrlHandle url;
        if (!prepare(fileUrlPath(cwd_, remoteName), url)) {
            // Replaces the code of an earlier transfer, which get() would otherwise take for the
            // result of this one.
            transferCode_ = CURLE_URL_MALFORMAT;
            return false;
        }
        target_ = &file;
        progress_ = progress;
        // curl counts from zero in each attempt. The base adds the bytes that were already in the
        // partial file.
        progressBase_ = resumeFrom;
        uploading_ = false;
        curllib::setOption(easy_.get(), CURLOPT_TRANSFERTEXT, ascii ? 1L : 0L);
        curllib::setOption(easy_.get(), CURLOPT_WRITEFUNCTION, &CurlFtpConnection::onFileData);
        curllib::setOption(easy_.get(), CURLOPT_WRITEDATA, this);
        // The file ends where the data connection closes: curl would otherwise stop at the size
        // the server gave (SIZE, or the 150 reply) and drop the rest as a success. Told so, curl
        // sends no REST of its own: the REST goes just before the RETR, and a server that
        // refuses it fails the call with CURLE_QUOTE_ERROR.
        curllib::setOption(easy_.get(), CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
        // curl does not copy command lists, so this one has to outlive the curl_easy_perform()
        // call below.
        CommandList rest;
        if (resumeFrom > 0) {
            rest.reset(
                curl_slist_append(nullptr, ("REST " + QByteArray::number(resumeFrom)).constData()));
            if (!rest) {
                transferCode_ = CURLE_OUT_OF_MEMORY;
                return false;
            }
            curllib::setOption(easy_.get(), CURLOPT_PREQUOTE, rest.get());
        }
        transferCode_ = curl_easy_perform(easy_.get());
        progress_ = nullptr;
        target_ = nullptr;
        progressBase_ = 0;
        return transferCode_ == CURLE_OK;
    }

    // Sets the options every call shares on the reset handle, for the URL path given.
    bool prepare(const QByteArray& urlPath, UrlHandle& url) {
        // The reset drops all options but keeps the open connection, so no option leaks from one
        // call into the next and the login survives.
        CURL* easy = easy_.get();
        curl_easy_reset(easy);
        url.reset(curl_url());
        // The URL is assembled part by part, so host and port are not parsed out of one string.
        // The path is already percent-encoded and is passed without asking curl to encode it.
        if (!url || curl_url_set(url.get(), CURLUPART_SCHEME, "ftp", 0) != CURLUE_OK ||
            curl_url_set(url.get(), CURLUPART_HOST, bracketed(host_).toUtf8().constData(), 0) !=
                CURLUE_OK ||
            curl_url_set(url.get(), CURLUPART_PORT, QByteArray::number(port_).constData(), 0) !=
                CURLUE_OK ||
            curl_url_set(url.get(), CURLUPART_PATH, urlPath.constData(), 0) != CURLUE_OK)
            return fail(ftperror::InvalidUrl);
        curllib::setOption(easy, CURLOPT_CURLU, url.get());
        // Keeps curl from using signals for its timeouts, which do not mix with a program that has
        // several threads.
        curllib::setOption(easy, CURLOPT_NOSIGNAL, 1L);
        curllib::setOption(easy, CURLOPT_FTP_FILEMETHOD,
                           static_cast<long>(CURLFTPMETHOD_SINGLECWD));
        // Nothing waits for ever: the connection and greeting, each reply, and the bytes of a
        // listing or a transfer.
        const FtpLimits& limits = state_->limits;
        curllib::setOption(easy, CURLOPT_CONNECTTIMEOUT_MS,
                           static_cast<long>(limits.connectTimeoutMs));
        curllib::setOption(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                           static_cast<long>(limits.idleTimeoutSeconds));
        // Bytes that do not move are timed by the progress report: with curl 7.88's own
        // low-speed check, a call on the reused handle soon after one that had waited failed
        // at once.
        stalled_ = false;
        // No byte count equals -1, so the first progress report counts as movement and restarts
        // the idle clock.
        lastMoved_ = -1;
        idleClock_.start();
        // Opening and closing both go through this class, so that the set in the shared state
        // knows each socket made here and an abort can reach it. The callbacks get the shared
        // state, which outlives the handle.
        curllib::setOption(easy, CURLOPT_OPENSOCKETFUNCTION, &CurlFtpConnection::onOpenSocket);
        curllib::setOption(easy, CURLOPT_OPENSOCKETDATA, state_.get());
        curllib::setOption(easy, CURLOPT_CLOSESOCKETFUNCTION, &CurlFtpConnection::onCloseSocket);
        curllib::setOption(easy, CURLOPT_CLOSESOCKETDATA, state_.get());
        curllib::setOption(easy, CURLOPT_BUFFERSIZE, BufferSize);
        curllib::setOption(easy, CURLOPT_UPLOAD_BUFFERSIZE, UploadBufferSize);
        if (credentials_) {
            curllib::setOption(easy, CURLOPT_USERNAME, user_.constData());
            curllib::setOption(easy, CURLOPT_PASSWORD, password_.constData());
        }
        // A null value leaves curl in passive mode; "-" asks for active mode on the machine's
        // default address.
        curllib::setOption(easy, CURLOPT_FTPPORT, passive_ ? nullptr : "-");
        if (proxy_.kind == ProxySetting::Kind::Curl) {
            curllib::setOption(easy, CURLOPT_PROXY, proxy_.curlProxy.constData());
            curllib::setOption(easy, CURLOPT_HTTPPROXYTUNNEL, proxy_.tunnel ? 1L : 0L);
        } else {
            // No proxy from the environment either.
            curllib::setOption(easy, CURLOPT_PROXY, "");
        }
        curllib::setOption(easy, CURLOPT_HEADERFUNCTION, &CurlFtpConnection::onReplyLine);
        curllib::setOption(easy, CURLOPT_HEADERDATA, this);
        // The listing receiver is the default; transfer() replaces it after this call. An option
        // set before prepare() would be lost in the reset.
        curllib::setOption(easy, CURLOPT_WRITEFUNCTION, &CurlFtpConnection::onListingData);
        curllib::setOption(easy, CURLOPT_WRITEDATA, this);
        // Progress reports are off by default in curl. Stop requests and the idle timeout depend
        // on them, even in calls without a progress callback from the user.
        curllib::setOption(easy, CURLOPT_NOPROGRESS, 0L);
        curllib::setOption(easy, CURLOPT_XFERINFOFUNCTION, &CurlFtpConnection::onProgress);
        curllib::setOption(easy, CURLOPT_XFERINFODATA, this);
        return true;
    }

    bool perform() {
        const CURLcode code = curl_easy_perform(easy_.get());
        if (code == CURLE_OK)
            return true;
        return fail(errorOf(code));
    }

    // The order of the tests sets which cause wins. A full disk reaches curl only as
    // CURLE_WRITE_ERROR, so the local error comes before curl's code. A reply of 400 or more, such
    // as 550, gives ExtendedError, and the server's words are then found through lastResponse().
    quint32 errorOf(CURLcode code) const {
        if (code == CURLE_ABORTED_BY_CALLBACK && stalled_)
            return ftperror::Timeout;
        if (code == CURLE_ABORTED_BY_CALLBACK)
            return ftperror::OperationCancelled;
        if (localError_ != 0)
            return localError_;
        if (replyCode_ >= 400)
            return ftperror::ExtendedError;
        switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return ftperror::NameNotResolved;
        case CURLE_COULDNT_CONNECT:
            return ftperror::CannotConnect;
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_FTP_ACCEPT_TIMEOUT:
            return ftperror::Timeout;
        case CURLE_URL_MALFORMAT:
            return ftperror::InvalidUrl;
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_FTP_ACCEPT_FAILED:
        case CURLE_FTP_CANT_GET_HOST:
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_FTP_WEIRD_PASV_REPLY:
        case CURLE_FTP_WEIRD_227_FORMAT:
        case CURLE_PROXY:
            return ftperror::ConnectionAborted;
        case CURLE_READ_ERROR:
            return ftperror::ReadFault;
        case CURLE_WRITE_ERROR:
            return ftperror::WriteFault;
        default:
            return ftperror::InternalError;
        }
    }

    // One listing, read as it arrives: the entries that arrived stay even when it breaks off,
    // and it is cut at the limits.
    bool listWith(ftp::ListingFormat format, FtpListing& listing) {
        // Cleared again here because list() may run two listings after a single begin(), and it
        // judges the MLSD refusal by this code.
        replyCode_ = 0;
        listingBytes_ = 0;
        listingCut_ = false;
        UrlHandle url;
        if (!prepare(directoryUrlPath(cwd_), url))
            return false;
        ftp::ListingReader reader(format);
        reader_ = &reader;
        // The URL ends in a slash, so curl asks for a listing; this option says which command it
        // sends for it.
        curllib::setOption(easy_.get(), CURLOPT_CUSTOMREQUEST,
                           format == ftp::ListingFormat::Mlsd ? "MLSD" : "LIST");
        const CURLcode code = curl_easy_perform(easy_.get());
        reader_ = nullptr;
        // Recorded for failed listings as well: list() uses it to tell a refused command from a
        // listing that broke off partway.
        listingBytes_ = reader.bytesRead();
        if (code == CURLE_OK)
            reader.finish();
        else
            reader.dropUnended();
        listing.entries = std::move(reader.entries());
        // Tested before curl's code, because cutting the listing makes curl report a write error.
        // The last block can overshoot: with a limit of 1000 and 1003 entries read, three are
        // dropped and the call still succeeds, marked as cut.
        if (listingCut_) {
            const qsizetype limit = state_->limits.maxEntries;
            if (listing.entries.size() > limit)
                listing.entries.resize(limit);
            listing.cut = true;
            return succeed();
        }
        if (code != CURLE_OK)
            return fail(errorOf(code));
        // An empty directory ends as a failure with NoMoreFiles, so a caller must look at the
        // error to tell it from a real one.
        return listing.entries.isEmpty() ? fail(ftperror::NoMoreFiles) : succeed();
    }

    bool writeOut(QByteArrayView bytes) {
        if (target_->write(bytes.data(), bytes.size()) == bytes.size())
            return true;
        // curl would report just a failed write; the reason is kept here for errorOf(). A short
        // write counts as a failure too.
        localError_ = errorOfErrno(errno, ftperror::WriteFault);
        return false;
    }

    // libcurl itself turns CR LF on the wire into LF in ASCII mode, and LF into CR LF when
    // uploading.
    static size_t onFileData(char* data, size_t size, size_t count, void* self) {
        auto* c = static_cast<CurlFtpConnection*>(self);
        const size_t length = size * count;
        return c->writeOut(QByteArrayView(data, static_cast<qsizetype>(length))) ? length : 0;
    }

    static size_t onReadData(char* buffer, size_t size, size_t count, void* self) {
        auto* c = static_cast<CurlFtpConnection*>(self);
        const qint64 read = c->source_->read(buffer, static_cast<qint64>(size * count));
        if (read < 0) {
            c->localError_ = ftperror::ReadFault;
            return CURL_READFUNC_ABORT;
        }
        return static_cast<size_t>(read);
    }

    static size_t onListingData(char* data, size_t size, size_t count, void* self) {
        auto* c = static_cast<CurlFtpConnection*>(self);
        const size_t length = size * count;
        // Calls that are not listings have no reader; their data is accepted and dropped.
        if (c->reader_ == nullptr)
            return length;
        c->reader_->add(QByteArrayView(data, static_cast<qsizetype>(length)));
        const FtpLimits& limits = c->state_->limits;
        // Only more than the limit cuts the listing, so one with exactly maxEntries entries stays
        // whole. Returning 0 makes curl stop, and the flag tells listWith() that this was
        // intended.
        if (c->reader_->entries().size() > limits.maxEntries ||
            c->reader_->bytesRead() > limits.maxListingBytes) {
            c->listingCut_ = true;
            return 0;
        }
        return length;
    }

    static curl_socket_t onOpenSocket(void* data, curlsocktype, curl_sockaddr* address) {
        auto* state = static_cast<SharedState*>(data);
        // SOCK_CLOEXEC keeps child processes from inheriting the socket and holding the connection
        // open.
        const curl_socket_t socket =
            ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
        if (socket == CURL_SOCKET_BAD)
            return socket;
        // The socket is registered before curl connects it, so an abort can also cut short a
        // connection attempt.
        std::lock_guard lock(state->socketsMutex);
        state->sockets.insert(socket);
        return socket;
    }

    // Removal and closing happen under one lock. Otherwise shutDownSockets() could act on a number
    // that had been closed and already given to something else.
    static int onCloseSocket(void* data, curl_socket_t socket) {
        auto* state = static_cast<SharedState*>(data);
        std::lock_guard lock(state->socketsMutex);
        state->sockets.erase(socket);
        return ::close(socket);
    }

    // One line of a server reply; the last line of a reply starts with its number and a space.
    static size_t onReplyLine(char* data, size_t size, size_t count, void* self) {
        auto* c = static_cast<CurlFtpConnection*>(self);
        const size_t length = size * count;
        QByteArray line(data, static_cast<qsizetype>(length));
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        c->partialReply_.append(line);
        // In the reply "230-Welcome" followed by "230 Done", the first line has a hyphen after the
        // number and is only collected. The second completes the reply, which is stored as code
        // 230 with both lines as its text. The size is tested first, so short lines are not read
        // past their end.
        const bool last = line.size() >= 3 && std::isdigit(static_cast<unsigned char>(line[0])) &&
                          std::isdigit(static_cast<unsigned char>(line[1])) &&
                          std::isdigit(static_cast<unsigned char>(line[2])) &&
                          (line.size() == 3 || line[3] == ' ');
        if (last) {
            c->replyCode_ = line.left(3).toInt();
            std::lock_guard lock(c->state_->mutex);
            c->state_->responseNumber = static_cast<quint32>(c->replyCode_);
            c->state_->lastResponse = QString::fromUtf8(c->partialReply_.join("\r\n"));
            c->partialReply_.clear();
        }
        return length;
    }

    // A nonzero return makes curl end the call with CURLE_ABORTED_BY_CALLBACK. stalled_ then tells
    // a timeout from a request to stop.
    static int onProgress(void* self, curl_off_t downloadTotal, curl_off_t downloaded,
                          curl_off_t uploadTotal, curl_off_t uploaded) {
        auto* c = static_cast<CurlFtpConnection*>(self);
        if (c->state_->stopRequested || c->state_->aborted)
            return 1;
        // Both directions are added up, so movement in either one restarts the clock. With a limit
        // of 30 seconds, 30000 ms without a change in the sum ends the call.
        const curl_off_t moved = downloaded + uploaded;
        if (moved != c->lastMoved_) {
            c->lastMoved_ = moved;
            c->idleClock_.start();
        } else if (c->idleClock_.elapsed() >= qint64(c->state_->limits.idleTimeoutSeconds) * 1000) {
            c->stalled_ = true;
            return 1;
        }
        // A download resumed at 600 with 100 new bytes and a listed size of 1000 is reported as
        // 700 of 1000. Without a listed size the total is the base plus curl's own figure, or -1
        // when curl has none.
        if (c->progress_) {
            if (c->uploading_)
                c->progress_(uploaded, uploadTotal > 0 ? uploadTotal : c->uploadTotal_);
            else
                c->progress_(c->progressBase_ + downloaded, c->expectedSize_ >= 0 ? c->expectedSize_
                                                            : downloadTotal > 0
                                                                ? c->progressBase_ + downloadTotal
                                                                : -1);
        }
        return 0;
    }

    // Declared before easy_, and so destroyed after it: closing the handle still needs this state.
    std::shared_ptr<SharedState> state_;
    ProxySetting proxy_;
    EasyHandle easy_;
    QString host_;
    int port_ = DefaultPort;
    bool credentials_ = false;
    QByteArray user_;
    QByteArray password_;
    bool passive_ = true;
    QString cwd_ = QStringLiteral("/");
    bool mlsdRefused_ = false;

    // The call running now.
    int replyCode_ = 0;
    QByteArrayList partialReply_;
    quint32 localError_ = 0;
    ftp::ListingReader* reader_ = nullptr;
    qint64 listingBytes_ = 0;
    bool listingCut_ = false;
    CURLcode transferCode_ = CURLE_OK;
    QElapsedTimer idleClock_;
    curl_off_t lastMoved_ = -1;
    bool stalled_ = false;
    qint64 progressBase_ = 0;
    // The size the listing gave the file being downloaded (-1: none), for its progress.
    qint64 expectedSize_ = -1;
    QFile* target_ = nullptr;
    QFile* source_ = nullptr;
    bool uploading_ = false;
    qint64 uploadTotal_ = -1;
    FtpProgress progress_;
};

// Hands its state to each connection by shared pointer, so a connection may outlive this object.
// The last error and reply belong to the latest call made on any of them.
class CurlFtpInternet final : public FtpInternet {
public:
    CurlFtpInternet(ProxySetting proxy, const FtpLimits& limits)
        : state_(std::make_shared<SharedState>())
        , proxy_(std::move(proxy)) {
        state_->limits = limits;
    }

    std::unique_ptr<FtpConnection> connect(const FtpLogin& login) override {
        auto connection = std::make_unique<CurlFtpConnection>(state_, proxy_);
        // A failed connection is destroyed here, but its error and the server's reply stay
        // readable through the shared state.
        if (!connection->login(login))
            return nullptr;
        return connection;
    }

    quint32 lastError() const override {
        std::lock_guard lock(state_->mutex);
        return state_->lastError;
    }

    QString lastResponse(quint32* number) const override {
        // Number and text are read under one lock, so they belong to the same reply. The number is
        // optional.
        std::lock_guard lock(state_->mutex);
        if (number != nullptr)
            *number = state_->responseNumber;
        return state_->lastResponse;
    }

    // Takes effect at the next progress report. Set while no call is running, it would stop the
    // next one unless forgetStop() clears it first.
    void stop() override { state_->stopRequested = true; }
    void forgetStop() override { state_->stopRequested = false; }
    void abort() override {
        // The flags are set before the sockets are shut down, so a call that opens another socket
        // just afterwards still ends at its next progress report.
        state_->aborted = true;
        state_->stopRequested = true;
        state_->shutDownSockets();
    }

private:
    std::shared_ptr<SharedState> state_;
    ProxySetting proxy_;
};

} // namespace

// libcurl is loaded and set up on the first connection, not at the program's start.
CurlFtpService::CurlFtpService(FtpLimits limits)
    : limits_(limits) {}

std::unique_ptr<FtpInternet> CurlFtpService::open(const QString& proxy, quint32* error) {
    static std::once_flag once;
    // Run once per process, before any connection can create a curl handle, since those come from
    // the object returned below.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    ProxySetting setting;
    const QString text = proxy.trimmed();
    if (!text.isEmpty()) {
        const qsizetype scheme = text.indexOf(QStringLiteral("://"));
        if (scheme < 0) {
            const std::optional<ftp::HostPort> gateway = ftp::parseHostPort(text);
            if (!gateway) {
                if (error != nullptr)
                    *error = ftperror::InvalidUrl;
                return nullptr;
            }
            setting.kind = ProxySetting::Kind::Gateway;
            setting.gateway = *gateway;
        } else {
            const QString kind = text.left(scheme).toLower();
            static const QStringList known = {QStringLiteral("socks4"), QStringLiteral("socks4a"),
                                              QStringLiteral("socks5"), QStringLiteral("socks5h"),
                                              QStringLiteral("http"),   QStringLiteral("https")};
            if (!known.contains(kind)) {
                if (error != nullptr)
                    *error = ftperror::UnrecognizedScheme;
                return nullptr;
            }
            if (!ftp::parseHostPort(text.mid(scheme + 3))) {
                if (error != nullptr)
                    *error = ftperror::InvalidUrl;
                return nullptr;
            }
            setting.kind = ProxySetting::Kind::Curl;
            setting.curlProxy = (kind + text.mid(scheme)).toUtf8();
            // Through an HTTP proxy FTP needs a tunnel; without one curl would send the proxy HTTP
            // requests instead of speaking FTP to the server. SOCKS proxies pass the connection
            // through as it is.
            setting.tunnel = kind.startsWith(QStringLiteral("http"));
        }
    }
    if (error != nullptr)
        *error = 0;
    return std::make_unique<CurlFtpInternet>(std::move(setting), limits_);
}

} // namespace velmora
