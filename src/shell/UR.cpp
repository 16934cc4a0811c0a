#include "shell/UR.h"

#include "app/Services.h"
#include "app/Twips.h"
#include "app/WindowRegistry.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace velmora {

UR::UR() {
    setWindowTitle(QStringLiteral("Регистрация пользователя"));
    twips::resize(this, 4110, 2640);

    auto* Label1 = new QLabel(QStringLiteral("Ваше имя"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    twips::place(Label1, 120, 60, 3870, 255);
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    twips::place(Text1, 120, 315, 3870, 315);
    auto* Label2 = new QLabel(QStringLiteral("Ваша стартовая страница"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    twips::place(Label2, 120, 660, 3870, 255);
    Text2 = new QLineEdit(this);
    Text2->setObjectName(QStringLiteral("Text2"));
    twips::place(Text2, 120, 915, 3870, 315);

    int top = 1290;
    for (int slot = 1; slot <= 3; ++slot) {
        auto* button =
            new QPushButton(QStringLiteral("Зарегистрировать под номером %1").arg(slot), this);
        button->setObjectName(QStringLiteral("UserControl1%1").arg(slot));
        twips::place(button, 120, top, 3870, 300);
        connect(button, &QPushButton::clicked, this, [this, slot] { registerSlot(slot); });
        top += 330;
    }
    auto* command2 = new QPushButton(QStringLiteral("Отмена"), this);
    command2->setObjectName(QStringLiteral("command2"));
    twips::place(command2, 120, top, 3870, 300);
    connect(command2, &QPushButton::clicked, this, &UR::cancel);
}

void UR::registerSlot(int slot) {
    SettingsStore& store = *services().settings;
    const QString prefix = QStringLiteral("user%1").arg(slot);
    store.SaveSetting(QStringLiteral("Users"), prefix + QStringLiteral("name"), Text1->text());
    store.SaveSetting(QStringLiteral("Users"), prefix + QStringLiteral("start"), Text2->text());
    cancel();
}

void UR::cancel() {
    registry().show(QStringLiteral("frmUsers"));
    hide();
}

void UR::closeEvent(QCloseEvent* event) {
    // The close box does what "Отмена" does: otherwise the program would run on with no
    // window at all.
    event->ignore();
    cancel();
}

} // namespace velmora
