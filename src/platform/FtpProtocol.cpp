#include "platform/FtpProtocol.h"

#include <QByteArrayList>
#include <array>

namespace velmora::ftp {

namespace {

QByteArray withoutLineEnd(QByteArray line) {
    while (line.endsWith('\r') || line.endsWith('\n'))
        line.chop(1);
    return line;
}

// Each line of a listing, without its line end (CR LF or a bare LF).
template <class Parse> QList<FtpEntry> parseLines(const QByteArray& listing, Parse parse) {
    QList<FtpEntry> entries;
    qsizetype start = 0;
    while (start < listing.size()) {
        qsizetype end = listing.indexOf('\n', start);
        if (end < 0)
            end = listing.size();
        if (std::optional<FtpEntry> entry = parse(withoutLineEnd(listing.mid(start, end - start))))
            entries.append(std::move(*entry));
        start = end + 1;
    }
    return entries;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

bool allDigits(QByteArrayView text) {
    if (text.isEmpty())
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

struct Token {
    qsizetype begin;
    qsizetype end;
};

// The whitespace-separated words of a line with their places; at most `limit` of them.
QList<Token> tokens(const QByteArray& line, int limit) {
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

QByteArrayView word(const QByteArray& line, Token t) {
    return QByteArrayView(line).sliced(t.begin, t.end - t.begin);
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

bool isTimeOrYear(QByteArrayView text) {
    if (text.size() == 4)
        return allDigits(text);
    const qsizetype colon = text.indexOf(':');
    return colon > 0 && colon <= 2 && allDigits(text.first(colon)) &&
           text.size() - colon - 1 == 2 && allDigits(text.sliced(colon + 1));
}

std::optional<FtpEntry> parseUnixLine(const QByteArray& line) {
    const QList<Token> words = tokens(line, 10);
    if (words.size() < 5)
        return std::nullopt;
    const QByteArrayView mode = word(line, words[0]);
    if (mode.size() < 10 || !QByteArrayView("-dlbcpsDn").contains(mode[0]))
        return std::nullopt;
    // The date is a month, a day and a time or year; the name follows after one space.
    for (qsizetype i = 1; i + 2 < words.size(); ++i) {
        if (!isMonth(word(line, words[i])) || word(line, words[i + 1]).size() > 2 ||
            !allDigits(word(line, words[i + 1])) || !isTimeOrYear(word(line, words[i + 2])))
            continue;
        QByteArray name = line.mid(words[i + 2].end + 1);
        if (mode[0] == 'l') {
            const qsizetype arrow = name.indexOf(" -> ");
            if (arrow > 0)
                name.truncate(arrow);
        }
        if (name.isEmpty())
            return std::nullopt;
        return FtpEntry{QString::fromUtf8(name),
                        mode[0] == 'd' ? ftpattribute::Directory : ftpattribute::Normal};
    }
    return std::nullopt;
}

bool isDosDate(QByteArrayView text) {
    return (text.size() == 8 || text.size() == 10) && allDigits(text.first(2)) && text[2] == '-' &&
           allDigits(text.sliced(3, 2)) && text[5] == '-' && allDigits(text.sliced(6));
}

bool isDosTime(QByteArrayView text) {
    QByteArray clock = text.toByteArray().toUpper();
    if (clock.endsWith("AM") || clock.endsWith("PM"))
        clock.chop(2);
    return isTimeOrYear(clock) && clock.contains(':');
}

std::optional<FtpEntry> parseDosLine(const QByteArray& line) {
    const QList<Token> words = tokens(line, 4);
    if (words.size() < 4 || !isDosDate(word(line, words[0])) || !isDosTime(word(line, words[1])))
        return std::nullopt;
    const QByteArrayView kind = word(line, words[2]);
    const bool directory = kind.compare("<DIR>", Qt::CaseInsensitive) == 0;
    if (!directory && !allDigits(kind))
        return std::nullopt;
    const QByteArray name = line.mid(words[3].begin);
    return FtpEntry{QString::fromUtf8(name),
                    directory ? ftpattribute::Directory : ftpattribute::Normal};
}

} // namespace

std::optional<FtpEntry> parseMlsdLine(const QByteArray& line) {
    // Facts, each ended by ";", then one space and the name, which may hold anything.
    const qsizetype space = line.indexOf(' ');
    if (space < 0 || space + 1 >= line.size())
        return std::nullopt;
    const QByteArray facts = line.left(space);
    if (!facts.isEmpty() && !facts.endsWith(';'))
        return std::nullopt;
    QByteArray type;
    for (const QByteArray& fact : facts.split(';')) {
        const qsizetype equals = fact.indexOf('=');
        if (equals > 0 && fact.left(equals).compare("type", Qt::CaseInsensitive) == 0)
            type = fact.mid(equals + 1).toLower();
    }
    if (type == "cdir" || type == "pdir")
        return std::nullopt;
    return FtpEntry{QString::fromUtf8(line.mid(space + 1)),
                    type == "dir" ? ftpattribute::Directory : ftpattribute::Normal};
}

QList<FtpEntry> parseMlsd(const QByteArray& listing) {
    return parseLines(listing, parseMlsdLine);
}

std::optional<FtpEntry> parseListLine(const QByteArray& line) {
    if (std::optional<FtpEntry> entry = parseUnixLine(line))
        return entry;
    return parseDosLine(line);
}

QList<FtpEntry> parseList(const QByteArray& listing) {
    return parseLines(listing, parseListLine);
}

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
    if (result.host.contains(u'[') || result.host.contains(u']'))
        return std::nullopt;
    if (!portText.isEmpty()) {
        bool ok = false;
        const int port = portText.toInt(&ok);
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
