/*
 * Turns what a page's script asks for into calls on the shared dialogs, placed over the owner
 * widget and titled with the host that asks. The user's answer is the return value, so the script
 * gets its reply once message() or input() returns.
 */
#include "platform/VelmoraPage.h"

#include <QWidget>

namespace velmora {

VelmoraPage::VelmoraPage(QWebEngineProfile* profile, QWidget* owner,
                         std::shared_ptr<Dialogs> dialogs)
    : QWebEnginePage(profile, owner)
    , owner_(owner)
    , dialogs_(std::move(dialogs)) {}

QWebEnginePage* VelmoraPage::createWindow(WebWindowType) {
    // The signal goes out before the refusal is returned, so directly connected slots run while
    // the page still waits.
    Q_EMIT newWindowAsked();
    // Velmora opens no window for a page; the page's own window stays.
    return nullptr;
}

void VelmoraPage::javaScriptAlert(const QUrl& origin, const QString& text) {
    dialogs_->message(owner_, text, boxTitle(origin), DialogButtons::Ok, DialogIcon::Information);
}

bool VelmoraPage::javaScriptConfirm(const QUrl& origin, const QString& text) {
    return dialogs_->message(owner_, text, boxTitle(origin), DialogButtons::OkCancel,
                             DialogIcon::Question) == DialogAnswer::Ok;
}

bool VelmoraPage::javaScriptPrompt(const QUrl& origin, const QString& text, const QString& initial,
                                   QString* result) {
    const InputAnswer answer = dialogs_->input(owner_, text, boxTitle(origin), initial);
    // A cancelled prompt leaves *result as it was; the false return tells the script that no text
    // was given.
    if (answer.accepted && result)
        *result = answer.text;
    return answer.accepted;
}

QString VelmoraPage::boxTitle(const QUrl& origin) {
    return QStringLiteral("Сообщение страницы %1").arg(origin.host());
}

} // namespace velmora
