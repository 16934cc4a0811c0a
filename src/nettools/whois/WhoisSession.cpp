#include "nettools/whois/WhoisSession.h"

#include <QHostInfo>
#include <algorithm>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace velmora::whois {

namespace {

constexpr qint64 ReadSlice = 128 * 1024;

bool sameHost(const QHostAddress& a, const QHostAddress& b) {
    return a.isEqual(b, QHostAddress::ConvertV4MappedToIPv4);
}

// True when the connection behind fd ended by a reset rather than by the peer's close: a
// connection the peer closed waits in CLOSE_WAIT for our own close, a reset one is gone.
bool wasReset(int fd) {
    tcp_info info{};
    socklen_t size = sizeof info;
    return ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 &&
           info.tcpi_state == TCP_CLOSE;
}

} // namespace

WhoisSession::WhoisSession(QObject* parent)
    : QObject(parent)
    , tcpWhois(new QTcpSocket(this)) {
    tcpWhois->setObjectName(QStringLiteral("tcpWhois"));
    // A long answer is taken in slices, so that showing one never holds up the window.
    tcpWhois->setReadBufferSize(ReadSlice);
    connectTimer_.setSingleShot(true);
    connect(&connectTimer_, &QTimer::timeout, this, &WhoisSession::onTimeout);
    idleTimer_.setSingleShot(true);
    idleTimer_.setInterval(IdleTimeout);
    connect(&idleTimer_, &QTimer::timeout, this, &WhoisSession::onIdle);
    connect(tcpWhois, &QTcpSocket::connected, this, &WhoisSession::onConnected);
    connect(tcpWhois, &QTcpSocket::readyRead, this, &WhoisSession::onReadyRead);
    connect(tcpWhois, &QTcpSocket::disconnected, this, &WhoisSession::onDisconnected);
    connect(tcpWhois, &QTcpSocket::errorOccurred, this, &WhoisSession::onError);
}

WhoisSession::~WhoisSession() {
    stop();
}

void WhoisSession::start(const QString& server, const QString& query,
                         const Services::WhoisRoute& route) {
    stop();
    query_ = query;
    route_ = route;
    asked_ = 0;
    askedNames_.clear();
    askedAddresses_.clear();
    received_ = 0;
    output_.clear();
    busy_ = true;
    ask(server, route.port);
}

void WhoisSession::stop() {
    ++generation_;
    connectTimer_.stop();
    idleTimer_.stop();
    busy_ = false;
    closeSocket();
}

void WhoisSession::closeSocket() {
    // The second handle goes first, or the connection would outlive the socket's close.
    watch_.reset();
    // Whatever the socket still says about the connection it drops belongs to no query.
    const QSignalBlocker quiet(tcpWhois);
    tcpWhois->abort();
}

void WhoisSession::ask(const QString& server, quint16 port) {
    ++asked_;
    askedNames_.append({server.toLower(), port});
    server_ = server;
    serverPort_ = port;
    connected_ = false;
    announced_ = false;
    decoder_ = AnswerDecoder(fallbackEncoding(server));
    Q_EMIT waiting(true);
    connectTimer_.start(connectTimeout_);

    const auto known = route_.hosts.constFind(server.toLower());
    if (known != route_.hosts.constEnd()) {
        resolved({*known});
        return;
    }
    const QHostAddress numeric(server);
    if (!numeric.isNull()) {
        resolved({numeric});
        return;
    }
    QHostInfo::lookupHost(server, this, [this, generation = generation_](const QHostInfo& info) {
        if (generation != generation_)
            return;
        resolved(info.error() == QHostInfo::NoError ? info.addresses() : QList<QHostAddress>());
    });
}

void WhoisSession::resolved(const QList<QHostAddress>& addresses) {
    const bool referral = asked_ > 1;
    // A server already asked under another name (or the same one) is not asked again.
    const bool again = std::any_of(addresses.begin(), addresses.end(), [this](const auto& a) {
        return std::any_of(askedAddresses_.begin(), askedAddresses_.end(), [&](const auto& b) {
            return b.second == serverPort_ && sameHost(a, b.first);
        });
    });
    if (again) {
        end();
        return;
    }
    if (referral) {
        write(referralSeparator(output_, server_));
        announced_ = true;
    }
    answerStart_ = output_.size();
    addresses_ = addresses;
    connectNext();
}

