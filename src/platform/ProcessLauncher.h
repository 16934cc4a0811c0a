#pragma once

#include "platform/Launcher.h"

namespace velmora {

// Starts programs as detached processes (QProcess::startDetached).
class ProcessLauncher final : public Launcher {
public:
    bool startDetached(const QString& path) override;
};

} // namespace velmora
