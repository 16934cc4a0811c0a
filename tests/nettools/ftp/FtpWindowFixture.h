#pragma once

#include "FtpWindowDriver.h"
#include "app/Services.h"
#include "support/TestEnvironment.h"

#include <QTemporaryDir>
#include <memory>

namespace velmora::test {

// What a test of the FTP window holds for each test function: a fresh environment, the window
// open on the FTP service given, and an empty local folder that the window shows.
class FtpWindowFixture : public QObject {
protected:
    std::unique_ptr<TestEnvironment> env_;
    std::unique_ptr<FtpWindowDriver> ui_;
    std::unique_ptr<QTemporaryDir> local_;

    // From init(); false when the window did not open.
    [[nodiscard]] bool openWindow(std::shared_ptr<FtpService> ftp) {
        env_ = std::make_unique<TestEnvironment>();
        services().ftp = std::move(ftp);
        ui_ = std::make_unique<FtpWindowDriver>();
        if (!ui_->window)
            return false;
        local_ = std::make_unique<QTemporaryDir>();
        ui_->setLocalFolder(local_->path());
        return true;
    }
    // From cleanup().
    void closeWindow() {
        ui_.reset();
        env_.reset();
        local_.reset();
    }
};

} // namespace velmora::test
