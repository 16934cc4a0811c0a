/*
 * Builds the ping window and runs one command at a time in it. A command goes from startCommand()
 * through the asynchronous name resolution to onResolved(), which opens an echo handle, corrects
 * the boxes and starts a PingSession whose output lands in Text3. It ends in endCommand() when it
 * finishes or fails, or in stopCommand() when another command or the closing of the window cuts it
 * short. Each command carries its number, and code that resumes after a message box or a
 * resolution compares it with commandNumber_ before touching the window's state.
 */
#include "nettools/ping/frmPing.h"

#include "app/Config.h"
#include "app/FittingCaption.h"
#include "app/Services.h"
#include "app/Twips.h"
#include "app/WrappingButton.h"
#include "nettools/ping/PingRules.h"
#include "nettools/ping/PingSession.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextCursor>
#include <cerrno>
#include <unistd.h>

namespace velmora {

namespace {

const QString SocketsTitle = QStringLiteral("DI4032-RODUDove");
const QString EchoTitle = QStringLiteral("RARivo32");
const QString PingTitle = QStringLiteral("Velmora Пинг");
// Where the names check box is kept in the settings store.
const QString SettingsSection = QStringLiteral("Ping");
const QString NamesKey = QStringLiteral("names");
// How long a line waits for the name of its address.
constexpr int NameLimitMs = 1000;

using twips::control;

// A label whose caption is wider than its place gets a smaller font, so that all of the caption
// shows.
QLabel* label(QWidget* parent, const QString& name, const QString& caption, int left, int top,
              int width, int height) {
    auto* label = control<QLabel>(parent, name, left, top, width, height, caption);
    fitToWidth(label);
    return label;
}

// A button whose caption takes a smaller font (or a second line) when its place is too narrow
// for it at the window's font.
QPushButton* button(QWidget* parent, const QString& name, const QString& caption, int left, int top,
                    int width, int height) {
    return control<WrappingButton>(parent, name, left, top, width, height, caption);
}

} // namespace

// The widgets are created in the order the header declares them, which is also Qt's default tab
// order. That would put chkNames ahead of the edit boxes, hence the setTabOrder() calls below.
frmPing::frmPing()
    : Label1(label(this, QStringLiteral("Label1"), QStringLiteral("Адрес"), 120, 120, 705, 285))
    , Label2(label(this, QStringLiteral("Label2"), QStringLiteral("IP-адрес"), 120, 600, 705, 285))
    , Label3(label(this, QStringLiteral("Label3"), QStringLiteral("Требуемое время (секунды)"), 0,
                   1080, 2175, 255))
    , chkNames(control<QCheckBox>(this, QStringLiteral("chkNames"), 120, 1380, 2055, 255))
    , Label4(label(this, QStringLiteral("Label4"), QStringLiteral("Кол-во пакетов"), 2880, 120,
                   1500, 285))
    , Label5(label(this, QStringLiteral("Label5"), QStringLiteral("Кол-во сим./пак."), 2880, 480,
                   1500, 285))
    , Label6(label(this, QStringLiteral("Label6"), QStringLiteral("TTL"), 2880, 840, 1500, 285))
    , Text1(control<QLineEdit>(this, QStringLiteral("Text1"), 840, 120, 1575, 285))
    , Text2(control<QLineEdit>(this, QStringLiteral("Text2"), 4440, 840, 495, 375))
    , Text4(control<QLineEdit>(this, QStringLiteral("Text4"), 4440, 120, 495, 285))
    , Text5(control<QLineEdit>(this, QStringLiteral("Text5"), 4440, 480, 495, 285))
    , Text6(control<QLineEdit>(this, QStringLiteral("Text6"), 2280, 960, 495, 375))
    , ipAddressBox(control<QLineEdit>(this, QStringLiteral("Дфиуд3"), 840, 600, 1575, 285))
    // Lower by the names check box's row, so that the output keeps its size.
    , Text3(control<QPlainTextEdit>(this, QStringLiteral("Text3"), 120, 1680, 7575, 1455))
    , Command1(button(this, QStringLiteral("Command1"), QStringLiteral("Пинговать"), 6480, 120, 975,
                      375))
    , Command3(button(this, QStringLiteral("Command3"), QStringLiteral("Трасировать"), 5280, 120,
                      1215, 375))
    , command2(
          button(this, QStringLiteral("command2"), QStringLiteral("Отмена"), 6480, 480, 975, 375))
    , command4(button(this, QStringLiteral("command4"), QStringLiteral("Отмена"), 5280, 480, 1215,
                      375)) {
    setWindowTitle(QStringLiteral("Пинг "));
    twips::resize(this, 8025, 3300);
    chkNames->setText(QStringLiteral("Имена узлов"));
    // The address box keeps the first place in the tab order; the check box goes before the
    // output.
    setTabOrder(ipAddressBox, chkNames);
    setTabOrder(chkNames, Text3);
    Text1->setText(config::PingDefaultHost);
    Text3->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text3->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text3->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    connect(Command1, &QPushButton::clicked, this, &frmPing::Command1_Click);
    connect(Command3, &QPushButton::clicked, this, &frmPing::Command3_Click);
    connect(command2, &QPushButton::clicked, this, &frmPing::command2_Click);
    connect(command4, &QPushButton::clicked, this, &frmPing::command4_Click);
    // clicked, unlike toggled, is not emitted by setChecked(), so restoring the box in load() does
    // not write the setting back.
    connect(chkNames, &QCheckBox::clicked, this, &frmPing::chkNames_Click);
}

frmPing::~frmPing() = default;

// Without a settings store the box stays unchecked, and chkNames_Click() saves nothing.
void frmPing::load() {
    CenterForm();
    if (services().settings)
        chkNames->setChecked(services().settings->GetBool(SettingsSection, NamesKey, false));
}

bool frmPing::busy() const {
    return busy_;
}

// A ping cut short by closing still writes its statistics and emits commandFinished().
void frmPing::unload() {
    stopCommand();
}

void frmPing::Command1_Click() {
    startCommand(false);
}

void frmPing::Command3_Click() {
    startCommand(true);
}

// Empties the output only; a running command goes on and writes its next lines into the empty box.
void frmPing::command2_Click() {
    Text3->clear();
}

void frmPing::command4_Click() {
    close();
}

// The new state counts for commands whose address is not resolved yet, since onResolved() reads
// the box; a session already started keeps its choice.
void frmPing::chkNames_Click() {
    if (services().settings)
        services().settings->SaveSetting(SettingsSection, NamesKey,
                                         chkNames->isChecked() ? QStringLiteral("True")
                                                               : QStringLiteral("False"));
}

void frmPing::CenterForm() {
    const QScreen* where = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    if (where == nullptr)
        return;
    const QRect area = where->geometry();
    // The screen's own origin is added for screens that do not start at 0: a window 600 wide on a
    // screen from 1920, 1920 wide, goes to 1920 + 660 = 2580.
    move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
}

// Ends the previous command first, so its last lines and its commandFinished() come before
// anything of the new one. A trace starts with an empty output, while a ping adds to what is
// there. An empty address box is filled with this machine's host name.
void frmPing::startCommand(bool tracing) {
    stopCommand();
    const quint64 command = ++commandNumber_;
    busy_ = true;
    if (tracing)
        Text3->clear();
    if (Text1->text().isEmpty())
        vbGetHostName();
    // vbGetHostName() may have shown a message, and the command may have been stopped or replaced
    // meanwhile.
    if (command != commandNumber_)
        return;
    // Reached when the host name could not be read or is itself empty.
    if (Text1->text().isEmpty()) {
        showMessage(QStringLiteral("Напишите адрес сайта"), PingTitle);
        if (command == commandNumber_)
            endCommand();
        return;
    }
    const std::shared_ptr<IcmpService> icmp = services().icmp;
    if (!icmp) {
        // A missing service takes the same path as a failed resolution, so the user gets a message
        // and the command still ends.
        onResolved(tracing, command, HostLookup{false, {}, resolvererror::TryAgain});
        return;
    }
    lookupContext_ = std::make_unique<QObject>();
    icmp->resolve(Text1->text().trimmed(), lookupContext_.get(),
                  [this, tracing, command](const HostLookup& lookup) {
                      // The context is the sender's receiver: let it go once this returns.
                      if (lookupContext_)
                          lookupContext_.release()->deleteLater();
                      // lookupContext_ is empty by now, so a stopCommand() during a message box in
                      // onResolved() cannot destroy the object whose callback is still running.
                      onResolved(tracing, command, lookup);
                  });
}

// Second half of a command, run once the address is known or the resolution has failed. Each way
// out on an error calls endCommand() unless a newer command has taken over, because busy_ and
// session_ then belong to that one.
void frmPing::onResolved(bool tracing, quint64 command, const HostLookup& lookup) {
    if (!lookup.ok) {
        showMessage(QStringLiteral("Winsock Error ") + QString::number(lookup.error), SocketsTitle);
        if (command == commandNumber_)
            endCommand();
        return;
    }
    const QString destination = ping::addressText(lookup.address);
    // The trace header below reads the address back from this caption.
    Label3->setText(destination);

    QString why;
    const std::shared_ptr<IcmpService> icmp = services().icmp;
    // The handle is opened for the protocol of the resolved address, so it fits IPv4 and IPv6
    // destinations alike.
    std::unique_ptr<IcmpEcho> echo = icmp ? icmp->open(lookup.address.protocol(), &why) : nullptr;
    if (!echo) {
        if (why.isEmpty())
            why = QStringLiteral("The ICMP echo service is not available.");
        // The box shows a general text; the reason in `why` goes to the output after it is closed,
        // and only if this command is still the current one.
        showMessage(QStringLiteral("Unable to Create File Handle"), EchoTitle);
        if (command != commandNumber_)
            return;
        append(why + ping::CrLf);
        endCommand();
        return;
    }

    // The window is the parent, so a session still alive when the window is destroyed goes with
    // it. Timeout, lookup and connections are all set before the start, so that no request or line
    // misses them.
    auto* session = new ping::PingSession(std::move(echo), this);
    if (services().echoTimeoutMs)
        session->setEchoTimeout(*services().echoTimeoutMs);
    session_ = session;
    if (chkNames->isChecked())
        session->setNameLookup(ping::lookUpHostName, NameLimitMs);
    connect(session, &ping::PingSession::output, this, &frmPing::append);
    // The session is in the middle of emitting, so it is deleted later instead of here. The
    // comparison keeps a session that has been replaced from ending the command that followed it.
    connect(session, &ping::PingSession::finished, this, [this, session] {
        session->deleteLater();
        if (session_ == session)
            endCommand();
    });

    if (tracing) {
        // Written before the start so that it stands above the first hop.
        append(ping::traceHeader(Label3->text()));
        // The corrected text goes back into the box, so the user sees what is used: "500" turns
        // into "128" and an empty box into "32". A fraction stays visible but is rounded for use:
        // "56.5" sends 56 bytes.
        Text5->setText(ping::checkedSizeText(Text5->text()));
        Text4->setText(ping::checkedCountText(Text4->text(), true));
        session->startTrace(lookup.address,
                            ping::requestPattern().left(ping::sizeOf(Text5->text())));
        return;
    }
    // Only a ping reads the TTL box; a trace counts its own TTLs and leaves Text2 as it is.
    Text2->setText(ping::checkedTtlText(Text2->text()));
    const int ttl = ping::ttlOf(Text2->text());
    Text5->setText(ping::checkedSizeText(Text5->text()));
    const QByteArray request = ping::requestPattern().left(ping::sizeOf(Text5->text()));
    Text4->setText(ping::checkedCountText(Text4->text(), false));
    session->startPing(lookup.address, request, ttl, ping::countOf(Text4->text()));
}

void frmPing::vbGetHostName() {
    char name[256] = {};
    // The array starts zeroed and its last byte is withheld from the call, so the name stays
    // terminated even when it is cut off.
    if (::gethostname(name, sizeof name - 1) != 0) {
        showMessage(QStringLiteral("WSock32 Error ") + QString::number(errno), SocketsTitle);
        return;
    }
    Text1->setText(QString::fromLocal8Bit(name));
}

// Stops whatever stage the command is in; with nothing running it does nothing. Destroying the
// context drops a pending resolution, and a running session is wound up and deleted at once.
void frmPing::stopCommand() {
    lookupContext_.reset();
    if (session_) {
        // Its last lines (a Ping's statistics) go out first; then the handle closes.
        ping::PingSession* session = session_;
        // Cleared before stop(), whose output runs other code: a nested stopCommand() then finds
        // no session and cannot delete this one a second time.
        session_ = nullptr;
        session->stop();
        delete session;
    }
    // The number moves on so that code of this command waiting behind a message box sees that it
    // is outdated. busy_ is cleared before the signal, so a receiver finds the window idle.
    if (busy_) {
        busy_ = false;
        ++commandNumber_;
        Q_EMIT commandFinished();
    }
}

// Leaves commandNumber_ alone; the next startCommand() raises it. The session is only let go here,
// its deletion being arranged by the finished() handler.
void frmPing::endCommand() {
    session_ = nullptr;
    busy_ = false;
    Q_EMIT commandFinished();
}

void frmPing::append(const QString& text) {
    QString lines = text;
    lines.replace(ping::CrLf, QStringLiteral("\n"));
    // A cursor of its own writes at the end of the text, so what the user has selected in the
    // output is not replaced. Text continues the last line, and a new one starts only where
    // `lines` has a line break.
    QTextCursor end(Text3->document());
    end.movePosition(QTextCursor::End);
    end.insertText(lines);
    Text3->ensureCursorVisible();
}

// services().dialogs must be set before any command can report an error.
void frmPing::showMessage(const QString& text, const QString& title) {
    services().dialogs->message(this, text, title, DialogButtons::Ok, DialogIcon::None);
}

} // namespace velmora
