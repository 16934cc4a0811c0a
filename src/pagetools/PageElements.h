#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

// What the link and image lists read from the page's document, and the entries they make.
namespace velmora::pagetools {

// An element of the page: its tag name as the document gives it ("A", "IMG"; elements of
// other name spaces keep their small letters) and its full address (empty when it has none).
struct PageElement {
    QString tagName;
    QString address;

    bool operator==(const PageElement&) const = default;
};

// What one list gathers: the tag name it takes exactly, the label of its entries, and the
// selector that finds the candidates in one query of the document.
struct PageList {
    QString tagName;
    QString label;
    QString selector;
};

const PageList& linksList();  // "A", "URL сайта"
const PageList& imagesList(); // "IMG", "URL рисунков"

// The script that gives, in one call, the tag name and the resolved address of every element
// the selector finds, in document order.
QString pageElementsScript(const PageList& list);
// The script's result; nothing when it is not what the script gives.
std::optional<QList<PageElement>> parsePageElements(const QVariant& result);

// The entries: label, " : " and address for every element whose tag name is exactly the
// list's, in order; repeated addresses give repeated entries.
QStringList pageListEntries(const QList<PageElement>& elements, const PageList& list);

// The script that gives the markup inside the document element ("" without one).
QString pageSourceScript();

} // namespace velmora::pagetools
