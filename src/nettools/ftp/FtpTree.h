#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// The rules of the FTP window's remote tree: node paths, pictures, the remote directory of a
// path, and which remote names may become local files.
namespace velmora::ftptree {

// Picture keys, which are also the states of the nodes.
inline const QString Open = QStringLiteral("open");
inline const QString Closed = QStringLiteral("closed");
inline const QString Leaf = QStringLiteral("leaf");
inline const QString Root = QStringLiteral("root");
// In the order the pictures are loaded.
inline const QStringList PictureKeys = {Open, Closed, Leaf, Root};

// A plain directory: the attribute 16 alone.
bool isFolder(quint32 attributes);
// "closed" for a plain directory, "leaf" for anything else.
QString pictureOf(quint32 attributes);

// The tree path of an entry below the node `parent`.
QString childPath(const QString& parent, const QString& name);

// The directory a tree path stands for: when the server text occurs in the path, the path
// without its first characters as many as the server text has; "/" when nothing is left.
QString remoteDirectory(const QString& path, const QString& server);

// The directory an upload into the node goes to: the node's text without the server text's
// length at its front; "/" when nothing is left.
QString uploadDirectory(const QString& nodeText, const QString& server);

struct Split {
    QString head; // up to and including the last "/"; empty when there is none
    QString name; // the rest
};
Split splitAtLastSlash(const QString& text);

// A remote name that may be written as a file of the local folder: not empty, not "." or "..",
// and without "/", "\" or NUL.
bool isSafeLocalName(const QString& name);

} // namespace velmora::ftptree
