#pragma once

#include "platform/Dialogs.h"

#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <functional>

namespace velmora::test {

// Answers message and input boxes from a script and records every box shown.
class ScriptedDialogs final : public Dialogs {
public:
    struct Shown {
        enum class Kind { Message, Input, OpenFile, SaveFile, Print, Question, SignIn } kind;
        QString text; // the message, or the prompt
        QString title;
        DialogButtons buttons = DialogButtons::Ok;
        DialogIcon icon = DialogIcon::None;
        // The check box a page's box offered; empty when it had none.
        QString check;
        // A question's two buttons, accepting one first.
        QStringList choices;
    };

    QList<Shown> shown;
    // The texts of every box shown so far, in order.
    QStringList texts() const;
    // Answers for the next message boxes; when none is left: Ok, or No / Cancel.
    QQueue<DialogAnswer> messageAnswers;
    // Answers for the next input boxes; when none is left: cancelled.
    QQueue<InputAnswer> inputAnswers;
    // Whether the user ticks the check boxes of the next boxes that offer one; unticked when
    // none is left.
    QQueue<bool> checkAnswers;

    // Answers for the next page questions (true: the accepting button); when none is left:
    // the default, refusing one.
    QQueue<bool> questionAnswers;
    // Answers for the next sign-in dialogs; when none is left: cancelled.
    QQueue<SignInAnswer> signInAnswers;

    // Answers for the next open dialogs (a path); when none is left: cancelled.
    QQueue<QString> openAnswers;
    // Answers for the next save dialogs (a path); when none is left: cancelled.
    QQueue<QString> saveAnswers;
    // Sets up the printer as the user would in the print dialog; when empty: cancelled.
    std::function<bool(QPrinter&)> printerChoice;

    void answerInput(const QString& text) { inputAnswers.enqueue({true, text}); }
    void cancelInput() { inputAnswers.enqueue({}); }

    DialogAnswer message(QWidget* parent, const QString& text, const QString& title,
                         DialogButtons buttons, DialogIcon icon) override;
    InputAnswer input(QWidget* parent, const QString& prompt, const QString& title,
                      const QString& initial) override;
    DialogAnswer pageMessage(QWidget* parent, const QString& text, const QString& title,
                             DialogButtons buttons, DialogIcon icon, BoxCheck* check) override;
    InputAnswer pageInput(QWidget* parent, const QString& prompt, const QString& title,
                          const QString& initial, BoxCheck* check) override;

    bool pageQuestion(QWidget* parent, const QString& text, const QString& title,
                      const QString& accept, const QString& reject, BoxCheck* check) override;
    SignInAnswer signIn(QWidget* parent, const QString& text, const QString& title,
                        const QString& user) override;
    QString openFileName(QWidget* parent, const QString& title, const QString& suggested,
                         const QString& filters) override;
    QString saveFileName(QWidget* parent, const QString& title, const QString& suggested,
                         const QString& filters) override;
    bool choosePrinter(QWidget* parent, QPrinter& printer) override;

    QList<Shown> messages() const;
    const Shown& last() const { return shown.last(); }

private:
    // Records a box with OK and Cancel.
    void record(Shown::Kind kind, const QString& text, const QString& title,
                DialogIcon icon = DialogIcon::None);
    // Records the check box a page's box offers and ticks it as scripted.
    void offerCheck(BoxCheck* check);
    // The next scripted answer, or the cancelled one when none is left.
    template <typename T> static T next(QQueue<T>& answers) {
        return answers.isEmpty() ? T{} : answers.dequeue();
    }
};

} // namespace velmora::test
