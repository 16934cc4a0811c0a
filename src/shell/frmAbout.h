#pragma once

#include "app/Window.h"

class QLabel;
class QPushButton;

namespace velmora {

// The About window: the author's message, two buttons that send the main window to the
// program's web site and to the author's page, and "Ничего не делать". Any of the three
// records that the user has answered it, after which it appears only on demand.
class frmAbout final : public Window {
    Q_OBJECT
public:
    frmAbout();

    // The load step of every browser window: shows the About window unless the user has
    // answered it. The browser window does not wait for the answer.
    static void showUnlessAnswered();
    // A box over `browser` has closed: an About window still up comes back over it, once the
    // window manager has given the browser window the focus back.
    static void comeForwardAfterBox(QWidget* browser);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UserControl11_Click();
    void UserControl12_Click();
    void UserControl13_Click();
    void answerWithAddress(const QString& address);

    QLabel* Label1;
    QPushButton* UserControl11;
    QPushButton* UserControl12;
    QPushButton* UserControl13;
};

} // namespace velmora
