#pragma once

#include "platform/Dialogs.h"

#include <QWebEnginePage>
#include <memory>

class QWidget;

namespace velmora {

class PageFilter;

// The page of a web view: pop-ups are refused through the view (newWindowAsked), JavaScript
// boxes go through the program's dialogs, modal to the view's window only. From a page
// load's second box on, the box offers to silence the page; a silenced page's boxes are
// answered at once (alert dismissed, confirm and prompt cancelled) until the next navigation,
// so a page that opens box after box cannot hold the program.
class VelmoraPage final : public QWebEnginePage {
    Q_OBJECT
public:
    VelmoraPage(QWebEngineProfile* profile, QWidget* owner, std::shared_ptr<Dialogs> dialogs);

    // Whether the content filter's page for a blocked address stands at `url`.
    bool blockedByContentFilter(const QUrl& url) const;

Q_SIGNALS:
    // A script asked for a window without the user's click (refused).
    void newWindowAsked(const QUrl& url);
    // The user asked for a window: a middle click, the page menu, a click on a link that
    // opens one.
    void newWindowWanted(const QUrl& url);

protected:
    QWebEnginePage* createWindow(WebWindowType type) override;
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptAlert(const QUrl& origin, const QString& text) override;
    bool javaScriptConfirm(const QUrl& origin, const QString& text) override;
    bool javaScriptPrompt(const QUrl& origin, const QString& text, const QString& initial,
                          QString* result) override;

private:
    static QString boxTitle(const QUrl& origin);
    // The check box for this box, from the load's second box on; null for the first.
    BoxCheck* nextCheck(BoxCheck& check);
    void noteAnswer(const BoxCheck& check);

    int boxesThisLoad_ = 0;
    bool silenced_ = false;

    QWidget* owner_;
    std::shared_ptr<Dialogs> dialogs_;
    // Element hiding and the page for a blocked address.
    PageFilter* filter_;
};

} // namespace velmora
