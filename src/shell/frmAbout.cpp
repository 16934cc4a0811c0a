#include "shell/frmAbout.h"

#include "app/Config.h"
#include "app/MainWindow.h"
#include "app/Services.h"
#include "app/Twips.h"
#include "app/WindowRegistry.h"
#include "shell/FirstStart.h"

#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QUrl>

namespace velmora {

namespace {

QPushButton* button(QWidget* parent, const QString& name, const QString& caption, int top) {
    auto* widget = new QPushButton(caption, parent);
    widget->setObjectName(name);
    twips::place(widget, 120, top, 4440, 345);
    return widget;
}

QString message() {
    return QStringLiteral(
               "Здравствуйте! Каждую новую версию Velmora мне делать всё труднее. Окажите "
               "небольшую услугу: зайдите на сайт программы и пройдите по одной из размещённых "
               "там ссылок Google. О неполадках в программе пишите на %1 или на мою страницу "
               "%2. Спасибо!")
        .arg(config::AboutMailAddress, config::AboutSocialNetworkName);
}

// Brings the window forward once the current step is over: a browser window's load step shows
// it before the browser window itself is shown.
void comeForwardSoon(QWidget* window) {
    QTimer::singleShot(0, window, [window] {
        window->raise();
        window->activateWindow();
    });
}

} // namespace

frmAbout::frmAbout()
    : Label1(new QLabel(message(), this))
    , UserControl11(button(this, QStringLiteral("UserControl11"),
                           QStringLiteral("Посетить сайт программы: %1")
                               .arg(QUrl(config::AboutWebSiteAddress).host()),
                           1815))
    , UserControl12(button(
          this, QStringLiteral("UserControl12"),
          QStringLiteral("Заглянуть на мою страницу %1").arg(config::AboutSocialNetworkName), 2205))
    , UserControl13(
          button(this, QStringLiteral("UserControl13"), QStringLiteral("Ничего не делать"), 2595)) {
    setWindowTitle(QStringLiteral("О программе"));
    twips::resize(this, 4680, 3090);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setTextInteractionFlags(Qt::TextSelectableByMouse);
    twips::place(Label1, 120, 120, 4440, 1635);

    connect(UserControl11, &QPushButton::clicked, this, &frmAbout::UserControl11_Click);
    connect(UserControl12, &QPushButton::clicked, this, &frmAbout::UserControl12_Click);
    connect(UserControl13, &QPushButton::clicked, this, &frmAbout::UserControl13_Click);
    // Esc is the close box: it records no answer.
    connect(new QShortcut(QKeySequence::Cancel, this), &QShortcut::activated, this,
            &QWidget::close);
}

void frmAbout::showUnlessAnswered() {
    if (FirstStart(*services().settings).answered())
        return;
    comeForwardSoon(registry().show<frmAbout>());
}

void frmAbout::showEvent(QShowEvent* event) {
    Window::showEvent(event);
    comeForwardSoon(this);
}

void frmAbout::UserControl11_Click() {
    answerWithAddress(config::AboutWebSiteAddress);
}

void frmAbout::UserControl12_Click() {
    answerWithAddress(config::AboutSocialPageAddress);
}

void frmAbout::UserControl13_Click() {
    hide();
    FirstStart(*services().settings).recordAnswer();
}

void frmAbout::answerWithAddress(const QString& address) {
    hide();
    NavigateMainWindow(address);
    showMainWindow();
    FirstStart(*services().settings).recordAnswer();
}

} // namespace velmora
