/*
 * Builds the context menu of a web view afresh for each right click. The view's last context menu
 * request is reduced to a PageMenuContext, pageMenuItems() turns that into an ordered list of
 * items, and a switch makes an entry for each. Entries are either the page's shared Qt actions,
 * which do their work themselves, or new actions that emit a signal for the owner of this object
 * to act on. Spelling suggestions are the exception: they call the page directly.
 */
#include "webengine/QtPageMenu.h"

#include "platform/PageMenu.h"

#include <QAction>
#include <QMenu>
#include <QWebEngineContextMenuRequest>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace velmora {

// The view is also the parent, so this object is deleted with it and view_ needs no check of its
// own.
QtPageMenu::QtPageMenu(QWebEngineView* view)
    : QObject(view)
    , view_(view) {
    // Without this policy the view would handle the event itself and customContextMenuRequested
    // would not be emitted.
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this, &QtPageMenu::show);
}

void QtPageMenu::show(const QPoint& position) {
    QWebEngineContextMenuRequest* request = view_->lastContextMenuRequest();
    QWebEnginePage* page = view_->page();
    if (request == nullptr || page == nullptr)
        return;
    // The link, the selection and the misspelt word are copied out here, because the entries'
    // handlers run after this function has returned and capture these copies, not the request.
    const QUrl link = request->linkUrl();
    const QString selection = request->selectedText();
    PageMenuContext context;
    context.link = link.isValid() && !link.isEmpty();
    context.image = request->mediaType() == QWebEngineContextMenuRequest::MediaTypeImage;
    // A selection of blanks alone counts as none: " \n " trims to an empty string.
    context.selection = !selection.trimmed().isEmpty();
    context.editable = request->isContentEditable();
    const QString misspelled = request->misspelledWord();
    context.misspelled = context.editable && !misspelled.isEmpty();
    // Calling an empty std::function throws, so an unset engine name gives an empty string
    // instead.
    context.searchEngine = engineName_ ? engineName_() : QString();

    // At most one menu stays open; the old one is closed while menu_ still points to it.
    if (menu_)
        menu_->close();
    auto* menu = new QMenu(view_);
    menu->setObjectName(QStringLiteral("PageMenu"));
    // The view is the menu's parent and would otherwise keep every closed menu until its own end.
    // Once the menu is deleted, the QPointer menu_ becomes null by itself.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu_ = menu;
    // One of the program's own items, captioned as Qt's action of the same work.
    const auto own = [menu, page](QWebEnginePage::WebAction like, auto&& run) {
        // Only the caption is borrowed: the new action belongs to the menu, so triggering it runs
        // the given handler and not the page's action.
        QAction* item = menu->addAction(page->action(like)->text());
        connect(item, &QAction::triggered, menu, run);
        return item;
    };
    using I = PageMenuItem;
    using A = QWebEnginePage;
    // The order and choice of entries come from pageMenuItems(); the switch has no default, so a
    // compiler can warn of an enumerator without a case.
    for (const I item : pageMenuItems(context)) {
        switch (item) {
        case I::Separator:
            menu->addSeparator();
            break;
        case I::Back:
            // The page's action itself is added, with its current enabled state; the menu does not
            // own it, so it outlives the menu.
            menu->addAction(page->action(A::Back));
            break;
        case I::Forward:
            menu->addAction(page->action(A::Forward));
            break;
        case I::Reload:
            menu->addAction(page->action(A::Reload));
            break;
        case I::OpenLinkInNewWindow:
            own(A::OpenLinkInNewWindow, [this, link] { Q_EMIT openInNewWindow(link); });
            break;
        case I::OpenLinkInPrivateWindow: {
            QAction* open = menu->addAction(QStringLiteral("Открыть ссылку в приватном окне"));
            open->setObjectName(QStringLiteral("OpenLinkInPrivateWindow"));
            connect(open, &QAction::triggered, this,
                    [this, link] { Q_EMIT openInPrivateWindow(link); });
            break;
        }
        case I::SpellingSuggestions: {
            const QStringList suggestions = request->spellCheckerSuggestions();
            for (const QString& suggestion : suggestions) {
                QAction* replace = menu->addAction(suggestion);
                replace->setObjectName(QStringLiteral("SpellingSuggestion"));
                QFont bold = replace->font();
                bold.setBold(true);
                replace->setFont(bold);
                // The page is the connection's context, so the handler cannot run on a deleted
                // page; the suggestion is copied because the loop's reference ends with the loop.
                connect(replace, &QAction::triggered, page,
                        [page, suggestion] { page->replaceMisspelledWord(suggestion); });
            }
            // A disabled entry tells the user that the word was checked but nothing was found to
            // replace it.
            if (suggestions.isEmpty())
                menu->addAction(QStringLiteral("Нет вариантов"))->setEnabled(false);
            break;
        }
        case I::AddToDictionary: {
            QAction* add = menu->addAction(QStringLiteral("Добавить в словарь"));
            add->setObjectName(QStringLiteral("AddToDictionary"));
            connect(add, &QAction::triggered, this,
                    [this, misspelled] { Q_EMIT addToDictionary(misspelled); });
            break;
        }
        case I::CopyLink:
            menu->addAction(page->action(A::CopyLinkToClipboard));
            break;
        case I::SaveLink:
            menu->addAction(page->action(A::DownloadLinkToDisk));
            break;
        case I::CopyImage:
            menu->addAction(page->action(A::CopyImageToClipboard));
            break;
        case I::CopyImageAddress:
            menu->addAction(page->action(A::CopyImageUrlToClipboard));
            break;
        case I::SaveImage:
            menu->addAction(page->action(A::DownloadImageToDisk));
            break;
        case I::Undo:
            menu->addAction(page->action(A::Undo));
            break;
        case I::Redo:
            menu->addAction(page->action(A::Redo));
            break;
        case I::Cut:
            menu->addAction(page->action(A::Cut));
            break;
        case I::Copy:
            menu->addAction(page->action(A::Copy));
            break;
        case I::Paste:
            menu->addAction(page->action(A::Paste));
            break;
        case I::SelectAll:
            menu->addAction(page->action(A::SelectAll));
            break;
        case I::SearchSelection: {
            QAction* search =
                menu->addAction(selectionSearchCaption(selection, context.searchEngine));
            search->setObjectName(QStringLiteral("SearchSelection"));
            // The caption gets the selection as it is, the search gets it with whitespace runs
            // collapsed: " foo\n  bar " is sent as "foo bar".
            connect(search, &QAction::triggered, this,
                    [this, selection] { Q_EMIT searchSelection(selection.simplified()); });
            break;
        }
        case I::SavePage:
            own(A::SavePage, [this] { Q_EMIT savePage(); });
            break;
        case I::ViewSource:
            own(A::ViewSource, [this] { Q_EMIT viewSource(); });
            break;
        case I::ContentFilter: {
            QAction* filter = menu->addAction(QStringLiteral("Блокировка рекламы..."));
            filter->setObjectName(QStringLiteral("ContentFilter"));
            connect(filter, &QAction::triggered, this, &QtPageMenu::contentFilter);
            break;
        }
        case I::Inspect:
            own(A::InspectElement, [this] { Q_EMIT inspect(); });
            break;
        }
    }
    // popup() returns at once, unlike exec(), and takes screen coordinates, while the position
    // arrives in the view's own.
    menu->popup(view_->mapToGlobal(position));
}

} // namespace velmora
