#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace velmora {

// The fields of fdb.txt: comma-separated, a field in double quotes may hold commas (the quotes
// are not part of it), spaces before a field are skipped, every line ends its last field.
QStringList parseAddressList(const QString& text);

// fdb.txt as the address box's drop-down list sees it: read again only when the file has
// changed since the last read; a missing or unreadable file keeps the last entries.
class AddressListFile {
public:
    explicit AddressListFile(QString path);

    // Re-reads the file if it changed; true when the entries changed.
    bool refresh();
    const QStringList& entries() const { return entries_; }

private:
    QString path_;
    QDateTime modified_;
    qint64 size_ = -1;
    QStringList entries_;
};

} // namespace velmora
