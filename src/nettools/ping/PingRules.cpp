/*
 * Turns the text of the ping window's boxes into numbers that can be used, and addresses, echo
 * replies and counters into the lines of the output. A box's text goes through two stages: a
 * checked...Text function gives back acceptable text or a replacement to show in the box, then
 * ttlOf, sizeOf or countOf rounds that text to an integer within the same limits. The line
 * functions build on addressText, withName and statusText and end their lines with CR LF. The
 * functions keep no state between calls; running totals live in the caller's PingStatistics.
 */
#include "nettools/ping/PingRules.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace velmora::ping {

namespace {

struct StatusName {
    quint32 status;
    const char16_t* text;
};

// Searched by value, not by index: the numbers jump from 0 to 11001 and from 11022 to 11050.
constexpr StatusName StatusNames[] = {
    {0, u"Success"},
    {11001, u"Buffer too Small"},
    {11002, u"Dest Network Not Reachable"},
    {11003, u"Dest Host Not Reachable"},
    {11004, u"Dest Protocol Not Reachable"},
    {11005, u"Dest Port Not Reachable"},
    {11006, u"No Resources Available"},
    {11007, u"Bad Option"},
    {11008, u"Hardware Error"},
    {11009, u"Packet too Big"},
    {11010, u"Rqst Timed Out"},
    {11011, u"Bad Request"},
    {11012, u"Bad Route"},
    {11013, u"TTL Exprd in Transit"},
    {11014, u"TTL Exprd Reassemb"},
    {11015, u"Parameter Problem"},
    {11016, u"Source Quench"},
    {11017, u"Option too Big"},
    {11018, u" Bad Destination"},
    {11019, u"Address Deleted"},
    // "Spec": the status of a specific MTU change.
    {11020, u"Spec MTU Change"},
    {11021, u"MTU Change"},
    {11022, u"Unload"},
    {11050, u"General Failure"},
};

constexpr int SmallestTtl = 2;
constexpr int LargestTtl = 255;
constexpr int SmallestSize = 32;
constexpr int LargestSize = 128;
// 32767, the largest signed 16-bit value.
constexpr int LargestCount = std::numeric_limits<qint16>::max();

} // namespace

// Five runs of the 23 letters a to w and then a to m give 5 * 23 + 13 = 128 bytes. That equals
// LargestSize, so taking the first sizeOf() bytes yields the full length asked for; raising
// LargestSize means lengthening this too.
QByteArray requestPattern() {
    QByteArray pattern;
    const QByteArray letters("abcdefghijklmnopqrstuvw");
    for (int i = 0; i < 5; ++i)
        pattern += letters;
    pattern += "abcdefghijklm";
    return pattern;
}

std::optional<double> numberIn(const QString& text) {
    bool ok = false;
    // The C locale keeps the decimal point a "." whatever the user's system settings are.
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    // Texts such as "inf" and "nan" convert successfully, so they need the second test to be
    // refused.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

qint64 roundHalfEven(double value) {
    // Far beyond any box's range; keeps the conversion defined.
    constexpr double Limit = 1e15;
    // nearbyint follows the current rounding mode, by default to nearest with halves to even: 2.5
    // gives 2 and 3.5 gives 4.
    return static_cast<qint64>(std::nearbyint(qBound(-Limit, value, Limit)));
}

// Text that is no number, an empty box included, becomes the largest TTL here, while the size and
// count boxes fall back to their smallest value. Limits are tested before rounding, so "1.9"
// becomes "2". Acceptable text comes back unchanged, fraction and blanks included; "64.5" stays in
// the box and ttlOf() makes 64 of it.
QString checkedTtlText(const QString& text) {
    const auto value = numberIn(text);
    if (!value)
        return QString::number(LargestTtl);
    if (*value > LargestTtl)
        return QString::number(LargestTtl);
    if (*value < SmallestTtl)
        return QString::number(SmallestTtl);
    return text;
}

QString checkedSizeText(const QString& text) {
    const auto value = numberIn(text);
    if (!value || *value < SmallestSize)
        return QString::number(SmallestSize);
    if (*value > LargestSize)
        return QString::number(LargestSize);
    return text;
}

// A trace sets the box to "1" whatever it held.
QString checkedCountText(const QString& text, bool tracing) {
    const auto value = numberIn(text);
    if (tracing || !value || *value < 1)
        return QStringLiteral("1");
    if (*value > LargestCount)
        return QString::number(LargestCount);
    return text;
}

namespace {

// Unreadable text counts as `lowest`, which for a TTL differs from checkedTtlText(): an empty text
// gives 2 here but "255" there. Hence the text has to be checked first. Clamping happens in 64
// bits, before the narrowing to int.
int roundedWithin(const QString& text, int lowest, int highest) {
    const qint64 value = roundHalfEven(numberIn(text).value_or(lowest));
    return int(std::clamp<qint64>(value, lowest, highest));
}

} // namespace

int ttlOf(const QString& checkedText) {
    return roundedWithin(checkedText, SmallestTtl, LargestTtl);
}

int sizeOf(const QString& checkedText) {
    return roundedWithin(checkedText, SmallestSize, LargestSize);
}

int countOf(const QString& checkedText) {
    return roundedWithin(checkedText, 1, LargestCount);
}

QString dotted(quint32 address) {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xff)
        .arg((address >> 8) & 0xff)
        .arg(address & 0xff);
}

