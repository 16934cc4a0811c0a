/*
 * Fills the record behind services() with fakes for as long as one object lives, and empties it at
 * the end. Tests script and inspect the same dialogs and launcher that the program uses, since
 * both sides share them.
 */
#include "support/TestEnvironment.h"

#include "app/WindowRegistry.h"

#include <QFile>

namespace velmora::test {

TestEnvironment::TestEnvironment()
    : dialogs_(std::make_shared<ScriptedDialogs>())
    , launcher_(std::make_shared<RecordingLauncher>()) {
    Services& s = services();
    s.dialogs = dialogs_;
    s.launcher = launcher_;
    s.settings = std::make_shared<SettingsStore>(dir_.filePath(QStringLiteral("settings.ini")));
    s.appFolder = dir_.path();
    // A fixed day keeps results that show the date the same on every run.
    s.today = [] { return QDate(2026, 12, 21); };
    s.webViews = [this](QWidget* parent) -> WebView* {
        auto* view = new FakeWebView(parent);
        webViews.append(view);
        return view;
    };
}

TestEnvironment::~TestEnvironment() {
    // Windows go while their services are still in place; the reset then drops the factory that
    // captured `this`.
    registry().destroyAll();
    services() = Services{};
}

QByteArray TestEnvironment::readFile(const QString& name) const {
    QFile f(file(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void TestEnvironment::writeFile(const QString& name, const QByteArray& bytes) const {
    QFile f(file(name));
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

} // namespace velmora::test
