/*
 * Builds the sign-in dialog and connects its controls to two handlers. The OK button and Enter in
 * the login, password and domain fields lead to the same one, which asks webmail::signInAddress()
 * for an address and either hands it to the main window or tells the user that the domain is not
 * supported. The cancel button and Esc share the other, which brings the main window back and
 * closes the dialog.
 */
#include "nettools/webmail/frmemail.h"

#include "app/Config.h"
#include "app/MainWindow.h"
#include "app/Services.h"
#include "app/Twips.h"
#include "nettools/webmail/WebmailSignIn.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

namespace velmora {

using twips::control;

frmemail::frmemail()
    : Label1(control<QLabel>(this, QStringLiteral("Label1"), 120, 120, 3825, 255,
                             QStringLiteral("Логин")))
    , txtLogin(control<QLineEdit>(this, QStringLiteral("txtLogin"), 120, 390, 3825, 345))
    , Label2(control<QLabel>(this, QStringLiteral("Label2"), 120, 855, 3825, 255,
                             QStringLiteral("Пароль")))
    , Text1(control<QLineEdit>(this, QStringLiteral("Text1"), 120, 1125, 3825, 345))
    , Label3(control<QLabel>(this, QStringLiteral("Label3"), 120, 1680, 615, 285,
                             QStringLiteral("Хост")))
    , Combo1(control<QComboBox>(this, QStringLiteral("Combo1"), 780, 1620, 3165, 345))
    , UserControl11(control<QPushButton>(this, QStringLiteral("UserControl11"), 1560, 2940, 1110,
                                         420, QStringLiteral("ОК")))
    , UserControl12(control<QPushButton>(this, QStringLiteral("UserControl12"), 2760, 2940, 1185,
                                         420, QStringLiteral("Отмена"))) {
    setWindowTitle(QStringLiteral("Вход в почтовый ящик"));
    twips::resize(this, 4065, 3555);
    Label1->setBuddy(txtLogin);
    Label2->setBuddy(Text1);
    Label3->setBuddy(Combo1);

    // Every character of the password shows as "+"; the box gives nothing to the clipboard.
    Text1->setEchoMode(QLineEdit::Password);
    Text1->setStyleSheet(QStringLiteral("lineedit-password-character: 43;"));

    // This has to come before the connections below: a combo box has a line edit only while it is
    // editable, and lineEdit() would otherwise be null.
    Combo1->setEditable(true);
    // Without this policy, Enter would add the typed domain to the list.
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    // The list also offers the domains whose family is None; choosing one of them ends in the
    // message of UserControl11_Click().
    for (const QString& domain : config::WebmailDomains)
        Combo1->addItem(domain);
    Combo1->setCurrentIndex(0);

    UserControl11->setDefault(true);
    connect(UserControl11, &QPushButton::clicked, this, &frmemail::UserControl11_Click);
    connect(UserControl12, &QPushButton::clicked, this, &frmemail::UserControl12_Click);
    connect(txtLogin, &QLineEdit::returnPressed, this, &frmemail::UserControl11_Click);
    connect(Text1, &QLineEdit::returnPressed, this, &frmemail::UserControl11_Click);
    connect(Combo1->lineEdit(), &QLineEdit::returnPressed, this, &frmemail::UserControl11_Click);
    // Esc is "Отмена", as in any dialog.
    connect(new QShortcut(QKeySequence::Cancel, this), &QShortcut::activated, this,
            &frmemail::UserControl12_Click);
}

void frmemail::UserControl11_Click() {
    // The text is read rather than the index, as the user may type a domain that is not in the
    // list.
    const QString domain = Combo1->currentText();
    const std::optional<QString> address =
        webmail::signInAddress(txtLogin->text(), Text1->text(), domain);
    if (!address) {
        // Navigating anywhere else would send another account's password.
        services().dialogs->message(
            this,
            QStringLiteral("Вход в почтовый ящик на домене «%1» не поддерживается.").arg(domain),
            config::MessageTitle, DialogButtons::Ok, DialogIcon::Information);
        // signInAddress_ is left as it was, so it still holds the address of an earlier sign-in,
        // if there was one.
        return;
    }
    signInAddress_ = *address;
    NavigateMainWindow(signInAddress_);
}

void frmemail::UserControl12_Click() {
    // The main window comes first: by default Qt quits the application when its last visible
    // window closes.
    showMainWindow();
    close();
}

} // namespace velmora
