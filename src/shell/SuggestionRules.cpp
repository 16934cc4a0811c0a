#include "shell/SuggestionRules.h"

#include "history/AddressKey.h"
#include "history/JournalLines.h"
#include "history/Windows1251.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velmora {

namespace {

using addresskey::isSchemeChar;
using addresskey::keyStart;
using addresskey::unit;

bool isAscii(QByteArrayView bytes) {
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// A character in lower case, at once for Latin and Cyrillic letters.
char16_t lowerCase(char16_t c) {
    if (c < 0x80)
        return c >= u'A' && c <= u'Z' ? char16_t(c + 0x20) : c;
    if (c >= 0x0410 && c <= 0x042F)
        return char16_t(c + 0x20);
    if (c >= 0x0400 && c <= 0x040F)
        return char16_t(c + 0x50);
    if (c >= 0x0430 && c <= 0x045F)
        return c;
    return QChar::toLower(c);
}

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

bool startsWithLower(QByteArrayView text, QByteArrayView lowerPrefix) {
    if (text.size() < lowerPrefix.size())
        return false;
    for (qsizetype i = 0; i < lowerPrefix.size(); ++i)
        if (lowerAscii(text[i]) != lowerPrefix[i])
            return false;
    return true;
}

bool containsLower(QByteArrayView text, QByteArrayView lowerNeedle) {
    for (qsizetype at = 0; at + lowerNeedle.size() <= text.size(); ++at)
        if (startsWithLower(text.sliced(at), lowerNeedle))
            return true;
    return false;
}

// Every way a line can spell, in UTF-8 or in Windows-1251, a character that lowerCase() turns
// into `lowered`; nothing when `lowered` is no character of its own (half of a surrogate pair).
std::optional<QList<QByteArray>> spellings(QChar lowered) {
    if (lowered.isSurrogate())
        return std::nullopt;
    QList<QByteArray> found;
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
        if (QChar::isSurrogate(c) || lowerCase(char16_t(c)) != lowered.unicode())
            continue;
        found.append(QString(QChar(char16_t(c))).toUtf8());
        for (int byte = 0x80; byte <= 0xFF; ++byte)
            if (cp1251::toChar(static_cast<unsigned char>(byte)) == c)
                found.append(QByteArray(1, char(byte)));
    }
    return found;
}

bool startsWithAny(QByteArrayView text, const QList<QByteArray>& heads) {
    for (const QByteArray& head : heads)
        if (text.startsWith(head))
            return true;
    return false;
}

// Whether the scheme of the line's bytes ends where that of its decoded text does: a
// character beyond ASCII in the scheme's place could read as a letter once lowered.
bool schemeEndsOnAscii(QByteArrayView line) {
    qsizetype i = 0;
    while (i < line.size() && i < 32 && isSchemeChar(unit(line, i), i == 0))
        ++i;
    return i == line.size() || i == 32 || static_cast<unsigned char>(line[i]) < 0x80;
}

} // namespace

SuggestionQuery::SuggestionQuery(const QString& typed)
    : lower_(typed.trimmed().toLower())
    , key_(addressKey(lower_)) {
    const QByteArray bytes = lower_.toUtf8();
    if (isAscii(bytes)) {
        lowerBytes_ = bytes;
        keyBytes_ = key_.toUtf8();
        return;
    }
    const QByteArray key = key_.toUtf8();
    for (qsizetype at = 0; at < key.size();) {
        qsizetype end = at;
        while (end < key.size() && static_cast<unsigned char>(key[end]) < 0x80)
            ++end;
        if (end - at > asciiRun_.size())
            asciiRun_ = key.sliced(at, end - at);
        at = end + 1;
    }
    const std::optional<QList<QByteArray>> keyHeads =
        key_.isEmpty() ? QList<QByteArray>() : spellings(key_[0]);
    const std::optional<QList<QByteArray>> lowerHeads = spellings(lower_[0]);
    if (keyHeads && lowerHeads) {
        prefixHeads_ = true;
        keyHeads_ = *keyHeads;
        lowerHeads_ = *lowerHeads;
    }
}

SuggestionMatch SuggestionQuery::match(QStringView address) const {
    if (isEmpty())
        return SuggestionMatch::None;
    return matchLowered(address.toString().toLower());
}

SuggestionMatch SuggestionQuery::matchLowered(QStringView lowered) const {
    const QStringView key = lowered.sliced(keyStart(lowered));
    if ((!key_.isEmpty() && key.startsWith(key_)) || lowered.startsWith(lower_))
        return SuggestionMatch::Prefix;
    if (!key_.isEmpty() && key.contains(key_))
        return SuggestionMatch::Substring;
    return SuggestionMatch::None;
}

