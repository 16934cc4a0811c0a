/*
 * Shows three stored profiles as clickable names above three buttons, and turns the user's choice
 * into an address for the main window. Names and start addresses are read from the settings store
 * into arrays that the click handling later uses. Opening a profile, cancelling and opening the
 * last page meet in navigateMainWindowTo, where waiting command-line addresses and a session
 * restore can take the place of the chosen page. Registration leads to another window instead and
 * leaves those addresses waiting.
 */
#include "shell/frmUsers.h"

#include "app/Config.h"
#include "app/MainWindow.h"
#include "app/Program.h"
#include "app/Services.h"
#include "app/Twips.h"
#include "app/WindowRegistry.h"
#include "shell/Form1.h"
#include "shell/SessionKeeper.h"
#include "shell/UR.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <utility>

namespace velmora {

namespace {

const QString UsersSection = QStringLiteral("Users");

} // namespace

frmUsers::frmUsers() {
    setWindowTitle(QStringLiteral("Velmora Выбор пользователя"));
    twips::resize(this, 7470, 4530);

    QFont nameFont = font();
    nameFont.setPointSize(24);
    nameFont.setBold(true);
    nameFont.setItalic(true);
    // Labels start at 60, 840 and 1620 and are 660 high, so the first ends at 720. The separators
    // below use the same step of 780 from 765, which puts them in the gaps between the names.
    for (int slot = 0; slot < 3; ++slot) {
        auto* label = twips::control<QLabel>(this, QStringLiteral("Label%1").arg(slot + 1), 120,
                                             60 + slot * 780, 7230, 660);
        label->setFont(nameFont);
        label->setAlignment(Qt::AlignCenter);
        label->setCursor(Qt::PointingHandCursor);
        // QLabel has no clicked signal, so eventFilter watches the labels for mouse releases.
        label->installEventFilter(this);
        labels_[size_t(slot)] = label;
    }
    for (int line = 0; line < 2; ++line) {
        auto* separator = twips::control<QFrame>(this, QStringLiteral("Line%1").arg(line + 1), 120,
                                                 765 + line * 780, 7230, 30);
        separator->setFrameShape(QFrame::HLine);
        separator->setFrameShadow(QFrame::Sunken);
    }
    struct ButtonRow {
        const char* name;
        QString caption;
        void (frmUsers::*action)();
    };
    const ButtonRow buttons[] = {
        {"UserControl11", QStringLiteral("Зарегистрироваться"), &frmUsers::registerProfile},
        {"UserControl12", QStringLiteral("Отмена"), &frmUsers::cancel},
        {"UserControl13", QStringLiteral("Зайти на последнюю страницу"), &frmUsers::openLastPage},
    };
    // The button tops become 2460, 3120 and 3780; the last one ends at 4380, inside the window
    // height of 4530.
    int top = 2460;
    for (const ButtonRow& row : buttons) {
        auto* button = twips::control<QPushButton>(this, QString::fromLatin1(row.name), 0, top,
                                                   7470, 600, row.caption);
        connect(button, &QPushButton::clicked, this, row.action);
        top += 660;
    }
}

void frmUsers::load() {
    refresh();
}

// Array index 0 stands for the keys user1name and user1start. A slot with nothing stored still
// gets a placeholder name and the default start address, so it can be opened like the others.
void frmUsers::refresh() {
    const SettingsStore& store = *services().settings;
    for (size_t slot = 0; slot < 3; ++slot) {
        const QString n = QString::number(slot + 1);
        names_[slot] =
            store.GetSetting(UsersSection, QStringLiteral("user") + n + QStringLiteral("name"),
                             QStringLiteral("не задано"));
        starts_[slot] =
            store.GetSetting(UsersSection, QStringLiteral("user") + n + QStringLiteral("start"),
                             config::DefaultStartAddress);
        labels_[slot]->setText(names_[slot]);
    }
}

bool frmUsers::event(QEvent* event) {
    // Each time the chooser comes to the front it shows the profiles as they are now.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show)
        refresh();
    return Window::event(event);
}

bool frmUsers::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        for (int slot = 0; slot < 3; ++slot)
            if (watched == labels_[size_t(slot)]) {
                openProfile(slot + 1);
                // Returning true ends the handling here; the label does not get this release.
                return true;
            }
    }
    return Window::eventFilter(watched, event);
}

void frmUsers::navigateMainWindowTo(const QString& chosen) {
    // Taking the list also empties pending_, so a later choice goes to its own page and does not
    // open the same addresses again.
    const QStringList addresses = std::exchange(pending_, {});
    // After a crash the windows of the last run may come back in place of the start page;
    // the command line's addresses then open beside them.
    const bool restored = offerSessionRestore();
    if (!restored)
        NavigateMainWindow(addresses.isEmpty() ? chosen : addresses.first());
    // With addresses A and B and nothing restored, the main window has taken A and the loop opens
    // B. After a restore the main window took neither, so the loop starts at 0 and opens both.
    for (qsizetype i = restored ? 0 : 1; i < addresses.size(); ++i)
        Form1::openSecondaryWindowAt(addresses[i]);
}

// The slot counts from 1 to 3 and is not checked, so callers must keep to that range. The address
// is the one read by the latest refresh.
void frmUsers::openProfile(int slot) {
    showMainWindow();
    // Gone before the question about a crashed run's windows, which stands over the main one.
    hide();
    navigateMainWindowTo(starts_[size_t(slot - 1)]);
}

void frmUsers::registerProfile() {
    registry().show<UR>();
    hide();
}

void frmUsers::cancel() {
    hide();
    showMainWindow();
    navigateMainWindowTo(config::DefaultStartAddress);
}

// The page comes from the general section, not from a profile, and the default start address
// stands in when none is stored.
void frmUsers::openLastPage() {
    const QString last = services().settings->GetSetting(
        QStringLiteral("general"), QStringLiteral("lastpages"), config::DefaultStartAddress);
    navigateMainWindowTo(last);
    showMainWindow();
    hide();
}

void frmUsers::unload() {
    // Closed before any choice: no window is left, so the program ends.
    if (findMainWindow() == nullptr)
        program::end();
}

} // namespace velmora
