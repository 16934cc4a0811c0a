/*
 * Stateless helpers that turn listing attributes and names into pictures and tree paths, and tree
 * paths back into remote directories. They work on text alone and never touch the network.
 */
#include "nettools/ftp/FtpTree.h"

#include "platform/FtpSession.h"

namespace velmora::ftptree {

bool isFolder(quint32 attributes) {
    return attributes == ftpattribute::Directory;
}

QString pictureOf(quint32 attributes) {
    return isFolder(attributes) ? Closed : Leaf;
}

QString childPath(const QString& parent, const QString& name) {
    return parent + u'/' + name;
}

QString remoteDirectory(const QString& path, const QString& server) {
    const QString directory = path.contains(server) ? path.mid(server.size()) : path;
    return directory.isEmpty() ? QStringLiteral("/") : directory;
}

QString uploadDirectory(const QString& nodeText, const QString& server) {
    // With the server "host", the node "host/pub" gives "/pub", and "host" alone leaves nothing
    // and gives "/".
    const QString directory = nodeText.mid(server.size());
    return directory.isEmpty() ? QStringLiteral("/") : directory;
}

Split splitAtLastSlash(const QString& text) {
    const qsizetype slash = text.lastIndexOf(u'/');
    if (slash < 0)
        return {QString(), text};
    // The slash stays in the head, so head and name joined give the text back: "a/b/c" splits into
    // "a/b/" and "c".
    return {text.left(slash + 1), text.mid(slash + 1)};
}

bool isSafeLocalName(const QString& name) {
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..") &&
           !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(u'\0'));
}

} // namespace velmora::ftptree
