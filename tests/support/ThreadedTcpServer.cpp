/*
 * Runs a loopback TCP server on a thread of its own, while listen() and shutDown() block the
 * calling thread until their work there is done. The constructor must have started the thread
 * before either queues a call.
 */
#include "support/ThreadedTcpServer.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace velmora::test {

ThreadedTcpServer::ThreadedTcpServer() {
    moveToThread(&thread_);
    thread_.start();
}

ThreadedTcpServer::~ThreadedTcpServer() {
    shutDown();
}

void ThreadedTcpServer::listen() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            server_ = new QTcpServer(this);
            if (!server_->listen(QHostAddress::LocalHost))
                qFatal("a test server cannot listen on loopback");
            connect(server_, &QTcpServer::newConnection, this, [this] {
                while (QTcpSocket* socket = server_->nextPendingConnection()) {
                    socket->setParent(this);
                    serve(socket);
                }
            });
            // Stored before the blocked caller resumes, so port() is valid once listen() returns.
            port_ = server_->serverPort();
        },
        Qt::BlockingQueuedConnection);
}

void ThreadedTcpServer::shutDown(const std::function<void()>& forget) {
    // The base destructor's call after a subclass's own finds the thread ended and does nothing.
    if (!thread_.isRunning())
        return;
    QMetaObject::invokeMethod(
        this,
        [this, &forget] {
            if (forget)
                forget();
            qDeleteAll(children());
            server_ = nullptr;
        },
        Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

} // namespace velmora::test
