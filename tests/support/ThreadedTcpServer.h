#pragma once

#include <QObject>
#include <QThread>
#include <atomic>
#include <functional>

class QTcpServer;
class QTcpSocket;

namespace velmora::test {

// A TCP server on a free loopback port, running on a thread of its own: the test's thread may
// block in the code under test while the server answers. A subclass serves each connection
// in serve(), on the server's thread; the sockets and every other object it makes there are
// children of the server.
class ThreadedTcpServer : public QObject {
public:
    ThreadedTcpServer();
    ~ThreadedTcpServer() override;
    ThreadedTcpServer(const ThreadedTcpServer&) = delete;
    ThreadedTcpServer& operator=(const ThreadedTcpServer&) = delete;

    quint16 port() const { return port_; }

protected:
    // Starts listening: call it at the end of the subclass's constructor.
    void listen();
    // Runs `forget` on the server's thread, deletes every child there and ends the thread:
    // call it first in the subclass's destructor, so that serve() never meets a half-gone
    // object.
    void shutDown(const std::function<void()>& forget = {});
    // A new connection, already a child of the server.
    virtual void serve(QTcpSocket* socket) = 0;

private:
    QThread thread_;
    QTcpServer* server_ = nullptr;
    std::atomic<quint16> port_{0};
};

} // namespace velmora::test
