#include "history/NetscapeWriter.h"

#include "history/FavoritesText.h"
#include "history/HtmlText.h"

namespace velmora::bookmarks {

QByteArray writeNetscape(const QStringList& entries) {
    QString text = QStringLiteral("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
                                  "<!-- This is an automatically generated file.\n"
                                  "     It will be read and overwritten.\n"
                                  "     DO NOT EDIT! -->\n"
                                  "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
                                  "charset=UTF-8\">\n"
                                  "<TITLE>Bookmarks</TITLE>\n"
                                  "<H1>Bookmarks</H1>\n"
                                  "<DL><p>\n");
    for (const QString& entry : entries) {
        const QString address = favorites::addressOf(entry);
        const qsizetype separator = entry.lastIndexOf(favorites::NameSeparator);
        const QString name = separator < 0 ? entry : entry.first(separator);
        text += QStringLiteral("    <DT><A HREF=\"%1\">%2</A>\n")
                    .arg(html::escape(address), html::escape(name));
    }
    text += QStringLiteral("</DL><p>\n");
    return text.toUtf8();
}

} // namespace velmora::bookmarks