void WhoisSession::connectNext() {
    if (addresses_.isEmpty()) {
        unreachable();
        return;
    }
    tcpWhois->connectToHost(addresses_.takeFirst(), serverPort_);
}

void WhoisSession::onConnected() {
    connectTimer_.stop();
    connected_ = true;
    askedAddresses_.append({tcpWhois->peerAddress(), serverPort_});
    watch_ = FileDescriptor(::fcntl(int(tcpWhois->socketDescriptor()), F_DUPFD_CLOEXEC, 0));
    tcpWhois->write(queryLine(query_));
    idleTimer_.start();
    Q_EMIT waiting(false);
}

void WhoisSession::onReadyRead() {
    if (!busy_)
        return;
    QByteArray bytes = tcpWhois->readAll();
    if (bytes.isEmpty())
        return;
    idleTimer_.start();
    const bool full = received_ + bytes.size() > MaxAnswerBytes;
    if (full)
        bytes.truncate(MaxAnswerBytes - received_);
    received_ += bytes.size();
    show(decoder_.decode(bytes));
    Q_EMIT waiting(false);
    if (full) {
        show(decoder_.finish());
        write(lineBreakAfter(output_) + truncatedLine());
        stop();
        end();
    }
}

void WhoisSession::onDisconnected() {
    if (!busy_ || !connected_)
        return;
    onReadyRead();
    if (!busy_)
        return;
    if (watch_.valid() && wasReset(watch_.get())) {
        failed();
        return;
    }
    watch_.reset();
    idleTimer_.stop();
    show(decoder_.finish());
    Q_EMIT serverClosed();
    followReferral();
}

void WhoisSession::followReferral() {
    if (asked_ < MaxServers) {
        const std::optional<Referral> referral =
            findReferral(QStringView(output_).mid(answerStart_));
        const quint16 port = referral && referral->port != 0 ? referral->port : route_.port;
        if (referral && !askedNames_.contains(std::pair{referral->host.toLower(), port})) {
            // The socket is still winding down from its signal: connect once it is done.
            QMetaObject::invokeMethod(
                this,
                [this, host = referral->host, port, generation = generation_] {
                    if (generation == generation_)
                        ask(host, port);
                },
                Qt::QueuedConnection);
            return;
        }
    }
    end();
}

void WhoisSession::onError(QAbstractSocket::SocketError error) {
    if (!busy_)
        return;
    if (!connected_) {
        if (!addresses_.isEmpty()) {
            // The next address once the socket is done with this one.
            QMetaObject::invokeMethod(
                this,
                [this, generation = generation_] {
                    if (generation != generation_)
                        return;
                    closeSocket();
                    connectNext();
                },
                Qt::QueuedConnection);
            return;
        }
        unreachable();
        return;
    }
    // The server's close (or a reset, told apart once the socket is closed) ends its answer.
    if (error == QAbstractSocket::RemoteHostClosedError)
        return;
    onReadyRead();
    if (busy_)
        failed();
}

void WhoisSession::onTimeout() {
    if (busy_ && !connected_)
        unreachable();
}

void WhoisSession::onIdle() {
    // A server that accepted and fell silent, before its answer or in the middle of it.
    if (busy_ && connected_)
        failed();
}

void WhoisSession::unreachable() {
    const QString server = server_;
    stop();
    // A referral that leads nowhere still says which server it named.
    if (asked_ > 1 && !announced_)
        write(referralSeparator(output_, server));
    write(unreachableLine(server));
    end();
}

void WhoisSession::failed() {
    show(decoder_.finish());
    stop();
    write(lineBreakAfter(output_) + receiveErrorLine());
    end();
}

void WhoisSession::show(const AnswerDecoder::Text& text) {
    if (text.text.isEmpty() && answerStart_ + text.keep == output_.size())
        return;
    output_.truncate(answerStart_ + text.keep);
    output_ += text.text;
    Q_EMIT output(answerStart_ + text.keep, text.text);
}

void WhoisSession::write(const QString& text) {
    if (text.isEmpty())
        return;
    const qsizetype at = output_.size();
    output_ += text;
    Q_EMIT output(at, text);
}

void WhoisSession::end() {
    connectTimer_.stop();
    idleTimer_.stop();
    busy_ = false;
    Q_EMIT waiting(false);
    Q_EMIT finished();
}

} // namespace velmora::whois
