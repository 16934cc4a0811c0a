/*
 * Stands in for real dialog boxes: a call notes the box in shown and returns at once with the next
 * answer from the queue of its kind, or from a callback for the printer. Tests fill the queues
 * before the boxes open and look at shown afterwards. An empty queue gives the cancelling or
 * refusing answer, except that a box with just OK gets Ok. Page boxes are recorded first and their
 * check box second, as offerCheck() writes into the last entry of shown.
 */
#include "support/ScriptedDialogs.h"

namespace velmora::test {

DialogAnswer ScriptedDialogs::message(QWidget*, const QString& text, const QString& title,
                                      DialogButtons buttons, DialogIcon icon) {
    shown.append({Shown::Kind::Message, text, title, buttons, icon, QString(), {}});
    if (!messageAnswers.isEmpty())
        return messageAnswers.dequeue();
    // Reached when no scripted answer is left. YesNoCancel gets No here, not Cancel, so a test of
    // cancelling has to queue that answer.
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
    record(Shown::Kind::Input, prompt, title);
    return next(inputAnswers);
}

DialogAnswer ScriptedDialogs::pageMessage(QWidget* parent, const QString& text,
                                          const QString& title, DialogButtons buttons,
                                          DialogIcon icon, BoxCheck* check) {
    const DialogAnswer answer = message(parent, text, title, buttons, icon);
    offerCheck(check);
    return answer;
}

InputAnswer ScriptedDialogs::pageInput(QWidget* parent, const QString& prompt, const QString& title,
                                       const QString& initial, BoxCheck* check) {
    const InputAnswer answer = input(parent, prompt, title, initial);
    offerCheck(check);
    return answer;
}

bool ScriptedDialogs::pageQuestion(QWidget*, const QString& text, const QString& title,
                                   const QString& accept, const QString& reject, BoxCheck* check) {
    record(Shown::Kind::Question, text, title, DialogIcon::Question);
    // record() leaves the choices empty, so they are filled in on the entry it just added.
    shown.last().choices = QStringList{accept, reject};
    offerCheck(check);
    return next(questionAnswers);
}

SignInAnswer ScriptedDialogs::signIn(QWidget*, const QString& text, const QString& title,
                                     const QString&) {
    record(Shown::Kind::SignIn, text, title);
    return next(signInAnswers);
}

QString ScriptedDialogs::saveFileName(QWidget*, const QString& title, const QString& suggested,
                                      const QString&) {
    // The suggested name is recorded as the text, so texts() lists it among the prompts.
    record(Shown::Kind::SaveFile, suggested, title);
    return next(saveAnswers);
}

QString ScriptedDialogs::openFileName(QWidget*, const QString& title, const QString& suggested,
                                      const QString&) {
    record(Shown::Kind::OpenFile, suggested, title);
    return next(openAnswers);
}

bool ScriptedDialogs::choosePrinter(QWidget*, QPrinter& printer) {
    record(Shown::Kind::Print, QString(), QString());
    // An empty std::function must not be called, as it would throw.
    return printerChoice && printerChoice(printer);
}

void ScriptedDialogs::record(Shown::Kind kind, const QString& text, const QString& title,
                             DialogIcon icon) {
    shown.append({kind, text, title, DialogButtons::OkCancel, icon, {}, {}});
}

void ScriptedDialogs::offerCheck(BoxCheck* check) {
    // A box without a check box takes nothing from checkAnswers, so the script needs entries just
    // for boxes that offer one.
    if (check == nullptr)
        return;
    shown.last().check = check->text;
    check->checked = next(checkAnswers);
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
