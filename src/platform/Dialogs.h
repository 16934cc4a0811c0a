#pragma once

#include <QString>

class QPrinter;
class QWidget;

namespace velmora {

enum class DialogButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class DialogIcon { None, Information, Question, Warning, Critical };
enum class DialogAnswer { Ok, Cancel, Yes, No };

// A check box under a box's text; `checked` holds its state when the box has closed.
struct BoxCheck {
    QString text;
    bool checked = false;
};

// The answer of a sign-in dialog. The password lives only as long as this answer.
struct SignInAnswer {
    bool accepted = false; // false when the user cancelled
    QString user;
    QString password;
};

struct InputAnswer {
    bool accepted = false; // false when the user cancelled the box
    QString text;          // empty when cancelled
};

// Modal message and input boxes. The program asks every question through this interface, so
// tests can answer it from a script.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    virtual DialogAnswer message(QWidget* parent, const QString& text, const QString& title,
                                 DialogButtons buttons, DialogIcon icon) = 0;
    virtual InputAnswer input(QWidget* parent, const QString& prompt, const QString& title,
                              const QString& initial) = 0;

    // The boxes of a web page's scripts: modal to their window only, so the program's other
    // windows go on working; `check`, when given, is a check box under the text.
    virtual DialogAnswer pageMessage(QWidget* parent, const QString& text, const QString& title,
                                     DialogButtons buttons, DialogIcon icon, BoxCheck* check) = 0;
    virtual InputAnswer pageInput(QWidget* parent, const QString& prompt, const QString& title,
                                  const QString& initial, BoxCheck* check) = 0;
    // A question of the web view about a page (a certificate, a permission), modal to its
    // window: true for the button `accept`, false for `reject`, which is the default (Enter,
    // Esc, closing the box). `check`, when given, is a check box under the text.
    virtual bool pageQuestion(QWidget* parent, const QString& text, const QString& title,
                              const QString& accept, const QString& reject, BoxCheck* check) = 0;
    // A site's sign-in: the text names the site, the user types a name and a masked password.
    virtual SignInAnswer signIn(QWidget* parent, const QString& text, const QString& title,
                                const QString& user) = 0;
    // A file to save to, suggested is a path or a bare name; empty when cancelled. The filters
    // are Qt's ("Веб-страница (*.html *.htm);;...").
    virtual QString saveFileName(QWidget* parent, const QString& title, const QString& suggested,
                                 const QString& filters) = 0;
    // A file to open, in the folder or at the path `suggested`; empty when cancelled.
    virtual QString openFileName(QWidget* parent, const QString& title, const QString& suggested,
                                 const QString& filters) = 0;
    // The print dialog: the user chooses a printer (or a PDF file) and its settings, which go
    // into printer; false when cancelled.
    virtual bool choosePrinter(QWidget* parent, QPrinter& printer) = 0;
};

} // namespace velmora
