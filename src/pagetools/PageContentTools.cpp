/*
 * Runs a script in a browser window's page and puts the answer into a tool window. The tools take
 * the window from the registry, start the script with a time limit, and fill the window in the
 * callback if it still exists. No result at all means that the page did not answer, which also
 * brings a message.
 */
#include "pagetools/PageContentTools.h"

#include "app/Config.h"
#include "app/MainWindow.h"
#include "app/Services.h"
#include "app/WindowRegistry.h"
#include "pagetools/Frmhtml.h"
#include "pagetools/PageElements.h"
#include "pagetools/PageListWindow.h"

#include <QPointer>

namespace velmora::pagetools {

namespace {

void tellNoAnswer(QWidget* window) {
    services().dialogs->message(
        window,
        QStringLiteral("Страница не ответила за %1 с: её содержимое прочитать не удалось.")
            .arg(PageAnswerTimeoutMs / 1000),
        config::MessageTitle, DialogButtons::Ok, DialogIcon::Information);
}

// The list is emptied before the script starts, so entries of an earlier page do not stay while
// the new page is read.
template <class ListWindow> void listPage(const PageList& list) {
    ListWindow* window = registry().get<ListWindow>();
    window->clear();
    BrowserWindow* main = mainWindow();
    if (main == nullptr) {
        registry().show<ListWindow>();
        return;
    }
    const QPointer<ListWindow> target = window;
    main->webView()->RunScript(pageElementsScript(list), PageAnswerTimeoutMs,
                               [target, list](const std::optional<QVariant>& result) {
                                   if (!target)
                                       return;
                                   // An answer that cannot be parsed also gives an empty list, but
                                   // without the message, which depends on result alone.
                                   const std::optional<QList<PageElement>> elements =
                                       result ? parsePageElements(*result) : std::nullopt;
                                   target->setEntries(elements ? pageListEntries(*elements, list)
                                                               : QStringList());
                                   registry().show<ListWindow>();
                                   if (!result)
                                       tellNoAnswer(target);
                               });
}

} // namespace

void ShowPageSource() {
    ShowPageSource(mainWindow());
}

void ShowPageSource(BrowserWindow* main) {
    // Shown before the script runs, unlike the list windows, which appear once the answer or the
    // timeout is in.
    Frmhtml* window = registry().show<Frmhtml>();
    if (main == nullptr) {
        window->showSource({});
        return;
    }
    const QPointer<Frmhtml> target = window;
    main->webView()->RunScript(pageSourceScript(), PageAnswerTimeoutMs,
                               [target](const std::optional<QVariant>& result) {
                                   if (!target)
                                       return;
                                   target->showSource(result ? result->toString() : QString());
                                   if (!result)
                                       tellNoAnswer(target);
                               });
}

void ListPageLinks() {
    listPage<frmHREF>(linksList());
}

void ListPageImages() {
    listPage<frmIMG>(imagesList());
}

} // namespace velmora::pagetools
