/*
 * Puts up modal Qt dialogs for messages, one-line text input, save file names and printer choice,
 * and turns what the user did into the program's own answer types. Each method builds its dialog,
 * blocks in a nested event loop until it closes, and keeps no state between calls. Messages first
 * pass through the two toQt overloads, which map the program's icon and button choices to Qt's.
 */
#include "platform/Dialogs.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>

namespace velmora {

namespace {

QMessageBox::Icon toQt(DialogIcon icon) {
    switch (icon) {
    case DialogIcon::Information:
        return QMessageBox::Information;
    case DialogIcon::Question:
        return QMessageBox::Question;
    case DialogIcon::Warning:
        return QMessageBox::Warning;
    case DialogIcon::Critical:
        return QMessageBox::Critical;
    case DialogIcon::None:
        // Leaves the switch for the return below, which also catches a value outside the
        // enumeration.
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons toQt(DialogButtons buttons) {
    switch (buttons) {
    case DialogButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case DialogButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case DialogButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case DialogButtons::Ok:
        break;
    }
    return QMessageBox::Ok;
}

} // namespace

DialogAnswer QtDialogs::message(QWidget* parent, const QString& text, const QString& title,
                                DialogButtons buttons, DialogIcon icon) {
    QMessageBox box(toQt(icon), title, text, toQt(buttons), parent);
    box.setObjectName(QStringLiteral("MessageBox"));
    // exec returns the clicked standard button's value, so closing a YesNoCancel box with Escape
    // arrives here as Cancel.
    switch (box.exec()) {
    case QMessageBox::Yes:
        return DialogAnswer::Yes;
    case QMessageBox::No:
        return DialogAnswer::No;
    case QMessageBox::Cancel:
        return DialogAnswer::Cancel;
    default:
        return buttons == DialogButtons::Ok ? DialogAnswer::Ok : DialogAnswer::Cancel;
    }
}

InputAnswer QtDialogs::input(QWidget* parent, const QString& prompt, const QString& title,
                             const QString& initial) {
    QInputDialog box(parent);
    box.setObjectName(QStringLiteral("InputBox"));
    box.setWindowTitle(title);
    box.setLabelText(prompt);
    box.setTextValue(initial);
    box.setInputMode(QInputDialog::TextInput);
    if (box.exec() != QDialog::Accepted)
        return {};
    // The leading true tells an accepted empty text from a cancelled box.
    return {true, box.textValue()};
}

QString QtDialogs::saveFileName(QWidget* parent, const QString& title, const QString& suggested,
                                const QString& filters) {
    // Qt returns a null string when the user cancels, so callers must test for empty before
    // writing.
    return QFileDialog::getSaveFileName(parent, title, suggested, filters);
}

bool QtDialogs::choosePrinter(QWidget* parent, QPrinter& printer) {
    // The dialog works on the caller's printer directly: accepting stores the chosen settings in
    // it.
    QPrintDialog box(&printer, parent);
    box.setObjectName(QStringLiteral("PrintBox"));
    return box.exec() == QDialog::Accepted;
}

} // namespace velmora
