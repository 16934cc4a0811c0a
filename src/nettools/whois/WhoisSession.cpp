#include "nettools/whois/WhoisSession.h"

namespace velmora::whois {

namespace {

constexpr qint64 ReadSlice = 128 * 1024;

} // namespace

WhoisSession::WhoisSession(QObject* parent)
    : QObject(parent)
    , tcpWhois(new QTcpSocket(this)) {
    tcpWhois->setObjectName(QStringLiteral("tcpWhois"));
    // A long answer is taken in slices, so that showing one never holds up the window.
    tcpWhois->setReadBufferSize(ReadSlice);
    connectTimer_.setSingleShot(true);
    connect(&connectTimer_, &QTimer::timeout, this, &WhoisSession::onTimeout);
    connect(tcpWhois, &QTcpSocket::connected, this, &WhoisSession::onConnected);
    connect(tcpWhois, &QTcpSocket::readyRead, this, &WhoisSession::onReadyRead);
    connect(tcpWhois, &QTcpSocket::disconnected, this, &WhoisSession::onDisconnected);
    connect(tcpWhois, &QTcpSocket::errorOccurred, this, &WhoisSession::onError);
}

void WhoisSession::start(const QString& server, quint16 port, const QString& query) {
    stop();
    query_ = query;
    port_ = port;
    followed_ = false;
    output_.clear();
    busy_ = true;
    connectTo(server, port);
}

void WhoisSession::stop() {
    ++generation_;
    connectTimer_.stop();
    busy_ = false;
    // Whatever the socket still says about the connection it drops belongs to no query.
    const QSignalBlocker quiet(tcpWhois);
    tcpWhois->abort();
}

void WhoisSession::connectTo(const QString& server, quint16 port) {
    server_ = server;
    serverPort_ = port;
    connected_ = false;
    decoder_ = AnswerDecoder();
    answerStart_ = output_.size();
    Q_EMIT waiting(true);
    connectTimer_.start(connectTimeout_);
    tcpWhois->connectToHost(server, port);
}

void WhoisSession::onConnected() {
    connectTimer_.stop();
    connected_ = true;
    tcpWhois->write(queryLine(query_));
    Q_EMIT waiting(false);
}

void WhoisSession::onReadyRead() {
    const QByteArray bytes = tcpWhois->readAll();
    if (bytes.isEmpty())
        return;
    show(decoder_.decode(bytes));
    Q_EMIT waiting(false);
}

void WhoisSession::onDisconnected() {
    if (!busy_ || !connected_)
        return;
    onReadyRead();
    show(decoder_.finish());
    Q_EMIT serverClosed();

    if (!followed_) {
        followed_ = true;
        const std::optional<Referral> referral =
            findReferral(QStringView(output_).mid(answerStart_));
        const quint16 port = referral && referral->port != 0 ? referral->port : port_;
        // A registry that names itself is not asked again.
        if (referral &&
            (referral->host.compare(server_, Qt::CaseInsensitive) != 0 || port != serverPort_)) {
            write(referralSeparator(output_, referral->host));
            // The socket is still winding down from this signal: connect once it is done.
            QMetaObject::invokeMethod(
                this,
                [this, host = referral->host, port, generation = generation_] {
                    if (generation == generation_)
                        connectTo(host, port);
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
        unreachable();
        return;
    }
    // The server's close is the end of its answer, not a failure.
    if (error == QAbstractSocket::RemoteHostClosedError)
        return;
    write(receiveErrorLine());
    stop();
    end();
}

void WhoisSession::onTimeout() {
    if (busy_ && !connected_)
        unreachable();
}

void WhoisSession::unreachable() {
    const QString server = server_;
    stop();
    write(unreachableLine(server));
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
    const qsizetype at = output_.size();
    output_ += text;
    Q_EMIT output(at, text);
}

void WhoisSession::end() {
    connectTimer_.stop();
    busy_ = false;
    Q_EMIT waiting(false);
    Q_EMIT finished();
}

} // namespace velmora::whois
