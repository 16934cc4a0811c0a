#pragma once

#include "platform/Launcher.h"

#include <QStringList>

namespace velmora::test {

// Records the programs it is asked to start; starts nothing.
class RecordingLauncher final : public Launcher {
public:
    QStringList started;
    // What startDetached() answers.
    bool succeeds = true;

    bool startDetached(const QString& path) override {
        started << path;
        return succeeds;
    }
};

} // namespace velmora::test
