/*
 * Makes the texts that a WHOIS query sends and shows, and reads the answers. The session feeds the
 * bytes of each answer to a fresh AnswerDecoder through decode() and ends with finish(); each
 * result says how much of the earlier text stays, as a late change of encoding can replace part of
 * it. Once an answer is complete, findReferral() looks in its text for the next server. ShownLines
 * keeps its own count of the text, so a replacement has to go through cut() and setColumn() before
 * append().
 */
#include "nettools/whois/WhoisText.h"

#include "app/Config.h"

#include <algorithm>
#include <array>

namespace velmora::whois {

QByteArray queryLine(const QString& query) {
    return query.toUtf8() + "\r\n";
}

QString unreachableLine(const QString& server) {
    return u' ' + server + QStringLiteral(" non disponible !\n");
}

QString receiveErrorLine() {
    return QStringLiteral("Erreur !!!!!\n");
}

QString truncatedLine() {
    return QStringLiteral("--- ответ обрезан: больше 16 МБ ---\n");
}

QString lineBreakAfter(QStringView textSoFar) {
    return textSoFar.isEmpty() || textSoFar.endsWith(u'\n') ? QString() : QStringLiteral("\n");
}

QByteArray fallbackEncoding(const QString& server) {
    return config::WhoisKoi8rServers.contains(server, Qt::CaseInsensitive)
               ? QByteArrayLiteral("KOI8-R")
               : QByteArrayLiteral("windows-1251");
}

// The separator brings a line end of its own, so a blank line stands between it and the answer
// whether or not that answer ended its last line.
QString referralSeparator(QStringView answerSoFar, const QString& server) {
    return lineBreakAfter(answerSoFar) + QStringLiteral("\n--- %1 ---\n").arg(server);
}

AnswerDecoder::AnswerDecoder(const QByteArray& fallback)
    : utf8_(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom)
    , fallback_(fallback.constData()) {}

// A CR is held back in pendingCr_ until the next character shows whether an LF belongs to it, even
// when that character comes in a later call: "a\r" gives "a", then "\nb" gives "\nb".
QString AnswerDecoder::lineEnds(QStringView text) {
    if (!pendingCr_ && !text.contains(u'\r'))
        return text.toString();
    QString out(text.size() + 1, Qt::Uninitialized);
    QChar* to = out.data();
    for (const QChar c : text) {
        if (pendingCr_) {
            pendingCr_ = false;
            *to++ = u'\n';
            if (c == u'\n')
                continue;
        }
        if (c == u'\r')
            pendingCr_ = true;
        else
            *to++ = c;
    }
    out.truncate(to - out.constData());
    return out;
}

AnswerDecoder::Text AnswerDecoder::give(qsizetype keep, QStringView decoded) {
    Text result{keep, lineEnds(decoded)};
    length_ = keep + result.text.size();
    return result;
}

// Decodes again everything since the first piece with a non-ASCII byte, starting from the CR state
// of that moment. After 10 ASCII characters and one Cyrillic letter decoded as UTF-8, an invalid
// piece gives keep 10: the letter is replaced, while the ASCII text before it reads the same in
// both encodings.
AnswerDecoder::Text AnswerDecoder::fallBack(QByteArrayView last) {
    utf8Mode_ = false;
    sinceNonAscii_.append(last);
    pendingCr_ = pendingCrBeforeNonAscii_;
    const QString decoded = fallback_.isValid() ? fallback_.decode(sinceNonAscii_)
                                                : QString::fromLatin1(sinceNonAscii_);
    sinceNonAscii_ = QByteArray();
    return give(lengthBeforeNonAscii_, decoded);
}

AnswerDecoder::Text AnswerDecoder::decode(QByteArrayView piece) {
    if (!utf8Mode_)
        return give(length_,
                    fallback_.isValid() ? fallback_.decode(piece) : QString::fromLatin1(piece));

    const bool nonAscii =
        std::any_of(piece.begin(), piece.end(), [](char b) { return (b & 0x80) != 0; });
    if (nonAscii && !seenNonAscii_) {
        // Every piece before was ASCII, so the UTF-8 decoder holds nothing back here.
        seenNonAscii_ = true;
        lengthBeforeNonAscii_ = length_;
        pendingCrBeforeNonAscii_ = pendingCr_;
    }
    const QString decoded = utf8_.decode(piece);
    // The failing piece is not in sinceNonAscii_ yet, so it is passed along; storing it before
    // this test would decode it twice.
    if (utf8_.hasError())
        return fallBack(piece);
    if (seenNonAscii_)
        sinceNonAscii_.append(piece);
    return give(length_, decoded);
}

AnswerDecoder::Text AnswerDecoder::finish() {
    // All the bytes are already stored, so none are passed. The last of them is not ASCII, so no
    // CR can be left pending on this path.
    if (utf8Mode_ && seenNonAscii_ && endsInsideUtf8Sequence(sinceNonAscii_))
        return fallBack({});
    Text result{length_, {}};
    if (pendingCr_) {
        pendingCr_ = false;
        result.text = QStringLiteral("\n");
        ++length_;
    }
    return result;
}

QString ShownLines::append(QStringView text) {
    QString out;
    out.reserve(text.size() + text.size() / MaxShownLine + 1);
    qsizetype from = 0;
    while (from < text.size()) {
        qsizetype end = text.indexOf(u'\n', from);
        if (end < 0)
            end = text.size();
        // A break is put only when another character of the line follows: a line of exactly 2000
        // characters gets none, one of 4500 gets two, normally after 2000 and 4000.
        while (end - from > MaxShownLine - column_) {
            qsizetype take = MaxShownLine - column_;
            // A character of two UTF-16 units stays whole.
            if (take > 0 && text[from + take - 1].isHighSurrogate())
                --take;
            out += text.mid(from, take);
            from += take;
            breaks_.push_back(length_ + from);
            out += u'\n';
            column_ = 0;
        }
        out += text.mid(from, end - from);
        column_ += end - from;
        from = end;
        if (end < text.size()) {
            out += u'\n';
            column_ = 0;
            ++from;
        }
    }
    length_ += text.size();
    return out;
}

qsizetype ShownLines::cut(qsizetype at) {
    at = std::clamp<qsizetype>(at, 0, length_);
    // A break at the cut itself is dropped too, as it belongs to the text being removed: with
    // breaks at 2000 and 4000, a cut at 4000 counts one break and gives box position 4001. The
    // column is not updated here; setColumn() does that.
    const auto first = std::lower_bound(breaks_.begin(), breaks_.end(), at);
    const qsizetype shown = at + (first - breaks_.begin());
    breaks_.erase(first, breaks_.end());
    length_ = at;
    return shown;
}

void ShownLines::clear() {
    breaks_.clear();
    length_ = 0;
    column_ = 0;
}

bool endsInsideUtf8Sequence(QByteArrayView bytes) {
    // Looks back over at most three continuation bytes for the byte that starts a sequence.
    const qsizetype size = bytes.size();
    for (qsizetype back = 1; back <= 4 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[size - back]);
        if ((byte & 0xC0) == 0x80)
            continue;
        int needed = 1;
        if (byte >= 0xF0)
            needed = 4;
        else if (byte >= 0xE0)
            needed = 3;
        else if (byte >= 0xC0)
            needed = 2;
        // The bytes E2 82 are two of a sequence of three, so 2 < 3 gives true; a final ASCII byte
        // needs only itself and gives false.
        return back < needed;
    }
    return false;
}

