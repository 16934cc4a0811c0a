/*
 * Turns FTP texts into values: listing entries, a directory name, a host with its port. For
 * listings, add() gathers bytes until a line end shows up, readLine() hands the line to the parser
 * of the chosen format, and a parsed entry joins entries_. A LIST line is tried in the Unix form
 * first, then in the DOS form. What must survive from one piece to the next sits in the
 * ListingReader: the unended line, how far it was searched, the line-end style and whether the
 * last line gave an entry. finish() or dropUnended() belongs after the last add(). The reply and
 * address parsers keep no state and answer unusable input with an empty optional.
 */
#include "platform/FtpProtocol.h"

#include <QByteArrayList>
#include <array>

namespace velmora::ftp {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

// Empty text is no number, and a sign or a blank fails too, which makes this stricter than Qt's
// own conversions.
bool allDigits(QByteArrayView text) {
    if (text.isEmpty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Offsets into the line, end exclusive. Places are kept rather than copies because a name is cut
// from the original line, with its blanks intact.
struct Token {
    qsizetype begin;
    qsizetype end;
};

bool holdsLineBreakOrNul(QByteArrayView text) {
    for (char c : text)
        if (c == '\r' || c == '\n' || c == '\0')
            return true;
    return false;
}

// Gives -1, the mark for an unknown size, both for text that is not all digits and for a number
// too large for qint64.
qint64 sizeOf(QByteArrayView text) {
    bool ok = false;
    const qint64 size = allDigits(text) ? text.toLongLong(&ok) : -1;
    return ok ? size : -1;
}

// The whitespace-separated words of a line with their places; at most `limit` of them.
QList<Token> tokens(QByteArrayView line, int limit) {
    QList<Token> words;
    qsizetype i = 0;
    while (i < line.size() && words.size() < limit) {
        while (i < line.size() && isSpace(line[i]))
            ++i;
        if (i >= line.size())
            break;
        const qsizetype begin = i;
        while (i < line.size() && !isSpace(line[i]))
            ++i;
        words.append({begin, i});
    }
    return words;
}

QByteArrayView word(QByteArrayView line, Token t) {
    return line.sliced(t.begin, t.end - t.begin);
}

bool isMonth(QByteArrayView text) {
    static constexpr std::array<const char*, 12> months = {
        "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    if (text.size() != 3)
        return false;
    const QByteArray lower = text.toByteArray().toLower();
    for (const char* month : months)
        if (lower == month)
            return true;
    return false;
}

// Accepts a four-digit year such as 2023 or a clock such as 12:30; a caller that needs a clock
// must check for the colon itself.
bool isTimeOrYear(QByteArrayView text) {
    if (text.size() == 4)
        return allDigits(text);
    const qsizetype colon = text.indexOf(':');
    return colon > 0 && colon <= 2 && allDigits(text.first(colon)) &&
           text.size() - colon - 1 == 2 && allDigits(text.sliced(colon + 1));
}

// Searches for the date instead of counting columns, since the number of columns before it may
// vary. In "-rw-r--r-- 1 ftp ftp 1024 Jan 5 12:30 a b.txt" the month is word 5, so the size is
// word 4 (1024) and the name is all that follows the blank after 12:30: "a b.txt".
std::optional<FtpEntry> parseUnixLine(QByteArrayView line) {
    const QList<Token> words = tokens(line, 10);
    if (words.size() < 5)
        return std::nullopt;
    const QByteArrayView mode = word(line, words[0]);
    if (mode.size() < 10 || !QByteArrayView("-dlbcpsDn").contains(mode[0]))
        return std::nullopt;
    // The date is a month, a day and a time or year; the name follows after one space.
    for (qsizetype i = 1; i + 2 < words.size(); ++i) {
        // The leftmost match wins, so a date inside the file name is not taken for the entry's
        // own.
        if (!isMonth(word(line, words[i])) || word(line, words[i + 1]).size() > 2 ||
            !allDigits(word(line, words[i + 1])) || !isTimeOrYear(word(line, words[i + 2])))
            continue;
        if (words[i + 2].end + 1 >= line.size())
            return std::nullopt;
        // Skips exactly one blank; further ones are the start of the name.
        QByteArrayView name = line.sliced(words[i + 2].end + 1);
        // A link is listed as "name -> target" and only the name is wanted. An arrow at the very
        // start is kept, as cutting there would leave no name.
        if (mode[0] == 'l') {
            const qsizetype arrow = name.indexOf(" -> ");
            if (arrow > 0)
                name.truncate(arrow);
        }
        if (name.isEmpty())
            return std::nullopt;
        return FtpEntry{QString::fromUtf8(name),
                        mode[0] == 'd' ? ftpattribute::Directory : ftpattribute::Normal,
                        sizeOf(word(line, words[i - 1]))};
    }
    return std::nullopt;
}

// Takes 01-31-24 or 01-31-2024. The length test must stay first: the fixed positions read after it
// rely on it.
bool isDosDate(QByteArrayView text) {
    return (text.size() == 8 || text.size() == 10) && allDigits(text.first(2)) && text[2] == '-' &&
           allDigits(text.sliced(3, 2)) && text[5] == '-' && allDigits(text.sliced(6));
}

bool isDosTime(QByteArrayView text) {
    QByteArray clock = text.toByteArray().toUpper();
    if (clock.endsWith("AM") || clock.endsWith("PM"))
        clock.chop(2);
    // The colon test turns away a bare year, which isTimeOrYear() would let through.
    return isTimeOrYear(clock) && clock.contains(':');
}

// The directory mark of a DOS line is followed by the padding of the size column: up to this
// many blanks before the name belong to it.
constexpr qsizetype DosDirectoryPadding = 10;

std::optional<FtpEntry> parseDosLine(QByteArrayView line) {
    // The fourth word only shows where the name's first nonblank character is; the name itself may
    // hold more words.
    const QList<Token> words = tokens(line, 4);
    if (words.size() < 4 || !isDosDate(word(line, words[0])) || !isDosTime(word(line, words[1])))
        return std::nullopt;
    const QByteArrayView kind = word(line, words[2]);
    const bool directory = kind.compare("<DIR>", Qt::CaseInsensitive) == 0;
    if (!directory && !allDigits(kind))
        return std::nullopt;
    // The name starts one blank after a size, or after the padding that follows the mark.
    qsizetype begin = words[2].end + 1;
    // With ten blanks after the mark, begin stops right at the name. With twelve, it stops after
    // ten and the name keeps two leading blanks.
    if (directory)
        while (begin < words[3].begin && begin - words[2].end < DosDirectoryPadding)
            ++begin;
    return FtpEntry{QString::fromUtf8(line.sliced(begin)),
                    directory ? ftpattribute::Directory : ftpattribute::Normal,
                    directory ? -1 : sizeOf(kind)};
}

} // namespace

// In "type=file;size=12; a b.txt" the first space ends the facts, so later spaces stay in the
// name. A line that starts with a space has no facts and gives a normal entry of unknown size.
std::optional<FtpEntry> parseMlsdLine(QByteArrayView line) {
    if (holdsLineBreakOrNul(line))
        return std::nullopt;
    // Facts, each ended by ";", then one space and the name, which may hold anything.
    const qsizetype space = line.indexOf(' ');
    if (space < 0 || space + 1 >= line.size())
        return std::nullopt;
    const QByteArrayView facts = line.first(space);
    // The closing ";" is required here so that the search for it in the loop below cannot come
    // back with -1.
    if (!facts.isEmpty() && !facts.endsWith(';'))
        return std::nullopt;
    QByteArrayView type;
    qint64 size = -1;
    for (qsizetype begin = 0; begin < facts.size();) {
        qsizetype end = facts.indexOf(';', begin);
        const QByteArrayView fact = facts.sliced(begin, end - begin);
        begin = end + 1;
        const qsizetype equals = fact.indexOf('=');
        if (equals <= 0)
            continue;
        const QByteArrayView key = fact.first(equals);
        if (key.compare("type", Qt::CaseInsensitive) == 0)
            type = fact.sliced(equals + 1);
        else if (key.compare("size", Qt::CaseInsensitive) == 0)
            size = sizeOf(fact.sliced(equals + 1));
    }
    // A missing or unfamiliar type is not refused: it falls through to a normal entry.
    if (type.compare("cdir", Qt::CaseInsensitive) == 0 ||
        type.compare("pdir", Qt::CaseInsensitive) == 0)
        return std::nullopt;
    const bool directory = type.compare("dir", Qt::CaseInsensitive) == 0;
    return FtpEntry{QString::fromUtf8(line.sliced(space + 1)),
                    directory ? ftpattribute::Directory : ftpattribute::Normal,
                    directory ? -1 : size};
}

// The order of the two forms does not change the result: a Unix mode never starts with a digit,
// and a DOS date must.
std::optional<FtpEntry> parseListLine(QByteArrayView line) {
    if (holdsLineBreakOrNul(line))
        return std::nullopt;
    if (std::optional<FtpEntry> entry = parseUnixLine(line))
        return entry;
    return parseDosLine(line);
}

// Asked only about lines that failed to parse, to spare the entry before them. "type=cdir; ." has
// ";" before its first space and is harmless, while "rest of name" has not and counts as the tail
// of a broken name.
bool ListingReader::isKnownNonEntry(QByteArrayView line) const {
    if (format_ == ListingFormat::List)
        return line.startsWith("total ");
    // A line of facts that names no entry (the directory itself or its parent).
    const qsizetype space = line.indexOf(' ');
    return space >= 0 && (space == 0 || line[space - 1] == ';');
}

void ListingReader::add(QByteArrayView bytes) {
    bytesRead_ += bytes.size();
    rest_.append(bytes);
    qsizetype start = 0;
    // Starts where the last call stopped, so a long unended line is not searched again with each
    // piece.
    for (qsizetype end = rest_.indexOf('\n', scanned_); end >= 0;
         end = rest_.indexOf('\n', end + 1)) {
        // Looks back into rest_, so a CR that ended one piece still pairs with the LF that opens
        // the next.
        const bool afterCr = end > start && rest_[end - 1] == '\r';
        // The first line end settles the style for the whole listing.
        if (lineEnd_ == LineEnd::Unknown)
            lineEnd_ = afterCr ? LineEnd::CrLf : LineEnd::Lf;
        // In a listing of CR LF lines a bare LF is part of a name.
        if (lineEnd_ == LineEnd::CrLf && !afterCr)
            continue;
        const qsizetype length = end - start - (lineEnd_ == LineEnd::CrLf ? 1 : 0);
        // The view points into rest_, so the line must be read before the remove() below.
        readLine(QByteArrayView(rest_).sliced(start, length));
        start = end + 1;
    }
    rest_.remove(0, start);
    // All that remains has been searched, including any bare LF passed over as part of a name.
    scanned_ = rest_.size();
}

void ListingReader::finish() {
    // The last line may end with a bare LF even where the others end with CR LF.
    if (rest_.endsWith('\n'))
        rest_.chop(1);
    if (!rest_.isEmpty())
        readLine(rest_);
    dropUnended();
}

// Both are reset together because scanned_ is a position in rest_.
void ListingReader::dropUnended() {
    rest_.clear();
    scanned_ = 0;
}

void ListingReader::readLine(QByteArrayView line) {
    // A blank line leaves lastWasEntry_ as it was, so a stray line after it still removes the
    // entry before.
    if (line.isEmpty())
        return;
    std::optional<FtpEntry> entry =
        format_ == ListingFormat::Mlsd ? parseMlsdLine(line) : parseListLine(line);
    if (entry) {
        entries_.append(std::move(*entry));
        lastWasEntry_ = true;
        return;
    }
    // A line with a line break or NUL in it is a name of its own that cannot be used. Any other
    // line that is no entry, right after one, is the end of that entry's name, which ran on
    // past a line end: the entry goes too.
    if (lastWasEntry_ && !holdsLineBreakOrNul(line) && !isKnownNonEntry(line))
        entries_.removeLast();
    // Cleared even when nothing was removed, so a run of stray lines costs one entry at most.
    lastWasEntry_ = false;
}

QList<FtpEntry> parseMlsd(const QByteArray& listing) {
    ListingReader reader(ListingFormat::Mlsd);
    reader.add(listing);
    reader.finish();
    return std::move(reader.entries());
}

QList<FtpEntry> parseList(const QByteArray& listing) {
    ListingReader reader(ListingFormat::List);
    reader.add(listing);
    reader.finish();
    return std::move(reader.entries());
}

// A doubled quote stands for one: from 257 "/a""b" comes /a"b. A quote that is never closed gives
// nothing, while an empty pair gives an empty string.
std::optional<QString> directoryOfReply(const QString& reply) {
    const qsizetype open = reply.indexOf(u'"');
    if (open < 0)
        return std::nullopt;
    QString directory;
    for (qsizetype i = open + 1; i < reply.size(); ++i) {
        if (reply[i] != u'"') {
            directory.append(reply[i]);
            continue;
        }
        if (i + 1 < reply.size() && reply[i + 1] == u'"') {
            directory.append(u'"');
            ++i;
            continue;
        }
        return directory;
    }
    return std::nullopt;
}

std::optional<HostPort> parseHostPort(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == u' ' || c == u'/' || c == u'@' ||
            c == u'\\' || c == u'?' || c == u'#')
            return std::nullopt;
    HostPort result;
    QString portText;
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        // Refuses a missing "]" (-1) and empty brackets (1). For "[::1]:21" it is 4, which gives
        // the host "::1" and leaves ":21".
        if (close < 2)
            return std::nullopt;
        result.host = text.mid(1, close - 1);
        const QString rest = text.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(u':'))
                return std::nullopt;
            portText = rest.mid(1);
            if (portText.isEmpty())
                return std::nullopt;
        }
    } else if (text.count(u':') == 1) {
        result.host = text.section(u':', 0, 0);
        portText = text.section(u':', 1);
        if (result.host.isEmpty() || portText.isEmpty())
            return std::nullopt;
    } else {
        // No colon, or a bare IPv6 address that cannot carry a port.
        result.host = text;
    }
    // Catches brackets in the wrong place, such as "a]" or "[[::1]".
    if (result.host.contains(u'[') || result.host.contains(u']'))
        return std::nullopt;
    if (!portText.isEmpty()) {
        bool ok = false;
        const int port = portText.toInt(&ok);
        // toInt() alone would accept "+21"; the digit test refuses it.
        if (!ok || port < 1 || port > 65535 || !allDigits(portText.toLatin1()))
            return std::nullopt;
        result.port = port;
    }
    return result;
}

bool isSendableName(const QString& name) {
    return !name.contains(u'\r') && !name.contains(u'\n') && !name.contains(QChar(u'\0'));
}

} // namespace velmora::ftp
