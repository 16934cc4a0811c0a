/*
 * Builds the launch panel and starts the programs behind its four buttons. load reads the paths
 * through setscheck, and the click handlers pass the stored ones to launch, so a setting changed
 * later counts only after setscheck has run again. A program that fails to start brings a warning,
 * and unloading the panel undocks the main window.
 */
#include "pagetools/StartToolbar.h"

#include "app/Config.h"
#include "app/MainWindow.h"
#include "app/Services.h"
#include "app/Twips.h"
#include "pagetools/LaunchPaths.h"

#include <QPushButton>

namespace velmora::pagetools {

namespace {

// The title of the message about a program that could not be started.
const QString& LaunchFailureTitle = config::MessageTitle;

} // namespace

StartToolbar::StartToolbar() {
    setWindowTitle(QStringLiteral("панель запуска"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(twips::toPixels(1695), twips::toPixels(1950));

    // Ties a button's place in twips, its object name and its caption to its handler. The tops are
    // 480 apart and the buttons 495 high, so neighbours overlap by 15; the last ends at 1440 + 495
    // = 1935, inside the height of 1950.
    struct ButtonRow {
        int top;
        QString name;
        QString caption;
        void (StartToolbar::*launch)();
    };
    const ButtonRow buttons[] = {
        {0, QStringLiteral("command20"), QStringLiteral("Odigo запуск"),
         &StartToolbar::command20_Click},
        {480, QStringLiteral("Command17"), QStringLiteral("ICQ запуск"),
         &StartToolbar::Command17_Click},
        {960, QStringLiteral("command18"), QStringLiteral("M-agent запуск"),
         &StartToolbar::command18_Click},
        {1440, QStringLiteral("command19"), QStringLiteral("Miranda запуск"),
         &StartToolbar::command19_Click},
    };
    for (const ButtonRow& row : buttons) {
        auto* button =
            twips::control<QPushButton>(this, row.name, 0, row.top, 1695, 495, row.caption);
        connect(button, &QPushButton::clicked, this, row.launch);
    }
}

void StartToolbar::load() {
    setscheck();
}

void StartToolbar::setscheck() {
    const SettingsStore& store = *services().settings;
    using namespace launchpaths;
    // NotSet is the fallback, so a missing setting and a stored "no" look the same to launch.
    icq_ = store.GetSetting(Section, Icq, NotSet);
    odigo_ = store.GetSetting(Section, Odigo, NotSet);
    miranda_ = store.GetSetting(Section, Miranda, NotSet);
    mAgent_ = store.GetSetting(Section, MAgent, NotSet);
}

void StartToolbar::command20_Click() {
    launch(odigo_);
}

void StartToolbar::Command17_Click() {
    launch(icq_);
}

void StartToolbar::command18_Click() {
    launch(mAgent_);
}

void StartToolbar::command19_Click() {
    launch(miranda_);
}

void StartToolbar::launch(const QString& path) {
    // Only the exact text "no" is held back; any other text goes to the launcher as it stands.
    if (path == launchpaths::NotSet)
        return;
    // Started normally: another program cannot be asked to start minimised here.
    if (!services().launcher->startDetached(path))
        services().dialogs->message(
            this, QStringLiteral("Не удалось запустить программу:\n«") + path + u'»',
            LaunchFailureTitle, DialogButtons::Ok, DialogIcon::Warning);
}

void StartToolbar::unload() {
    undockMainWindow();
}

} // namespace velmora::pagetools
