#pragma once

#include "app/Window.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora {

// The webmail sign-in dialog: sends the main window to the sign-in address of the service
// that handles the chosen mail domain, with the login and the password typed.
class frmemail final : public Window {
    Q_OBJECT
public:
    frmemail();

    // The last sign-in address this dialog built; it holds the password, so it lives no
    // longer than the dialog.
    const QString& SignInAddress() const { return signInAddress_; }

private:
    void UserControl11_Click();
    void UserControl12_Click();

    QLabel* Label1;
    QLineEdit* txtLogin;
    QLabel* Label2;
    QLineEdit* Text1;
    QLabel* Label3;
    QComboBox* Combo1;
    QPushButton* UserControl11;
    QPushButton* UserControl12;

    QString signInAddress_;
};

} // namespace velmora
