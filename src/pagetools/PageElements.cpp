#include "pagetools/PageElements.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace velmora::pagetools {

const PageList& linksList() {
    static const PageList list{QStringLiteral("A"), QStringLiteral("URL сайта"),
                               QStringLiteral("a")};
    return list;
}

const PageList& imagesList() {
    static const PageList list{QStringLiteral("IMG"), QStringLiteral("URL рисунков"),
                               QStringLiteral("img")};
    return list;
}

QString pageElementsScript(const PageList& list) {
    // One string back (JSON), whatever the page holds: a hundred thousand elements cross
    // from the page in one piece. An anchor's href is its resolved target, an image's src its
    // resolved source; the href of an SVG anchor is no string and counts as none.
    return QStringLiteral(R"JS((function () {
    var found = document.querySelectorAll('%1'), out = new Array(found.length * 2);
    for (var i = 0; i < found.length; i++) {
        var e = found[i], address = e.tagName === 'IMG' ? e.src : e.href;
        out[2 * i] = e.tagName;
        out[2 * i + 1] = typeof address === 'string' ? address : '';
    }
    return JSON.stringify(out);
})())JS")
        .arg(list.selector);
}

std::optional<QList<PageElement>> parsePageElements(const QVariant& result) {
    if (result.typeId() != QMetaType::QString)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(result.toString().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !json.isArray())
        return std::nullopt;
    const QJsonArray values = json.array();
    if (values.size() % 2 != 0)
        return std::nullopt;
    QList<PageElement> elements;
    elements.reserve(values.size() / 2);
    for (qsizetype i = 0; i + 1 < values.size(); i += 2) {
        if (!values[i].isString() || !values[i + 1].isString())
            return std::nullopt;
        elements.append({values[i].toString(), values[i + 1].toString()});
    }
    return elements;
}

QStringList pageListEntries(const QList<PageElement>& elements, const PageList& list) {
    const QString prefix = list.label + QStringLiteral(" : ");
    QStringList entries;
    entries.reserve(elements.size());
    for (const PageElement& element : elements)
        if (element.tagName == list.tagName)
            entries.append(prefix + element.address);
    return entries;
}

QString pageSourceScript() {
    return QStringLiteral("document.documentElement ? document.documentElement.innerHTML : ''");
}

} // namespace velmora::pagetools