SuggestionMatch SuggestionQuery::match(QByteArrayView line, LineDecoder& decoder,
                                       bool prefixOnly) const {
    if (isEmpty())
        return SuggestionMatch::None;
    // Typed text beyond ASCII is matched on the decoded line; it is never in an ASCII one.
    if (lowerBytes_.isEmpty()) {
        if (isAscii(line) || (!asciiRun_.isEmpty() && !containsLower(line, asciiRun_)))
            return SuggestionMatch::None;
        // Decoding every line is what such a search costs; when only a prefix match is of use,
        // the first typed character rules out most lines on their bytes.
        if (prefixOnly && prefixHeads_ && schemeEndsOnAscii(line) &&
            !startsWithAny(line.sliced(keyStart(line)), keyHeads_) &&
            !startsWithAny(line, lowerHeads_))
            return SuggestionMatch::None;
        decoder.decode(line, line_);
        for (QChar& c : line_)
            c = QChar(lowerCase(c.unicode()));
        return matchLowered(line_);
    }
    // ASCII typed text is matched on the bytes whatever the line's encoding: in UTF-8 and in
    // Windows-1251 alike, every byte of another character lies above ASCII.
    const QByteArrayView key = line.sliced(keyStart(line));
    if ((!keyBytes_.isEmpty() && startsWithLower(key, keyBytes_)) ||
        startsWithLower(line, lowerBytes_))
        return SuggestionMatch::Prefix;
    if (keyBytes_.isEmpty() || key.size() < keyBytes_.size())
        return SuggestionMatch::None;
    // The key in lower case, in a buffer of the stack for the usual length.
    char buffer[512];
    std::string lowered;
    char* lower = buffer;
    if (key.size() > qsizetype(sizeof buffer)) {
        lowered.resize(size_t(key.size()));
        lower = lowered.data();
    }
    for (qsizetype i = 0; i < key.size(); ++i)
        lower[i] = lowerAscii(key[i]);
    const std::string_view haystack(lower, size_t(key.size()));
    const std::string_view needle(keyBytes_.constData(), size_t(keyBytes_.size()));
    return haystack.find(needle) != std::string_view::npos ? SuggestionMatch::Substring
                                                           : SuggestionMatch::None;
}

QByteArrayView SuggestionQuery::requiredBytes() const {
    // The key is the end of the typed text: a prefix match of the line or of its key and a
    // substring match of the key all hold it. Without a key, a match starts with the text.
    if (lowerBytes_.isEmpty())
        return asciiRun_;
    return keyBytes_.isEmpty() ? QByteArrayView(lowerBytes_) : QByteArrayView(keyBytes_);
}

qsizetype SuggestionQuery::requiredFrom(QByteArrayView line) const {
    // ASCII typed text: a line that starts with it, or whose key holds its key.
    if (lowerBytes_.isEmpty() || startsWithLower(line, lowerBytes_))
        return 0;
    return keyStart(line);
}

bool SuggestionQuery::mayStartAnyOf(const LineHeads& heads) const {
    // Beyond ASCII: any spelling of the first typed character, in either encoding.
    if (lowerBytes_.isEmpty()) {
        if (!prefixHeads_ || heads.hasOddScheme())
            return true;
        for (const QList<QByteArray>* spellings : {&keyHeads_, &lowerHeads_})
            for (const QByteArray& spelling : *spellings)
                if (spelling.isEmpty() || spelling.size() > 3 || heads.mayStartWith(spelling))
                    return true;
        return false;
    }
    return (!keyBytes_.isEmpty() && heads.mayStartWith(keyBytes_)) ||
           heads.mayStartWith(lowerBytes_);
}

namespace {

// A head of one to three bytes, its length in the top byte.
quint32 headOf(QByteArrayView text, qsizetype length) {
    quint32 head = quint32(length) << 24;
    for (qsizetype i = 0; i < length; ++i)
        head |= quint32(static_cast<unsigned char>(lowerAscii(text[i]))) << (8 * i);
    return head;
}

} // namespace

