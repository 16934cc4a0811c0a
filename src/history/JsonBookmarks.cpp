#include "history/JsonBookmarks.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velmora::bookmarks {

namespace {

// The roots in the order the browsers show them; others follow in the order of their names.
const QStringList ChromiumRoots = {u"bookmark_bar"_qs, u"other"_qs, u"synced"_qs};
const QStringList FalkonRoots = {u"bookmark_bar"_qs, u"bookmark_menu"_qs, u"other"_qs,
                                 u"unsorted"_qs};

QJsonObject parse(const QByteArray& bytes, QString* error) {
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error == QJsonParseError::DeepNesting) {
        *error = QStringLiteral("Файл закладок вложен слишком глубоко, чтобы его читать.");
        return {};
    }
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("Файл закладок JSON испорчен (знак %1): %2.")
                     .arg(parseError.offset)
                     .arg(parseError.errorString());
        return {};
    }
    const QJsonObject roots = document.object().value(u"roots").toObject();
    if (roots.isEmpty())
        *error = QStringLiteral("В файле JSON нет закладок браузера (объекта «roots»).");
    return document.object();
}

class Walker {
public:
    explicit Walker(const Sink& take)
        : take_(take) {}

    // False when the sink stopped it.
    bool folder(const QJsonObject& node, QStringList& path) {
        const QJsonArray children = node.value(u"children").toArray();
        for (const QJsonValue& value : children) {
            const QJsonObject child = value.toObject();
            const QString type = child.value(u"type").toString();
            if (type == u"url") {
                const Bookmark bookmark{path, child.value(u"name").toString(),
                                        child.value(u"url").toString()};
                if (!take_(bookmark))
                    return false;
            } else if (type == u"folder" || child.contains(u"children")) {
                // The parser's limit on nesting bounds this recursion.
                path.append(child.value(u"name").toString());
                const bool goOn = folder(child, path);
                path.removeLast();
                if (!goOn)
                    return false;
            }
        }
        return true;
    }

private:
    const Sink& take_;
};

JsonKind kindOf(const QJsonObject& roots) {
    return roots.contains(u"bookmark_menu") || roots.contains(u"unsorted") ? JsonKind::Falkon
                                                                           : JsonKind::Chromium;
}

ReadResult read(const QByteArray& bytes, const QStringList* order, const Sink& take,
                JsonKind* kind) {
    ReadResult result;
    const QJsonObject document = parse(bytes, &result.error);
    if (!result.error.isEmpty())
        return result;
    const QJsonObject roots = document.value(u"roots").toObject();
    const JsonKind found = kindOf(roots);
    if (kind != nullptr)
        *kind = found;
    QStringList names = order != nullptr            ? *order
                        : found == JsonKind::Falkon ? FalkonRoots
                                                    : ChromiumRoots;
    for (const QString& name : roots.keys())
        if (!names.contains(name))
            names.append(name);
    Walker walker(take);
    for (const QString& name : names) {
        const QJsonObject root = roots.value(name).toObject();
        if (root.isEmpty())
            continue;
        QStringList path;
        if (const QString title = root.value(u"name").toString(); !title.isEmpty())
            path.append(title);
        if (!walker.folder(root, path)) {
            result.stopped = true;
            break;
        }
    }
    return result;
}

} // namespace

ReadResult readJson(const QByteArray& bytes, const Sink& take, JsonKind* kind) {
    return read(bytes, nullptr, take, kind);
}

ReadResult readChromium(const QByteArray& bytes, const Sink& take) {
    return read(bytes, &ChromiumRoots, take, nullptr);
}

ReadResult readFalkon(const QByteArray& bytes, const Sink& take) {
    return read(bytes, &FalkonRoots, take, nullptr);
}

} // namespace velmora::bookmarks
