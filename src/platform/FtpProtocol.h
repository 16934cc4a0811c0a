#pragma once

#include "platform/FtpSession.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The texts of the FTP protocol that the session reads: listings, replies, addresses.
namespace velmora::ftp {

// The entries of an MLSD answer. The lines that describe the listed directory itself or its
// parent (type=cdir, type=pdir) are not entries and are left out.
QList<FtpEntry> parseMlsd(const QByteArray& listing);
// One line of an MLSD answer, without its line end; nothing for cdir, pdir or a bad line.
std::optional<FtpEntry> parseMlsdLine(const QByteArray& line);

// The entries of a LIST answer in the Unix `ls -l` form or the DOS form; other lines ("total
// 12", blank lines) are skipped.
QList<FtpEntry> parseList(const QByteArray& listing);
std::optional<FtpEntry> parseListLine(const QByteArray& line);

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
