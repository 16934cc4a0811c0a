#pragma once

#include <QList>
#include <QString>

namespace velmora {

// What the page menu is opened on.
struct PageMenuContext {
    bool link = false;
    bool image = false;
    bool selection = false;
    bool editable = false;
    // The word under the pointer is misspelt (in a text field).
    bool misspelled = false;
    // The engine the selected text would be searched with; empty: none.
    QString searchEngine;
};

enum class PageMenuItem {
    Separator,
    Back,
    Forward,
    Reload,
    OpenLinkInNewWindow,
    OpenLinkInPrivateWindow,
    CopyLink,
    SaveLink,
    CopyImage,
    CopyImageAddress,
    SaveImage,
    Undo,
    Redo,
    Cut,
    Copy,
    Paste,
    SelectAll,
    SearchSelection,
    SavePage,
    ViewSource,
    ContentFilter,
    Inspect,
    // The engine's suggestions for the misspelt word, one item each, then the word taken in.
    SpellingSuggestions,
    AddToDictionary,
};

// The items of the page menu, in order: what the spot clicked on offers (a link, a picture,
// a selection, a text field), else the page's own items; the developer tools last.
QList<PageMenuItem> pageMenuItems(const PageMenuContext& context);

// The caption of the search item: "Найти «…» в <engine>", a long selection cut short.
QString selectionSearchCaption(const QString& selection, const QString& engine);

} // namespace velmora
