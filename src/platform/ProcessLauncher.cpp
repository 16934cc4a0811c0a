#include "platform/ProcessLauncher.h"

#include <QProcess>

namespace velmora {

bool ProcessLauncher::startDetached(const QString& path) {
    // The path is the program itself, never a command line for a shell.
    return QProcess::startDetached(path, {});
}

} // namespace velmora
