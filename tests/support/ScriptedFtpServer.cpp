/*
 * Plays the server side of FTP from a script: logins succeed with whatever name and password, and
 * listings and files come from the script's fields. Each control connection has a session holding
 * its unread input, its passive listener, its data connection and the transfer command still
 * waiting. A transfer needs both a command and a data connection, which may come in either order,
 * so both paths end in startData(). The final reply follows only after the data connection has
 * closed.
 */
#include "support/ScriptedFtpServer.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace velmora::test {

namespace {

// How much unsent listing topUp() keeps queued, so that even an endless one takes little memory.
constexpr qint64 TopUpBytes = 256 * 1024;

void reply(QTcpSocket* control, const QByteArray& text) {
    control->write(text + "\r\n");
}

QByteArray generatedLine(qint64 i) {
    return "type=file;size=1;modify=20261222154900; entry-" + QByteArray::number(i) + "\r\n";
}

} // namespace

ScriptedFtpServer::ScriptedFtpServer(Script script)
    : script_(std::move(script)) {
    listen();
}

ScriptedFtpServer::~ScriptedFtpServer() {
    shutDown([this] { sessions_.clear(); });
}

QString ScriptedFtpServer::address() const {
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

// Returns a copy under the mutex that command() appends under, so another thread may ask while the
// server runs.
QByteArray ScriptedFtpServer::commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

void ScriptedFtpServer::serve(QTcpSocket* control) {
    sessions_.insert(control, {});
    connect(control, &QTcpSocket::readyRead, this, [this, control] { read(control); });
    connect(control, &QTcpSocket::disconnected, this, [this, control] {
        // Taking the session out first lets the contains() checks elsewhere see that this
        // connection is gone.
        const Session session = sessions_.take(control);
        if (session.data)
            session.data->deleteLater();
        if (session.passive)
            session.passive->deleteLater();
        control->deleteLater();
    });
    if (script_.greet)
        reply(control, "220 Scripted server ready.");
}

void ScriptedFtpServer::read(QTcpSocket* control) {
    Session& session = sessions_[control];
    session.input += control->readAll();
    // TCP keeps no line borders: "USER a\r\nPA" runs one command and leaves "PA" for the next
    // read.
    for (qsizetype end = session.input.indexOf("\r\n"); end >= 0;
         end = session.input.indexOf("\r\n")) {
        const QByteArray line = session.input.left(end);
        session.input.remove(0, end + 2);
        command(control, line);
        // A command such as QUIT can end the connection at once and remove the session, which
        // would leave the reference above dangling.
        if (!sessions_.contains(control))
            return;
    }
}

// The verb is matched in any case. SIZE with a negative fileSize and MLSD under refuseMlsd fall
// through to the 500 reply, like unknown commands.
void ScriptedFtpServer::command(QTcpSocket* control, const QByteArray& line) {
    {
        std::lock_guard lock(mutex_);
        commands_ += line + '\n';
    }
    const QByteArray verb = line.split(' ').constFirst().toUpper();
    Session& session = sessions_[control];
    if (verb == "USER")
        reply(control, "331 Password please.");
    else if (verb == "PASS")
        reply(control, "230 Logged in.");
    else if (verb == "PWD")
        reply(control, "257 \"/\" is the current directory.");
    else if (verb == "CWD")
        reply(control, "250 Directory changed.");
    else if (verb == "TYPE")
        reply(control, "200 Type set.");
    else if (verb == "SIZE" && script_.fileSize >= 0)
        reply(control, "213 " + QByteArray::number(script_.fileSize));
    else if (verb == "REST") {
        // The offset follows "REST "; text that is no number gives 0. It waits in the session for
        // the next RETR.
        session.restart = line.mid(5).toLongLong();
        reply(control, "350 Restarting.");
    } else if (verb == "EPSV")
        openPassive(control, true);
    else if (verb == "PASV")
        openPassive(control, false);
    else if (verb == "QUIT") {
        reply(control, "221 Goodbye.");
        control->disconnectFromHost();
    } else if ((verb == "MLSD" && !script_.refuseMlsd) || verb == "LIST" || verb == "RETR") {
        session.pending = verb;
        startData(control);
    } else
        reply(control, "500 Command not understood.");
}

// Gives each transfer a fresh listener on a free port and drops what the previous one left behind.
void ScriptedFtpServer::openPassive(QTcpSocket* control, bool extended) {
    Session& session = sessions_[control];
    if (session.passive)
        session.passive->deleteLater();
    // The data connection of the last transfer is done with, its final reply sent.
    if (session.data) {
        // Cuts the old socket off from topUp() and from its final reply, so that its late closing
        // cannot disturb the new transfer.
        session.data->disconnect(this);
        session.data->disconnect(control);
        session.data->deleteLater();
    }
    // Makes a command that arrives before the new connection wait in startData().
    session.data = nullptr;
    auto* passive = new QTcpServer(this);
    passive->listen(QHostAddress::LocalHost);
    session.passive = passive;
    connect(passive, &QTcpServer::newConnection, this, [this, control, passive] {
        QTcpSocket* data = passive->nextPendingConnection();
        // The control connection may have ended meanwhile; indexing sessions_ would then create an
        // entry for it again.
        if (data == nullptr || !sessions_.contains(control))
            return;
        // The socket starts as a child of the listener and would be deleted with it.
        data->setParent(this);
        sessions_[control].data = data;
        passive->close();
        startData(control);
    });
    // The port is known only after listen(). PASV sends it as two bytes: 50000 becomes 195,80, as
    // 195 * 256 + 80 = 50000.
    const quint16 port = passive->serverPort();
    if (extended)
        reply(control, "229 Entering Extended Passive Mode (|||" + QByteArray::number(port) + "|)");
    else
        reply(control, "227 Entering Passive Mode (127,0,0,1," + QByteArray::number(port / 256) +
                           ',' + QByteArray::number(port % 256) + ")");
}

// Runs the command that needs the data connection once both have come.
void ScriptedFtpServer::startData(QTcpSocket* control) {
    Session& session = sessions_[control];
    if (session.pending.isEmpty() || !session.data)
        return;
    // Clearing the command as it is taken keeps it from running a second time.
    const QByteArray verb = std::exchange(session.pending, {});
    if (verb == "RETR") {
        reply(control, "150 Opening BINARY mode data connection.");
        // After REST 100 a file of 300 bytes sends its last 200. The offset goes back to 0, so the
        // next RETR starts at the beginning.
        sendAndEnd(control, script_.file.mid(std::exchange(session.restart, 0)), script_.fileEnd);
        return;
    }
    reply(control, "150 Here comes the directory listing.");
    switch (script_.listing) {
    case Listing::Bytes:
        sendAndEnd(control, script_.listingBytes, script_.listingEnd);
        break;
    case Listing::Stall:
        // The client has its 150 reply but gets no bytes, no close and no final reply.
        break;
    case Listing::Endless:
    case Listing::Generated:
        session.generated = 0;
        connect(session.data, &QTcpSocket::bytesWritten, this, [this, control] { topUp(control); });
        topUp(control);
        break;
    }
}

void ScriptedFtpServer::sendAndEnd(QTcpSocket* control, const QByteArray& bytes,
                                   const QByteArray& end) {
    QTcpSocket* data = sessions_[control].data;
    data->write(bytes);
    // Connected before the close below, which may finish at once when nothing is left to write. An
    // empty end sends no final reply, and the control socket as context drops the handler if that
    // socket is destroyed first.
    connect(
        data, &QTcpSocket::disconnected, control,
        [control, end] {
            if (!end.isEmpty())
                reply(control, end);
        },
        Qt::SingleShotConnection);
    // Bytes still queued are sent before the connection closes.
    data->disconnectFromHost();
}

// Runs once at the start and again whenever the socket has written some bytes, refilling the queue
// to about TopUpBytes. An endless listing goes on until the data connection is no longer open.
void ScriptedFtpServer::topUp(QTcpSocket* control) {
    Session& session = sessions_[control];
    QTcpSocket* data = session.data;
    if (data == nullptr || data->state() != QAbstractSocket::ConnectedState)
        return;
    const bool endless = script_.listing == Listing::Endless;
    QByteArray chunk;
    while (data->bytesToWrite() + chunk.size() < TopUpBytes &&
           (endless || session.generated < script_.generatedEntries))
        chunk += generatedLine(session.generated++);
    if (!chunk.isEmpty())
        data->write(chunk);
    // Ends only when the last line has left the queue; until then the next bytesWritten comes back
    // here. Disconnecting first keeps the transfer from being ended twice.
    if (!endless && session.generated >= script_.generatedEntries && data->bytesToWrite() == 0) {
        disconnect(data, &QTcpSocket::bytesWritten, this, nullptr);
        sendAndEnd(control, {}, script_.listingEnd);
    }
}

} // namespace velmora::test
