/*
 * Declares the Qt implementation of the program's dialog interface. It keeps no state of its own:
 * each call builds a box, waits for the user and returns the answer, so calls need no particular
 * order.
 */
#pragma once

#include "platform/Dialogs.h"

namespace velmora {

// Real QMessageBox / QInputDialog windows.
class QtDialogs final : public Dialogs {
public:
    DialogAnswer message(QWidget* parent, const QString& text, const QString& title,
                         DialogButtons buttons, DialogIcon icon) override;
    InputAnswer input(QWidget* parent, const QString& prompt, const QString& title,
                      const QString& initial) override;
    // The check may be null for a box without one; otherwise its text is read before the box opens
    // and its state is written after it closes.
    DialogAnswer pageMessage(QWidget* parent, const QString& text, const QString& title,
                             DialogButtons buttons, DialogIcon icon, BoxCheck* check) override;
    InputAnswer pageInput(QWidget* parent, const QString& prompt, const QString& title,
                          const QString& initial, BoxCheck* check) override;
    // True only when the accept button was clicked; Escape and closing the window give false.
    bool pageQuestion(QWidget* parent, const QString& text, const QString& title,
                      const QString& accept, const QString& reject, BoxCheck* check) override;
    SignInAnswer signIn(QWidget* parent, const QString& text, const QString& title,
                        const QString& user) override;
    QString openFileName(QWidget* parent, const QString& title, const QString& suggested,
                         const QString& filters) override;
    QString saveFileName(QWidget* parent, const QString& title, const QString& suggested,
                         const QString& filters) override;
    // The printer must outlive the call, since the dialog works on it directly.
    bool choosePrinter(QWidget* parent, QPrinter& printer) override;
};

} // namespace velmora
