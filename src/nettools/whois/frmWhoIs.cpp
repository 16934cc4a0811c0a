#include "nettools/whois/frmWhoIs.h"

#include "app/Config.h"
#include "app/MainWindow.h"
#include "app/Services.h"
#include "app/Twips.h"
#include "nettools/whois/WhoisSession.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTimer>

namespace velmora {

namespace {

using twips::control;

const QColor Green(0, 192, 0);
const QColor SilverGrey(192, 192, 192);
// How long the answer box may wait to be drawn after a query starts.
constexpr std::chrono::milliseconds AnswerBoxDelay{50};

// A fixed-width font with Cyrillic letters, at the size of the boxes' text.
QFont boxFont() {
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSizeF(9.75);
    return font;
}

void colour(QWidget* widget, const QColor& text, const QColor& background) {
    QPalette palette = widget->palette();
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text})
        palette.setColor(role, text);
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base})
        palette.setColor(role, background);
    widget->setPalette(palette);
    widget->setFont(boxFont());
}

} // namespace

frmWhoIs::frmWhoIs()
    : Label1(control<QLabel>(this, QStringLiteral("Label1"), 0, 120, 1935, 255))
    , TxtMachine(control<QLineEdit>(this, QStringLiteral("TxtMachine"), 2040, 0, 4575, 405))
    , Cmbnic(control<QComboBox>(this, QStringLiteral("Cmbnic"), 0, 480, 3495, 360))
    , CmdWhoIs(control<QPushButton>(this, QStringLiteral("CmdWhoIs"), 3720, 480, 1455, 375,
                                    QStringLiteral("Кто это?")))
    , cmdQuit(control<QPushButton>(this, QStringLiteral("cmdQuit"), 5160, 480, 1455, 375,
                                   QStringLiteral("Выход")))
    , TxtWhois(control<QPlainTextEdit>(this, QStringLiteral("TxtWhois"), 0, 960, 6615, 3975))
    , session_(new whois::WhoisSession(this)) {
    setWindowTitle(QStringLiteral("WhoIs Сервер"));
    twips::resize(this, 6600, 4920);

    Label1->setText(QStringLiteral("адрес:"));
    Label1->setAutoFillBackground(true);
    colour(Label1, Green, Qt::black);

    TxtMachine->setToolTip(QStringLiteral("Адрес компьютера "));
    TxtMachine->setText(config::WhoisDefaultQuery);
    colour(TxtMachine, Green, Qt::black);
    TxtMachine->installEventFilter(this);

    Cmbnic->setEditable(true);
    Cmbnic->setInsertPolicy(QComboBox::NoInsert);
    Cmbnic->setCompleter(nullptr);
    Cmbnic->addItems(config::WhoisServers);
    Cmbnic->setCurrentIndex(0);
    Cmbnic->setToolTip(QStringLiteral("Сервер"));
    colour(Cmbnic, Green, Qt::black);

    TxtWhois->setToolTip(QStringLiteral("Descriptif du serveur demandé"));
    TxtWhois->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The answer is read and copied, not edited: arriving text goes where it belongs.
    TxtWhois->setReadOnly(true);
    TxtWhois->setUndoRedoEnabled(false);
    TxtWhois->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    colour(TxtWhois, Qt::black, SilverGrey);

    connect(CmdWhoIs, &QPushButton::clicked, this, &frmWhoIs::CmdWhoIs_Click);
    connect(cmdQuit, &QPushButton::clicked, this, &frmWhoIs::cmdQuit_Click);
    // Enter in the query or server box asks, as the button does.
    connect(TxtMachine, &QLineEdit::returnPressed, this, &frmWhoIs::CmdWhoIs_Click);
    connect(Cmbnic->lineEdit(), &QLineEdit::returnPressed, this, &frmWhoIs::CmdWhoIs_Click);

    connect(session_, &whois::WhoisSession::output, this, &frmWhoIs::showOutput);
    connect(session_, &whois::WhoisSession::waiting, this, &frmWhoIs::setWaiting);
    connect(session_, &whois::WhoisSession::serverClosed, this, &frmWhoIs::tcpWhois_Close);
    connect(session_, &whois::WhoisSession::finished, this, [this] {
        // The end of the output (a cut answer's last lines, an error line) is what the user
        // reads next.
        TxtWhois->moveCursor(QTextCursor::End);
        redrawAnswerBox();
        Q_EMIT queryFinished();
    });

    drawAnswerBox_.setSingleShot(true);
    drawAnswerBox_.setInterval(AnswerBoxDelay);
    connect(&drawAnswerBox_, &QTimer::timeout, this, &frmWhoIs::redrawAnswerBox);
}

