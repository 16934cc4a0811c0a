#pragma once

#include <QString>

namespace velmora {

// Starts another program without waiting for it (the messengers of the launch panel).
class Launcher {
public:
    virtual ~Launcher() = default;

    // Starts the program at `path`, with no arguments; false when it could not be started.
    virtual bool startDetached(const QString& path) = 0;
};

} // namespace velmora
