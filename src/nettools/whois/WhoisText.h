#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QStringView>
#include <optional>
#include <vector>

// The text of the WHOIS protocol: the query line, the server's answer as the window shows it,
// the referral to a registrar's server, the window's error lines.
namespace velmora::whois {

// At most this many bytes of a query's answers are kept: past it the connection is closed.
inline constexpr qsizetype MaxAnswerBytes = 16 * 1024 * 1024;
// Servers asked for one query: the first, and those that the answers refer to in a chain
// (IANA, the registry, the registrar).
inline constexpr int MaxServers = 3;
// Lines of an answer longer than this are broken for display.
inline constexpr qsizetype MaxShownLine = 2000;

// The query as sent: the text unchanged, in UTF-8, ended by CR LF.
QByteArray queryLine(const QString& query);

// " " + server + " non disponible !" and a line end: the server was not reached.
QString unreachableLine(const QString& server);
// "Erreur !!!!!" and a line end: receiving the answer failed.
QString receiveErrorLine();
// "--- ответ обрезан: больше 16 МБ ---" and a line end: the answer was cut at MaxAnswerBytes.
QString truncatedLine();
// A line end when the text so far does not end with one: what goes before a line of our own.
QString lineBreakAfter(QStringView textSoFar);
// Put between an answer and the answer of the server it refers to.
QString referralSeparator(QStringView answerSoFar, const QString& server);

// The encoding of a server's answers that are not valid UTF-8: KOI8-R for the servers of
// config::WhoisKoi8rServers, Windows-1251 for every other.
QByteArray fallbackEncoding(const QString& server);

// Turns the bytes of one answer, piece by piece as they arrive, into the text to show: UTF-8
// while the answer is valid UTF-8, otherwise the fallback encoding (Windows-1251 unless
// given); CR LF, a lone CR and LF all end a line ("\n"). A character or a CR LF split between two
// pieces comes out whole.
//
// The choice of encoding is made for the whole answer: when bytes that are not UTF-8 arrive
// after text already decoded as UTF-8, that text is decoded again, so each result says from
// which character on the text given so far is replaced.
class AnswerDecoder {
public:
    explicit AnswerDecoder(const QByteArray& fallback = QByteArrayLiteral("windows-1251"));

    struct Text {
        // Characters of the answer's text given so far that stay; the rest is replaced.
        qsizetype keep = 0;
        QString text;
    };

    // The text of the next piece of the answer.
    Text decode(QByteArrayView piece);
    // The answer is complete: the rest of its text.
    Text finish();

    // Characters of the answer's text given so far.
    qsizetype length() const { return length_; }
    bool isUtf8() const { return utf8Mode_; }

private:
    QString lineEnds(QStringView text);
    Text give(qsizetype keep, QStringView decoded);
    Text fallBack(QByteArrayView last);

    QStringDecoder utf8_;
    QStringDecoder fallback_;
    bool utf8Mode_ = true;
    bool pendingCr_ = false;
    qsizetype length_ = 0;

    // Since the first piece with a byte above 127, while the answer is still UTF-8: its bytes
    // and the state of the text before it, to decode them again in the fallback encoding.
    QByteArray sinceNonAscii_;
    bool seenNonAscii_ = false;
    qsizetype lengthBeforeNonAscii_ = 0;
    bool pendingCrBeforeNonAscii_ = false;
};

// The answer box's text with its long lines broken, so that laying out a line never costs
// more than MaxShownLine characters: a line end is put after every MaxShownLine characters
// that no line end follows. Positions of the text as the session gives it ("text positions")
// map to positions in the box.
class ShownLines {
public:
    // The text to insert at the box's end for `text` appended to the text.
    QString append(QStringView text);
    // The box position of text position `at`, the start of the cut when the text from `at` on
    // is replaced; the breaks from there on are dropped. `column` is then the length of the
    // box's last line before the cut.
    qsizetype cut(qsizetype at);
    void setColumn(qsizetype column) { column_ = column; }
    // Length of the text (without the breaks).
    qsizetype length() const { return length_; }
    void clear();

private:
    // Text positions before which a break was put, in order.
    std::vector<qsizetype> breaks_;
    qsizetype length_ = 0;
    qsizetype column_ = 0;
};

// True when the bytes end inside a UTF-8 sequence that more bytes could complete.
bool endsInsideUtf8Sequence(QByteArrayView bytes);

// A registrar's WHOIS server named by a thin registry's answer.
struct Referral {
    QString host;
    // 0 when the answer names no port: the port of the first query.
    quint16 port = 0;
};

// The first server named on a line "Registrar WHOIS Server:", "whois:" or "refer:" (any
// case, blanks before it allowed), as a bare host name or "whois://host", with an optional
// ":port". Lines whose value is empty or not a host name are passed over.
std::optional<Referral> findReferral(QStringView answer);

// A host name or IPv4 address as a referral may give it: letters, digits, dots and hyphens,
// at most 253 characters, starting with a letter or a digit.
bool isHostName(QStringView host);

} // namespace velmora::whois
