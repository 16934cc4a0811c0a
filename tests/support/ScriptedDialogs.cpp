#include "support/ScriptedDialogs.h"

namespace velmora::test {

DialogAnswer ScriptedDialogs::message(QWidget*, const QString& text, const QString& title,
                                      DialogButtons buttons, DialogIcon icon) {
    shown.append({Shown::Kind::Message, text, title, buttons, icon, QString(), {}});
    if (!messageAnswers.isEmpty())
        return messageAnswers.dequeue();
    switch (buttons) {
    case DialogButtons::Ok:
        return DialogAnswer::Ok;
    case DialogButtons::OkCancel:
        return DialogAnswer::Cancel;
    case DialogButtons::YesNo:
    case DialogButtons::YesNoCancel:
        break;
    }
    return DialogAnswer::No;
}

InputAnswer ScriptedDialogs::input(QWidget*, const QString& prompt, const QString& title,
                                   const QString&) {
    shown.append({Shown::Kind::Input,
                  prompt,
                  title,
                  DialogButtons::OkCancel,
                  DialogIcon::None,
                  QString(),
                  {}});
    if (!inputAnswers.isEmpty())
        return inputAnswers.dequeue();
    return {};
}

DialogAnswer ScriptedDialogs::pageMessage(QWidget* parent, const QString& text,
                                          const QString& title, DialogButtons buttons,
                                          DialogIcon icon, BoxCheck* check) {
    const DialogAnswer answer = message(parent, text, title, buttons, icon);
    if (check != nullptr) {
        shown.last().check = check->text;
        check->checked = !checkAnswers.isEmpty() && checkAnswers.dequeue();
    }
    return answer;
}

InputAnswer ScriptedDialogs::pageInput(QWidget* parent, const QString& prompt, const QString& title,
                                       const QString& initial, BoxCheck* check) {
    const InputAnswer answer = input(parent, prompt, title, initial);
    if (check != nullptr) {
        shown.last().check = check->text;
        check->checked = !checkAnswers.isEmpty() && checkAnswers.dequeue();
    }
    return answer;
}

bool ScriptedDialogs::pageQuestion(QWidget*, const QString& text, const QString& title,
                                   const QString& accept, const QString& reject, BoxCheck* check) {
    Shown box{Shown::Kind::Question, text, title, DialogButtons::OkCancel,
              DialogIcon::Question,  {},   {}};
    box.choices = QStringList{accept, reject};
    if (check != nullptr) {
        box.check = check->text;
        check->checked = !checkAnswers.isEmpty() && checkAnswers.dequeue();
    }
    shown.append(box);
    return !questionAnswers.isEmpty() && questionAnswers.dequeue();
}

SignInAnswer ScriptedDialogs::signIn(QWidget*, const QString& text, const QString& title,
                                     const QString&) {
    shown.append(
        {Shown::Kind::SignIn, text, title, DialogButtons::OkCancel, DialogIcon::None, {}, {}});
    return signInAnswers.isEmpty() ? SignInAnswer{} : signInAnswers.dequeue();
}

QString ScriptedDialogs::saveFileName(QWidget*, const QString& title, const QString& suggested,
                                      const QString&) {
    shown.append({Shown::Kind::SaveFile,
                  suggested,
                  title,
                  DialogButtons::OkCancel,
                  DialogIcon::None,
                  {},
                  {}});
    return saveAnswers.isEmpty() ? QString() : saveAnswers.dequeue();
}

QString ScriptedDialogs::openFileName(QWidget*, const QString& title, const QString& suggested,
                                      const QString&) {
    shown.append({Shown::Kind::OpenFile,
                  suggested,
                  title,
                  DialogButtons::OkCancel,
                  DialogIcon::None,
                  {},
                  {}});
    return openAnswers.isEmpty() ? QString() : openAnswers.dequeue();
}

bool ScriptedDialogs::choosePrinter(QWidget*, QPrinter& printer) {
    shown.append({Shown::Kind::Print,
                  QString(),
                  QString(),
                  DialogButtons::OkCancel,
                  DialogIcon::None,
                  {},
                  {}});
    return printerChoice && printerChoice(printer);
}

QStringList ScriptedDialogs::texts() const {
    QStringList result;
    for (const Shown& box : shown)
        result.append(box.text);
    return result;
}

QList<ScriptedDialogs::Shown> ScriptedDialogs::messages() const {
    QList<Shown> result;
    for (const Shown& box : shown)
        if (box.kind == Shown::Kind::Message)
            result.append(box);
    return result;
}

} // namespace velmora::test
