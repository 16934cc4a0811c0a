/*
 * Turns what was clicked into an ordered list of menu items, each matching context adding its
 * group and the page's own items standing in when none matched, and builds the search item's
 * caption.
 */
#include "platform/PageMenu.h"

namespace velmora {

QList<PageMenuItem> pageMenuItems(const PageMenuContext& context) {
    using I = PageMenuItem;
    QList<I> items;
    const auto group = [&items](std::initializer_list<I> more) {
        if (!items.isEmpty())
            items << I::Separator;
        items << more;
    };
    if (context.misspelled)
        group({I::SpellingSuggestions, I::AddToDictionary});
    if (context.link)
        group({I::OpenLinkInNewWindow, I::OpenLinkInPrivateWindow, I::CopyLink, I::SaveLink});
    if (context.image)
        group({I::CopyImage, I::CopyImageAddress, I::SaveImage});
    if (context.editable)
        group({I::Undo, I::Redo, I::Separator, I::Cut, I::Copy, I::Paste, I::SelectAll});
    else if (context.selection)
        group({I::Copy});
    // Appended without group(), so no separator parts it from the editing items or the lone Copy
    // that a selection has already put in the list.
    if (context.selection && !context.searchEngine.isEmpty())
        items << I::SearchSelection;
    if (items.isEmpty()) {
        group({I::Back, I::Forward, I::Reload});
        group({I::SelectAll, I::SavePage, I::ViewSource, I::ContentFilter});
    }
    group({I::Inspect});
    return items;
}

QString selectionSearchCaption(const QString& selection, const QString& engine) {
    constexpr qsizetype Longest = 30;
    QString text = selection.simplified();
    // Cut before ampersands are doubled, so no pair is split: 31 characters become at most 29 plus
    // the ellipsis.
    if (text.size() > Longest)
        text = text.left(Longest - 1).trimmed() + u'…';
    // A menu item takes "&" for its key letter; the selection's own stays as it is.
    text.replace(u'&', QStringLiteral("&&"));
    return QStringLiteral("Найти «%1» в %2").arg(text, engine);
}

} // namespace velmora
