#pragma once

#include "app/Services.h"
#include "support/FakeWebView.h"
#include "support/RecordingLauncher.h"
#include "support/ScriptedDialogs.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QTemporaryDir>
#include <memory>

namespace velmora::test {

// Fake services for one test: scripted dialogs, fake web views, a recording launcher, a settings
// store and an application folder in a fresh temporary folder. Its end destroys every window.
class TestEnvironment {
public:
    TestEnvironment();
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment&) = delete;
    TestEnvironment& operator=(const TestEnvironment&) = delete;

    ScriptedDialogs& dialogs() { return *dialogs_; }
    RecordingLauncher& launcher() { return *launcher_; }
    SettingsStore& settings() { return *services().settings; }
    QString folder() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

    // Every fake web view created so far, oldest first.
    QList<QPointer<FakeWebView>> webViews;

    QByteArray readFile(const QString& name) const;
    void writeFile(const QString& name, const QByteArray& bytes) const;

private:
    QTemporaryDir dir_;
    std::shared_ptr<ScriptedDialogs> dialogs_;
    std::shared_ptr<RecordingLauncher> launcher_;
};

} // namespace velmora::test