void LineHeads::add(QByteArrayView line) {
    // Most lines start as the line before did, up to their key's first bytes and beyond.
    if (all_ || (!lastStart_.isEmpty() && line.startsWith(lastStart_)))
        return;
    qsizetype scheme = 0;
    while (scheme < line.size() && scheme < 32 && isSchemeChar(unit(line, scheme), scheme == 0))
        ++scheme;
    if (!schemeEndsOnAscii(line))
        oddScheme_ = true;
    const qsizetype key = keyStart(line);
    const QByteArrayView texts[2] = {line, line.sliced(key)};
    for (const QByteArrayView text : texts) {
        const qsizetype length = std::min<qsizetype>(3, text.size());
        const quint32 head = headOf(text, length);
        for (qsizetype shorter = 1; shorter <= length; ++shorter)
            insert((quint32(shorter) << 24) | (head & ((1u << (8 * shorter)) - 1)));
    }
    lastStart_ = line.first(std::min(line.size(), std::max(key + 3, scheme + 1))).toByteArray();
}

void LineHeads::insert(quint32 head) {
    if (all_)
        return;
    if (slots_.empty())
        slots_.assign(size_t(Slots), 0);
    // Knuth's multiplicative hash; linear probing in a table kept at most half full.
    for (size_t at = size_t((head * 2654435761u) >> 20) & size_t(Slots - 1);;
         at = (at + 1) & size_t(Slots - 1)) {
        if (slots_[at] == head)
            return;
        if (slots_[at] == 0) {
            slots_[at] = head;
            if (++count_ > Slots / 2) {
                all_ = true;
                slots_ = {};
            }
            return;
        }
    }
}

void LineHeads::finish() {
    for (const quint32 head : slots_)
        if (head != 0)
            heads_.push_back(head);
    std::sort(heads_.begin(), heads_.end());
    heads_.shrink_to_fit();
    slots_ = {};
}

bool LineHeads::mayStartWith(QByteArrayView lowerText) const {
    return all_ || std::binary_search(heads_.begin(), heads_.end(),
                                      headOf(lowerText, std::min<qsizetype>(3, lowerText.size())));
}

qsizetype findLowered(QByteArrayView text, QByteArrayView lowerNeedle, qsizetype from) {
    const qsizetype n = lowerNeedle.size();
    if (n == 0)
        return from <= text.size() ? from : -1;
    const char* data = text.data();
    const qsizetype last = text.size() - n; // the last place the needle can start
    qsizetype at = std::max<qsizetype>(from, 0);
    const auto isLetter = [](char c) { return c >= 'a' && c <= 'z'; };
#if defined(__SSE2__)
    // Candidates are the places where the needle's first and last bytes both stand (a letter
    // in either case: OR 0x20 folds exactly the one upper-case letter onto it).
    const char head = lowerNeedle[0];
    const char tail = lowerNeedle[n - 1];
    const __m128i headWant = _mm_set1_epi8(head);
    const __m128i tailWant = _mm_set1_epi8(tail);
    const __m128i headFold = _mm_set1_epi8(isLetter(head) ? 0x20 : 0);
    const __m128i tailFold = _mm_set1_epi8(isLetter(tail) ? 0x20 : 0);
    for (; at + 16 <= last + 1; at += 16) {
        const __m128i heads =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at)), headFold);
        const __m128i tails = _mm_or_si128(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + n - 1)), tailFold);
        auto mask = unsigned(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi8(heads, headWant), _mm_cmpeq_epi8(tails, tailWant))));
        while (mask != 0) {
            const qsizetype candidate = at + std::countr_zero(mask);
            if (startsWithLower(text.sliced(candidate), lowerNeedle))
                return candidate;
            mask &= mask - 1;
        }
    }
#endif
    for (; at <= last; ++at)
        if (lowerAscii(data[at]) == lowerNeedle[0] && startsWithLower(text.sliced(at), lowerNeedle))
            return at;
    return -1;
}

bool SuggestionList::wants(SuggestionMatch match) const {
    switch (match) {
    case SuggestionMatch::Prefix:
        return !isFull();
    case SuggestionMatch::Substring:
        return prefix_.size() + substring_.size() < limit_;
    case SuggestionMatch::None:
        break;
    }
    return false;
}

void SuggestionList::offer(const QString& address, SuggestionMatch match) {
    if (!wants(match))
        return;
    QString key = addressKey(address);
    if (key.endsWith(u'/'))
        key.chop(1);
    if (seen_.contains(key))
        return;
    seen_.insert(key);
    (match == SuggestionMatch::Prefix ? prefix_ : substring_).append(address);
}

QStringList SuggestionList::addresses() const {
    QStringList all = prefix_;
    for (const QString& address : substring_) {
        if (all.size() >= limit_)
            break;
        all.append(address);
    }
    return all;
}

} // namespace velmora
