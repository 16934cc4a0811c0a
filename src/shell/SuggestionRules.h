#pragma once

#include "history/AddressKey.h"

#include <QByteArrayView>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

namespace velmora {

class LineDecoder;
class LineHeads;

enum class SuggestionMatch { None, Prefix, Substring };

// What the user typed into the address box, matched against addresses: a prefix match when the
// address's key starts with the typed key (or the whole address with the typed text, so that
// "http://ww" still finds "http://www.site.ru"), a substring match when the key holds it.
class SuggestionQuery {
public:
    explicit SuggestionQuery(const QString& typed);

    bool isEmpty() const { return lower_.isEmpty(); }
    SuggestionMatch match(QStringView address) const;
    // The same for a journal line as its bytes (UTF-8 or Windows-1251): ASCII typed text is
    // matched on the bytes, other typed text on the decoded line. With `prefixOnly` a
    // substring match may read None: a line whose first bytes rule out a prefix match is then
    // not decoded at all.
    SuggestionMatch match(QByteArrayView line, LineDecoder& decoder, bool prefixOnly = false) const;
    // Bytes in lower-case ASCII that every journal line matching the typed text holds, in
    // upper or lower case (see findLowered); empty when no such bytes can be told.
    QByteArrayView requiredBytes() const;
    // Where in the line the required bytes count: a match holds them at this place or after.
    qsizetype requiredFrom(QByteArrayView line) const;
    // Whether lines of these heads may hold a prefix match (false rules every one out).
    bool mayStartAnyOf(const LineHeads& heads) const;

private:
    // A match of a text already in lower case.
    SuggestionMatch matchLowered(QStringView lowered) const;

    QString lower_;
    QString key_;
    QByteArray lowerBytes_; // empty when the typed text is not plain ASCII
    QByteArray keyBytes_;
    // For typed text beyond ASCII: its longest run of ASCII, which a matching line must hold.
    QByteArray asciiRun_;
    // For typed text beyond ASCII: the bytes a line's key (and the line itself) can start with,
    // in either encoding, when it starts with the first typed character; no filter without
    // `prefixHeads_`.
    bool prefixHeads_ = false;
    QList<QByteArray> keyHeads_;
    QList<QByteArray> lowerHeads_;
    mutable QString line_; // a decoded line, kept for the next one
};

// The first one, two and three bytes (ASCII letters in lower case) of every line of a piece of
// the journal and of every line's key: a piece whose heads lack the typed text's holds no
// prefix match and need not be read when only prefix matches are wanted. A piece of too many
// kinds of heads rules nothing out.
class LineHeads {
public:
    void add(QByteArrayView line);
    // Done adding: the heads are kept in little memory.
    void finish();
    // Whether some line or key may start with `lowerText` (ASCII in lower case, not empty).
    bool mayStartWith(QByteArrayView lowerText) const;
    // Whether a line's scheme holds bytes beyond ASCII, where its key may start elsewhere once
    // decoded.
    bool hasOddScheme() const { return oddScheme_; }

private:
    static constexpr qsizetype Slots = 4096;
    void insert(quint32 head);

    bool all_ = false; // too many kinds: rules nothing out
    bool oddScheme_ = false;
    std::vector<quint32> slots_; // while adding: an open hash of the heads
    std::vector<quint32> heads_; // once finished: the heads in order
    QByteArray lastStart_;       // the first bytes of the line before, which most lines repeat
    qsizetype count_ = 0;
};

// Where `lowerNeedle` (lower-case ASCII) first occurs in `text` from `from` on, ASCII letters
// of the text taken in either case; -1 when it does not.
qsizetype findLowered(QByteArrayView text, QByteArrayView lowerNeedle, qsizetype from = 0);

// Collects suggestions in the order they are offered: prefix matches before substring
// matches, each address once (by its key, a trailing "/" aside), at most `limit` of them.
class SuggestionList {
public:
    explicit SuggestionList(int limit = 12)
        : limit_(limit) {}

    // Whether an address of this match could still be taken (before it is decoded).
    bool wants(SuggestionMatch match) const;
    // Only prefix matches can still be taken: the substring matches are enough.
    bool wantsOnlyPrefix() const { return !wants(SuggestionMatch::Substring); }
    void offer(const QString& address, SuggestionMatch match);
    // No later offer can change the result: the prefix matches fill it.
    bool isFull() const { return prefix_.size() >= limit_; }
    QStringList addresses() const;

private:
    int limit_;
    QStringList prefix_;
    QStringList substring_;
    QSet<QString> seen_;
};

} // namespace velmora
