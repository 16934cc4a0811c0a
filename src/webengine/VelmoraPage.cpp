#include "webengine/VelmoraPage.h"

#include "webengine/PageFilter.h"

#include <QWebEngineNewWindowRequest>
#include <QWidget>

namespace velmora {

VelmoraPage::VelmoraPage(QWebEngineProfile* profile, QWidget* owner,
                         std::shared_ptr<Dialogs> dialogs)
    : QWebEnginePage(profile, owner)
    , owner_(owner)
    , dialogs_(std::move(dialogs))
    , filter_(new PageFilter(this)) {
    connect(this, &QWebEnginePage::newWindowRequested, this,
            [this](QWebEngineNewWindowRequest& request) {
                if (request.isUserInitiated())
                    Q_EMIT newWindowWanted(request.requestedUrl());
                else
                    Q_EMIT newWindowAsked(request.requestedUrl());
            });
}

bool VelmoraPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    filter_->navigating(url, type, isMainFrame);
    // A navigation of the page gives the next document its boxes back. (loadStarted is not
    // raised for a navigation that starts while the last load still runs.)
    if (isMainFrame) {
        boxesThisLoad_ = 0;
        silenced_ = false;
    }
    return true;
}

bool VelmoraPage::blockedByContentFilter(const QUrl& url) const {
    return filter_->showsBlockedPage(url);
}

BoxCheck* VelmoraPage::nextCheck(BoxCheck& check) {
    check.text = QStringLiteral("Запретить этой странице новые окна сообщений");
    return ++boxesThisLoad_ >= 2 ? &check : nullptr;
}

void VelmoraPage::noteAnswer(const BoxCheck& check) {
    if (check.checked)
        silenced_ = true;
}

QWebEnginePage* VelmoraPage::createWindow(WebWindowType) {
    // No page of ours for it: Qt then raises newWindowRequested, with the address and whether
    // the user asked, which the constructor answers.
    return nullptr;
}

void VelmoraPage::javaScriptAlert(const QUrl& origin, const QString& text) {
    if (silenced_)
        return;
    BoxCheck check;
    dialogs_->pageMessage(owner_, text, boxTitle(origin), DialogButtons::Ok,
                          DialogIcon::Information, nextCheck(check));
    noteAnswer(check);
}

bool VelmoraPage::javaScriptConfirm(const QUrl& origin, const QString& text) {
    if (silenced_)
        return false;
    BoxCheck check;
    const DialogAnswer answer =
        dialogs_->pageMessage(owner_, text, boxTitle(origin), DialogButtons::OkCancel,
                              DialogIcon::Question, nextCheck(check));
    noteAnswer(check);
    return answer == DialogAnswer::Ok;
}

bool VelmoraPage::javaScriptPrompt(const QUrl& origin, const QString& text, const QString& initial,
                                   QString* result) {
    if (silenced_)
        return false;
    BoxCheck check;
    const InputAnswer answer =
        dialogs_->pageInput(owner_, text, boxTitle(origin), initial, nextCheck(check));
    noteAnswer(check);
    if (answer.accepted && result)
        *result = answer.text;
    return answer.accepted;
}

QString VelmoraPage::boxTitle(const QUrl& origin) {
    return QStringLiteral("Сообщение страницы %1").arg(origin.host());
}

} // namespace velmora
