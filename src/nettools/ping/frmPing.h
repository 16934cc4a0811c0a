#pragma once

#include "app/Window.h"
#include "platform/IcmpEcho.h"

#include <QPointer>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace velmora {

namespace ping {
class PingSession;
}

// The ping window: pings a host a given number of times, or traces the route to it hop by
// hop. The work runs from the event loop; starting a command stops the one running, and so
// does closing the window.
class frmPing final : public Window {
    Q_OBJECT
public:
    frmPing();
    ~frmPing() override;

    void load() override;

    // True from a command's start until its last line is written.
    bool busy() const;

Q_SIGNALS:
    // A Ping or Trace has ended (also when it ended early on an error).
    void commandFinished();

protected:
    void unload() override;

private:
    void Command1_Click();
    void Command3_Click();
    void command2_Click();
    void command4_Click();
    void chkNames_Click();
    void CenterForm();

    void startCommand(bool tracing);
    void onResolved(bool tracing, quint64 command, const HostLookup& lookup);
    void vbGetHostName();
    void stopCommand();
    void endCommand();
    void append(const QString& text);
    void showMessage(const QString& text, const QString& title);

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QCheckBox* chkNames;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLineEdit* Text1;
    QLineEdit* Text2;
    QLineEdit* Text4;
    QLineEdit* Text5;
    QLineEdit* Text6;
    QLineEdit* ipAddressBox; // "Дфиуд3": shown, never read
    QPlainTextEdit* Text3;
    QPushButton* Command1;
    QPushButton* Command3;
    QPushButton* command2;
    QPushButton* command4;

    // Counts the commands started, so that an answer for a stopped one is dropped.
    quint64 commandNumber_ = 0;
    bool busy_ = false;
    // The receiver of a pending resolution; destroying it drops the answer.
    std::unique_ptr<QObject> lookupContext_;
    QPointer<ping::PingSession> session_;
};

} // namespace velmora
