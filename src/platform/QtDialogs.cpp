/*
 * Shows the program's boxes as modal Qt windows and hands back plain answers once they close. Each
 * box lives on the stack of its method, and exec() runs a nested event loop until the user is
 * done, so the caller waits while other events are still handled. The page variants show their
 * text as plain text, block just their own window and can carry a check box, whose state is copied
 * out before the box is destroyed. Object names are set on the boxes and on some controls so that
 * they can be found from outside.
 */
#include "platform/QtDialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QVBoxLayout>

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
        break;
    }
    return QMessageBox::NoIcon;
}

// QMessageBox creates and captions these standard buttons itself; pageQuestion asks for none and
// adds its own.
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

DialogAnswer answerOf(int result, DialogButtons buttons) {
    switch (result) {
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

// Offers a page's check box under the box's text.
void addCheck(QMessageBox& box, const BoxCheck* check) {
    // Null means that the caller offers no check box. Callers test the same pointer again before
    // they read the box's check box, which would be null here.
    if (check == nullptr)
        return;
    // The box owns the tick and deletes it, so its state must be read while the box still exists.
    auto* tick = new QCheckBox(check->text, &box);
    tick->setObjectName(QStringLiteral("PageBoxCheck"));
    box.setCheckBox(tick);
}

// A button box only emits signals and closes nothing by itself. Without these connections, its
// buttons would leave exec() running.
void closeOnButtons(QDialog& box, QDialogButtonBox* buttons) {
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
}

} // namespace

DialogAnswer QtDialogs::message(QWidget* parent, const QString& text, const QString& title,
                                DialogButtons buttons, DialogIcon icon) {
    QMessageBox box(toQt(icon), title, text, toQt(buttons), parent);
    box.setObjectName(QStringLiteral("MessageBox"));
    return answerOf(box.exec(), buttons);
}

DialogAnswer QtDialogs::pageMessage(QWidget* parent, const QString& text, const QString& title,
                                    DialogButtons buttons, DialogIcon icon, BoxCheck* check) {
    QMessageBox box(toQt(icon), title, text, toQt(buttons), parent);
    box.setObjectName(QStringLiteral("PageMessageBox"));
    // A page's own words: never read as markup.
    box.setTextFormat(Qt::PlainText);
    // Blocks the parent window and its ancestors but leaves the program's other windows usable. It
    // must be set before the box is shown.
    box.setWindowModality(Qt::WindowModal);
    addCheck(box, check);
    const DialogAnswer answer = answerOf(box.exec(), buttons);
    // Copied out however the box was closed, so a tick counts even when the user dismisses the
    // box.
    if (check != nullptr)
        check->checked = box.checkBox()->isChecked();
    return answer;
}

// Built by hand instead of with QInputDialog, so that the prompt can be forced to plain text and a
// check box can stand under the field. Cancelling drops the typed text and returns a
// value-initialised answer, while accepting an empty field still returns accepted with an empty
// string.
InputAnswer QtDialogs::pageInput(QWidget* parent, const QString& prompt, const QString& title,
                                 const QString& initial, BoxCheck* check) {
    QDialog box(parent);
    box.setObjectName(QStringLiteral("PageInputBox"));
    box.setWindowTitle(title);
    box.setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(&box);
    auto* label = new QLabel(prompt, &box);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    auto* text = new QLineEdit(initial, &box);
    layout->addWidget(label);
    layout->addWidget(text);
    QCheckBox* tick = nullptr;
    if (check != nullptr) {
        tick = new QCheckBox(check->text, &box);
        tick->setObjectName(QStringLiteral("PageBoxCheck"));
        layout->addWidget(tick);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &box);
    layout->addWidget(buttons);
    closeOnButtons(box, buttons);
    const bool accepted = box.exec() == QDialog::Accepted;
    // The tick is reported for a cancelled box too, hence before the early return. It is non-null
    // exactly when check is.
    if (check != nullptr)
        check->checked = tick->isChecked();
    if (!accepted)
        return {};
    return {true, text->text()};
}

bool QtDialogs::pageQuestion(QWidget* parent, const QString& text, const QString& title,
                             const QString& accept, const QString& reject, BoxCheck* check) {
    // Starts without standard buttons, because the captions come from the caller.
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("PageQuestionBox"));
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::WindowModal);
    QPushButton* yes = box.addButton(accept, QMessageBox::AcceptRole);
    yes->setObjectName(QStringLiteral("AcceptButton"));
    QPushButton* no = box.addButton(reject, QMessageBox::RejectRole);
    no->setObjectName(QStringLiteral("RejectButton"));
    // Refusal is the default, so pressing Enter straight away does not accept.
    box.setDefaultButton(no);
    // Names the button that Escape and the window's close control stand for, so dismissing the box
    // counts as refusal.
    box.setEscapeButton(no);
    addCheck(box, check);
    box.exec();
    // With custom buttons the value of exec() does not tell which one was pressed, so the clicked
    // button itself is compared.
    const bool accepted = box.clickedButton() == yes;
    if (check != nullptr)
        check->checked = box.checkBox()->isChecked();
    return accepted;
}

SignInAnswer QtDialogs::signIn(QWidget* parent, const QString& text, const QString& title,
                               const QString& user) {
    QDialog box(parent);
    box.setObjectName(QStringLiteral("SignInBox"));
    box.setWindowTitle(title);
    box.setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(&box);
    auto* label = new QLabel(text, &box);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    // Has no parent until addLayout() below hands it to the outer layout; that call also places
    // its fields in the box.
    auto* fields = new QFormLayout;
    auto* name = new QLineEdit(user, &box);
    name->setObjectName(QStringLiteral("SignInUser"));
    auto* password = new QLineEdit(&box);
    password->setObjectName(QStringLiteral("SignInPassword"));
    password->setEchoMode(QLineEdit::Password);
    fields->addRow(QStringLiteral("Имя пользователя"), name);
    fields->addRow(QStringLiteral("Пароль"), password);
    layout->addLayout(fields);
    // The captions are given here, so they do not depend on Qt's translations being loaded.
    auto* buttons = new QDialogButtonBox(&box);
    buttons->addButton(QStringLiteral("ОК"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    closeOnButtons(box, buttons);
    // With the user name already filled in, typing starts at the password.
    if (!user.isEmpty())
        password->setFocus();
    const bool accepted = box.exec() == QDialog::Accepted;
    SignInAnswer answer;
    if (accepted)
        answer = {true, name->text(), password->text()};
    // The answer has taken its text by now, so the field can be emptied before the box goes away;
    // clearing it earlier would return an empty password.
    password->clear();
    return answer;
}

// Uses Qt's ready-made input box and, unlike pageInput, offers no check box.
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
    return {true, box.textValue()};
}

// Returns an empty string when the user cancels. The suggested path sets both the starting folder
// and the proposed name.
QString QtDialogs::saveFileName(QWidget* parent, const QString& title, const QString& suggested,
                                const QString& filters) {
    return QFileDialog::getSaveFileName(parent, title, suggested, filters);
}

QString QtDialogs::openFileName(QWidget* parent, const QString& title, const QString& suggested,
                                const QString& filters) {
    return QFileDialog::getOpenFileName(parent, title, suggested, filters);
}

// Only lets the user choose: accepting writes the settings into the caller's printer, and nothing
// is printed here.
bool QtDialogs::choosePrinter(QWidget* parent, QPrinter& printer) {
    QPrintDialog box(&printer, parent);
    box.setObjectName(QStringLiteral("PrintBox"));
    return box.exec() == QDialog::Accepted;
}

} // namespace velmora
