#pragma once

#include "app/CommandLine.h"

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace velmora {

// One running Velmora per user. A later start hands its command line to the running program
// over a local socket in the user's runtime folder, and ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString socketPath, QObject* parent = nullptr);

    // $XDG_RUNTIME_DIR/velmora.socket
    static QString defaultSocketPath();

    // Gives the request to the running program. True when it took it; false when no program
    // answers (none runs, or a crash left its socket behind). Waits at most timeoutMs.
    bool handOver(const CommandLineRequest& request, int timeoutMs = 3000);

    // Becomes the running program: a socket file nobody answers on is removed first.
    bool listen(QString* error);

Q_SIGNALS:
    void requestReceived(const velmora::CommandLineRequest& request);

private:
    void serve(class QLocalSocket* socket);

    QString path_;
    QLocalServer server_;
};

} // namespace velmora
