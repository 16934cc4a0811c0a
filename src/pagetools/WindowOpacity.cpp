/*
 * Asks for one opacity from 0 to 255 and gives it to every window of a list.
 * MakeWindowsTransparent checks the platform before it asks, then sorts the typed answer with
 * parseOpacity; a valid number goes on to applyOpacity, which sets it window by window through
 * SetWindowOpacity.
 */
#include "pagetools/WindowOpacity.h"

#include "app/Config.h"
#include "app/DisplayPlatform.h"
#include "app/Services.h"

#include <QApplication>
#include <QWidget>

namespace velmora::pagetools {

void SetWindowOpacity(QWidget* window, quint8 opacity) {
    // A target whose window is null is skipped. The divisor is a double, so 128 gives about 0.5;
    // integer division would give 0 for every value below 255.
    if (window != nullptr)
        window->window()->setWindowOpacity(opacity / 255.0);
}

OpacityAnswer parseOpacity(const InputAnswer& answer) {
    const QString text = answer.text.trimmed();
    if (!answer.accepted || text.isEmpty())
        return {};
    bool number = false;
    const int value = text.toInt(&number);
    // The range is checked before the cast, since 256 would wrap to 0 in a quint8. toInt also
    // fails on text like "12a".
    if (!number || value < 0 || value > 255)
        return {OpacityAnswer::Kind::Invalid};
    return {OpacityAnswer::Kind::Value, quint8(value)};
}

void applyOpacity(const QList<TransparencyTarget>& targets, quint8 opacity) {
    for (const TransparencyTarget& target : targets)
        SetWindowOpacity(target.window(), opacity);
}

void MakeWindowsTransparent(const QList<TransparencyTarget>& windows, const QString& platform) {
    const QString& title = config::MessageTitle;
    QWidget* parent = QApplication::activeWindow();
    if (!platformSetsWindowOpacity(platform)) {
        services().dialogs->message(
            parent, QStringLiteral("Этот рабочий стол не умеет делать окна прозрачными."), title,
            DialogButtons::Ok, DialogIcon::Information);
        return;
    }
    const OpacityAnswer answer = parseOpacity(services().dialogs->input(
        parent, QStringLiteral("Введите степень прозрачности (0 до 255)"), title, QString()));
    switch (answer.kind) {
    case OpacityAnswer::Kind::Unchanged:
        return;
    case OpacityAnswer::Kind::Invalid:
        services().dialogs->message(parent, QStringLiteral("Введите число от 0 до 255"), title,
                                    DialogButtons::Ok, DialogIcon::Information);
        return;
    case OpacityAnswer::Kind::Value:
        applyOpacity(windows, answer.opacity);
        return;
    }
}

} // namespace velmora::pagetools
