/*
 * Builds a form with two text boxes and stores their texts in the settings under the number of the
 * slot button pressed. The slot buttons, the cancel button and the close box all end in cancel(),
 * which returns to frmUsers.
 */
#include "shell/UR.h"

#include "app/Services.h"
#include "app/Twips.h"
#include "app/WindowRegistry.h"
#include "shell/frmUsers.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace velmora {

UR::UR() {
    setWindowTitle(QStringLiteral("Регистрация пользователя"));
    twips::resize(this, 4110, 2640);

    twips::control<QLabel>(this, QStringLiteral("Label1"), 120, 60, 3870, 255,
                           QStringLiteral("Ваше имя"));
    Text1 = twips::control<QLineEdit>(this, QStringLiteral("Text1"), 120, 315, 3870, 315);
    twips::control<QLabel>(this, QStringLiteral("Label2"), 120, 660, 3870, 255,
                           QStringLiteral("Ваша стартовая страница"));
    Text2 = twips::control<QLineEdit>(this, QStringLiteral("Text2"), 120, 915, 3870, 315);

    // Buttons are 300 twips high with a gap of 30: tops 1290, 1620 and 1950. The loop leaves 2280
    // for the cancel button, which ends at 2580, inside the height of 2640.
    int top = 1290;
    for (int slot = 1; slot <= 3; ++slot) {
        auto* button = twips::control<QPushButton>(
            this, QStringLiteral("UserControl1%1").arg(slot), 120, top, 3870, 300,
            QStringLiteral("Зарегистрировать под номером %1").arg(slot));
        // The slot is captured by value, as the loop variable is gone by the time of a click.
        connect(button, &QPushButton::clicked, this, [this, slot] { registerSlot(slot); });
        top += 330;
    }
    auto* command2 = twips::control<QPushButton>(this, QStringLiteral("command2"), 120, top, 3870,
                                                 300, QStringLiteral("Отмена"));
    connect(command2, &QPushButton::clicked, this, &UR::cancel);
}

void UR::registerSlot(int slot) {
    SettingsStore& store = *services().settings;
    // Slot 2 uses the keys "user2name" and "user2start". The texts go in as typed, empty ones
    // included.
    const QString prefix = QStringLiteral("user%1").arg(slot);
    store.SaveSetting(QStringLiteral("Users"), prefix + QStringLiteral("name"), Text1->text());
    store.SaveSetting(QStringLiteral("Users"), prefix + QStringLiteral("start"), Text2->text());
    cancel();
}

void UR::cancel() {
    // The chooser is shown before this window hides, so the program is not left without a window
    // in between.
    registry().show<frmUsers>();
    hide();
}

void UR::closeEvent(QCloseEvent* event) {
    // The close box does what "Отмена" does: otherwise the program would run on with no
    // window at all.
    event->ignore();
    cancel();
}

} // namespace velmora