QString addressText(const QHostAddress& address) {
    if (address.protocol() == QAbstractSocket::IPv4Protocol)
        return dotted(address.toIPv4Address());
    return address.toString();
}

QString withName(const QString& addressText, const QString& name) {
    if (name.isEmpty())
        return addressText;
    return addressText + QStringLiteral(" (") + name + u')';
}

// An IPv4 address converts to its IPv4-mapped IPv6 form, so one comparison of 16 bytes serves both
// protocols. The protocols are compared first, which keeps an IPv4 address apart from the IPv6
// address that maps it. The scope of an IPv6 address plays no part.
bool sameAddress(const QHostAddress& a, const QHostAddress& b) {
    if (a.protocol() != b.protocol())
        return false;
    const Q_IPV6ADDR x = a.toIPv6Address();
    const Q_IPV6ADDR y = b.toIPv6Address();
    return std::equal(std::begin(x.c), std::end(x.c), std::begin(y.c));
}

// A number missing from the table still shows: 11030 gives "Unknown Status (11030)".
QString statusText(quint32 status) {
    QString name = QStringLiteral("Unknown Status");
    for (const StatusName& entry : StatusNames) {
        if (entry.status == status) {
            name = QString::fromUtf16(entry.text);
            break;
        }
    }
    return name + QStringLiteral(" (") + QString::number(status) + u')';
}

QString replyLine(const EchoReply& reply, const QString& name) {
    const QString from = QStringLiteral("  Reply from ") +
                         withName(addressText(reply.address), name) + QStringLiteral(": ");
    // A reply can come from a router that reports a failure; its line then carries the status, as
    // in "TTL Exprd in Transit (11013)", in place of size, time and TTL.
    if (reply.status != icmpstatus::Success)
        return from + statusText(reply.status) + CrLf;
    return from + QStringLiteral("Bytes = ") + QString::number(reply.dataSize) +
           QStringLiteral(" RTT = ") + QString::number(reply.roundTripMs) +
           QStringLiteral("ms TTL = ") + QString::number(reply.ttl) + CrLf;
}

QString timeoutLine() {
    return QStringLiteral("ICMP Request Timeout") + CrLf;
}

// Pads to two digits so that the first 99 hops line up: 7 gives "07", 12 stays "12".
QString hopLine(int ttl, const QString& address) {
    const QString number =
        ttl < 10 ? QStringLiteral("0") + QString::number(ttl) : QString::number(ttl);
    return QStringLiteral("  Hop # ") + number + QStringLiteral("  ") + address + CrLf;
}

QString traceHeader(const QString& destination) {
    return QStringLiteral("Трассировка до ") + destination + u':' + CrLf + CrLf;
}

QString traceCompletedLines() {
    return CrLf + QStringLiteral("Route Trace has Completed") + CrLf + CrLf;
}

// Timeouts and error replies leave everything unchanged, so they show up only as the gap between
// `sent` and `received`.
void PingStatistics::add(const EchoReply& reply) {
    if (!reply.replied || reply.status != icmpstatus::Success)
        return;
    // The first reply sets both extremes; otherwise the initial 0 would remain the shortest time.
    // This relies on `received` being raised last.
    shortestMs = received == 0 ? reply.roundTripMs : std::min(shortestMs, reply.roundTripMs);
    longestMs = received == 0 ? reply.roundTripMs : std::max(longestMs, reply.roundTripMs);
    totalMs += reply.roundTripMs;
    ++received;
}

QString statisticsLines(const QString& destination, const PingStatistics& statistics) {
    const int lost = statistics.sent - statistics.received;
    // Whole percents, rounded down: 1 lost of 3 gives 100 / 3 = 33. With nothing sent the loss is
    // 0 instead of a division by zero.
    const int lossPercent = statistics.sent > 0 ? lost * 100 / statistics.sent : 0;
    // The arg() calls apply to the packet text alone, so a "%" in `destination`, as in a scoped
    // IPv6 address, is not taken for a place marker.
    QString lines = QStringLiteral("Статистика для ") + destination + u':' + CrLf +
                    QStringLiteral("    Пакетов: отправлено = %1, получено = %2, потеряно = %3 "
                                   "(%4% потерь)")
                        .arg(statistics.sent)
                        .arg(statistics.received)
                        .arg(lost)
                        .arg(lossPercent) +
                    CrLf;
    // Without replies there are no times to show and the average would divide by zero. The average
    // is cut to whole ms: 10 and 11 give 21 / 2 = 10.
    if (statistics.received > 0)
        lines += QStringLiteral("    Время приёма-передачи (мс): минимальное = %1, среднее = %2, "
                                "максимальное = %3")
                     .arg(statistics.shortestMs)
                     .arg(statistics.totalMs / quint64(statistics.received))
                     .arg(statistics.longestMs) +
                 CrLf;
    return lines;
}

} // namespace velmora::ping
