#pragma once

#include "app/RandomGradient.h"
#include "app/Window.h"
#include "nettools/whois/WhoisText.h"

#include <QTimer>
#include <chrono>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace velmora {

namespace whois {
class WhoisSession;
}

// The WHOIS window: asks a WHOIS server about a domain or host and shows its answer. Each
// time the window becomes active it takes a new random gradient for its background.
class frmWhoIs final : public Window {
    Q_OBJECT
public:
    frmWhoIs();
    ~frmWhoIs() override;

    // True from a query's start until its last text is shown.
    bool busy() const;

    void setConnectTimeout(std::chrono::milliseconds timeout);
    void setIdleTimeout(std::chrono::milliseconds timeout);

    // The lines of the gradient on the background now.
    const funcs::GradientLines& gradient() const { return gradient_; }

Q_SIGNALS:
    // A query has ended: its answer is complete, or its error line is shown.
    void queryFinished();

protected:
    void unload() override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CmdWhoIs_Click();
    void cmdQuit_Click();
    void tcpWhois_Close();
    void TxtMachine_GotFocus();
    void Form_Activate();

    void showOutput(qsizetype keep, const QString& text);
    void setWaiting(bool on);
    void redrawAnswerBox();

    QLabel* Label1;
    QLineEdit* TxtMachine;
    QComboBox* Cmbnic;
    QPushButton* CmdWhoIs;
    QPushButton* cmdQuit;
    QPlainTextEdit* TxtWhois;
    whois::WhoisSession* session_;

    QTimer drawAnswerBox_;
    bool waiting_ = false;
    whois::ShownLines shown_;
    funcs::GradientDraws draws_;
    bool hasGradient_ = false;
    funcs::GradientLines gradient_;
};

} // namespace velmora
