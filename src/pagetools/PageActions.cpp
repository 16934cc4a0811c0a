/*
 * Saves and prints the page of a browser window through its web view. The overloads without an
 * argument pass the main window on, and a null window means nothing to do. Saving answers at once
 * through ExecWB's result, while a print reports its outcome later in a callback.
 */
#include "pagetools/PageActions.h"

#include "app/Config.h"
#include "app/MainWindow.h"
#include "app/Services.h"

#include <QPointer>
#include <QPrinter>

namespace velmora::pagetools {

namespace {

const QString& Title = config::MessageTitle;

// An empty address and any about: page, such as about:blank, count as no page.
bool hasPage(const WebView& view) {
    const QString address = view.LocationURL();
    return !address.isEmpty() && !address.startsWith(u"about:");
}

} // namespace

void SavePage() {
    SavePage(mainWindow());
}

void SavePage(BrowserWindow* main) {
    if (main == nullptr)
        return;
    const WebCallResult result = main->webView()->ExecWB(OLECMDID_SAVEAS, OLECMDEXECOPT_DODEFAULT);
    if (!result.ok)
        services().dialogs->message(main, result.description, Title, DialogButtons::Ok,
                                    DialogIcon::Information);
}

bool PrintPage() {
    return PrintPage(mainWindow());
}

bool PrintPage(BrowserWindow* main) {
    if (main == nullptr || !hasPage(*main->webView()))
        return false;
    WebView* view = main->webView();
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(view->LocationName());
    if (!services().dialogs->choosePrinter(main, *printer))
        return false;
    // The window may be gone when the callback runs; the QPointer then reads as null instead of
    // dangling.
    const QPointer<BrowserWindow> owner = main;
    view->Print(printer, [owner](bool success) {
        if (!success)
            services().dialogs->message(owner, QStringLiteral("Не удалось напечатать страницу."),
                                        Title, DialogButtons::Ok, DialogIcon::Warning);
    });
    return true;
}

} // namespace velmora::pagetools
