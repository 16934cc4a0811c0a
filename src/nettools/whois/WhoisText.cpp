#include "nettools/whois/WhoisText.h"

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

QString referralSeparator(QStringView answerSoFar, const QString& server) {
    QString separator;
    if (!answerSoFar.isEmpty() && !answerSoFar.endsWith(u'\n'))
        separator += u'\n';
    return separator + QStringLiteral("\n--- %1 ---\n").arg(server);
}

AnswerDecoder::AnswerDecoder()
    : utf8_(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom)
    , cp1251_("windows-1251") {}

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

AnswerDecoder::Text AnswerDecoder::fallBack(QByteArrayView last) {
    utf8Mode_ = false;
    sinceNonAscii_.append(last);
    pendingCr_ = pendingCrBeforeNonAscii_;
    const QString decoded =
        cp1251_.isValid() ? cp1251_.decode(sinceNonAscii_) : QString::fromLatin1(sinceNonAscii_);
    sinceNonAscii_ = QByteArray();
    return give(lengthBeforeNonAscii_, decoded);
}

AnswerDecoder::Text AnswerDecoder::decode(QByteArrayView piece) {
    if (!utf8Mode_)
        return give(length_,
                    cp1251_.isValid() ? cp1251_.decode(piece) : QString::fromLatin1(piece));

    const bool nonAscii =
        std::any_of(piece.begin(), piece.end(), [](char b) { return (b & 0x80) != 0; });
    if (nonAscii && !seenNonAscii_) {
        // Every piece before was ASCII, so the UTF-8 decoder holds nothing back here.
        seenNonAscii_ = true;
        lengthBeforeNonAscii_ = length_;
        pendingCrBeforeNonAscii_ = pendingCr_;
    }
    const QString decoded = utf8_.decode(piece);
    if (utf8_.hasError())
        return fallBack(piece);
    if (seenNonAscii_)
        sinceNonAscii_.append(piece);
    return give(length_, decoded);
}

AnswerDecoder::Text AnswerDecoder::finish() {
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
        return back < needed;
    }
    return false;
}

bool isHostName(QStringView host) {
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