bool isHostName(QStringView host) {
    // The test for empty text has to precede front(). isLetterOrNumber() also accepts other
    // alphabets, which the check of every character below then refuses.
    if (host.isEmpty() || host.size() > 253 || !host.front().isLetterOrNumber())
        return false;
    return std::all_of(host.begin(), host.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
               c == u'.' || c == u'-';
    });
}

namespace {

std::optional<Referral> referralIn(QStringView value) {
    // The value is its first word.
    qsizetype end = 0;
    while (end < value.size() && !value[end].isSpace())
        ++end;
    value = value.left(end);
    if (value.startsWith(u"whois://", Qt::CaseInsensitive)) {
        value = value.mid(8);
        if (value.endsWith(u'/'))
            value.chop(1);
    }
    Referral referral;
    const qsizetype colon = value.indexOf(u':');
    if (colon >= 0) {
        bool ok = false;
        const uint port = value.mid(colon + 1).toUInt(&ok);
        // Port 0 is refused because Referral uses it for "no port named"; "host:" fails as well,
        // as an empty text is not a number.
        if (!ok || port == 0 || port > 65535)
            return std::nullopt;
        referral.port = static_cast<quint16>(port);
        value = value.left(colon);
    }
    if (!isHostName(value))
        return std::nullopt;
    referral.host = value.toString();
    return referral;
}

} // namespace

std::optional<Referral> findReferral(QStringView answer) {
    static constexpr std::array<QStringView, 3> Labels = {u"Registrar WHOIS Server:", u"whois:",
                                                          u"refer:"};
    // The order of the lines decides, not that of the labels, and a line whose value is refused
    // does not end the search.
    for (const QStringView line : answer.tokenize(u'\n')) {
        const QStringView text = line.trimmed();
        for (const QStringView label : Labels) {
            if (!text.startsWith(label, Qt::CaseInsensitive))
                continue;
            if (auto referral = referralIn(text.mid(label.size()).trimmed()))
                return referral;
        }
    }
    return std::nullopt;
}

} // namespace velmora::whois
