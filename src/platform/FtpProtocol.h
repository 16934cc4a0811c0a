#pragma once

#include "platform/FtpSession.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The texts of the FTP protocol that the session reads: listings, replies, addresses.
namespace velmora::ftp {

enum class ListingFormat { Mlsd, List };

// Reads a listing as it arrives, piece by piece, keeping only the entries and the line not yet
// ended. Lines end with CR LF, or with a bare LF in a listing whose first line does; a CR, LF
// or NUL anywhere else belongs to a name, and such a line is dropped whole. A line that is no
// entry right after an entry means the name before it ran on over a line end: that entry is
// dropped too, so that no part of a name becomes the name of another file.
class ListingReader {
public:
    explicit ListingReader(ListingFormat format)
        : format_(format) {}

    void add(QByteArrayView bytes);
    // Reads the last line when the listing ended without a line end.
    void finish();
    // Drops a last line without a line end: a listing broken off may have cut it short.
    void dropUnended();

    QList<FtpEntry>& entries() { return entries_; }
    qint64 bytesRead() const { return bytesRead_; }

private:
    void readLine(QByteArrayView line);
    bool isKnownNonEntry(QByteArrayView line) const;

    ListingFormat format_;
    QByteArray rest_;
    qsizetype scanned_ = 0;
    enum class LineEnd { Unknown, CrLf, Lf } lineEnd_ = LineEnd::Unknown;
    bool lastWasEntry_ = false;
    qint64 bytesRead_ = 0;
    QList<FtpEntry> entries_;
};

// The entries of an MLSD answer. The lines that describe the listed directory itself or its
// parent (type=cdir, type=pdir) are not entries and are left out.
QList<FtpEntry> parseMlsd(const QByteArray& listing);
// One line of an MLSD answer, without its line end; nothing for cdir, pdir, a bad line or a
// name holding CR, LF or NUL.
std::optional<FtpEntry> parseMlsdLine(QByteArrayView line);

// The entries of a LIST answer in the Unix `ls -l` form or the DOS form; other lines ("total
// 12", blank lines) are skipped. Names keep their blanks.
QList<FtpEntry> parseList(const QByteArray& listing);
std::optional<FtpEntry> parseListLine(QByteArrayView line);

// The directory of a 257 reply ("257 "/pub" is the current directory"), with doubled quotes
// made single; nothing when the reply holds no quoted name.
std::optional<QString> directoryOfReply(const QString& reply);

struct HostPort {
    QString host; // without brackets
    int port = 0; // 0 when the text named none
};
// "host", "host:port", "[v6]" or "[v6]:port"; nothing when the text is empty, holds a space,
// "/", "@" or a control character, or when the port is not a number from 1 to 65535.
std::optional<HostPort> parseHostPort(const QString& text);

// True when a name from the server can be put into a command line and a path: no CR, LF or
// NUL.
bool isSendableName(const QString& name);

} // namespace velmora::ftp