frmWhoIs::~frmWhoIs() = default;

bool frmWhoIs::busy() const {
    return session_->busy();
}

void frmWhoIs::setConnectTimeout(std::chrono::milliseconds timeout) {
    session_->setConnectTimeout(timeout);
}

void frmWhoIs::setIdleTimeout(std::chrono::milliseconds timeout) {
    session_->setIdleTimeout(timeout);
}

void frmWhoIs::CmdWhoIs_Click() {
    setWaiting(true);
    session_->stop();
    if (Cmbnic->currentText().isEmpty() && Cmbnic->count() > 0)
        Cmbnic->setEditText(Cmbnic->itemText(0));
    // The box is drawn again when the query ends or after a moment, whichever comes first: a
    // quick answer replaces the last one in a single frame, without a blank flash, and a slow
    // one is shown as it arrives.
    TxtWhois->setUpdatesEnabled(false);
    TxtWhois->clear();
    shown_.clear();
    drawAnswerBox_.start();
    session_->start(Cmbnic->currentText(), TxtMachine->text(), services().whois);
}

void frmWhoIs::cmdQuit_Click() {
    hide();
    showMainWindow();
}

void frmWhoIs::tcpWhois_Close() {
    TxtWhois->moveCursor(QTextCursor::End);
}

void frmWhoIs::TxtMachine_GotFocus() {
    // After the click that gave the focus has placed the caret.
    QTimer::singleShot(0, TxtMachine,
                       [box = TxtMachine] { box->setSelection(0, box->text().size()); });
}

void frmWhoIs::Form_Activate() {
    draws_ = funcs::gradientDrawsFromClock();
    hasGradient_ = true;
    gradient_ = funcs::PaintRandomGradient(draws_, size());
    update();
}

void frmWhoIs::unload() {
    session_->stop();
    // Closing the window ends its stay as "Выход" does: the main window comes back.
    showMainWindow();
}

void frmWhoIs::changeEvent(QEvent* event) {
    Window::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
}

void frmWhoIs::resizeEvent(QResizeEvent* event) {
    Window::resizeEvent(event);
    if (hasGradient_)
        gradient_ = funcs::PaintRandomGradient(draws_, size());
}

void frmWhoIs::paintEvent(QPaintEvent* event) {
    Window::paintEvent(event);
    QPainter painter(this);
    funcs::paintGradient(painter, gradient_, size());
}

bool frmWhoIs::eventFilter(QObject* watched, QEvent* event) {
    if (watched == TxtMachine && event->type() == QEvent::FocusIn)
        TxtMachine_GotFocus();
    return Window::eventFilter(watched, event);
}

void frmWhoIs::showOutput(qsizetype keep, const QString& text) {
    QTextCursor cursor(TxtWhois->document());
    cursor.movePosition(QTextCursor::End);
    if (keep < shown_.length()) {
        cursor.setPosition(static_cast<int>(shown_.cut(keep)), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        shown_.setColumn(cursor.positionInBlock());
    }
    // Long lines are broken, so that no piece lays out a line that keeps growing.
    cursor.insertText(shown_.append(text));
}

void frmWhoIs::redrawAnswerBox() {
    drawAnswerBox_.stop();
    if (!TxtWhois->updatesEnabled())
        TxtWhois->setUpdatesEnabled(true);
}

void frmWhoIs::setWaiting(bool on) {
    if (on == waiting_)
        return;
    waiting_ = on;
    if (on)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

} // namespace velmora
