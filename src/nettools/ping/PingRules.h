#pragma once

#include "platform/IcmpEcho.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <optional>

// The rules of the ping window that need no widgets: what its boxes accept, and the lines
// it writes.
namespace velmora::ping {

inline constexpr int EchoTimeoutMs = 2700;
// Unanswered probes of one TTL before a trace lists the hop as "*" and goes on.
inline constexpr int ProbesPerSilentHop = 3;
inline constexpr int LastTraceTtl = 255;

inline const QString CrLf = QStringLiteral("\r\n");

// The 128 characters whose leading part every request carries.
QByteArray requestPattern();

// The number a box holds: its text without surrounding blanks, read as a decimal number.
std::optional<double> numberIn(const QString& text);
// Rounds to the nearest integer, halves to the even one.
qint64 roundHalfEven(double value);

// The texts the TTL box (Text2), the size box (Text5) and the count box (Text4) are set to
// before use: their own text when it is acceptable.
QString checkedTtlText(const QString& text);
QString checkedSizeText(const QString& text);
QString checkedCountText(const QString& text, bool tracing);

// The values of checked texts.
int ttlOf(const QString& checkedText);
int sizeOf(const QString& checkedText);
int countOf(const QString& checkedText);

// Dotted decimal form of an IPv4 address held in host byte order.
QString dotted(quint32 address);
// An address as the lines show it: IPv4 dotted, IPv6 in its shortest form.
QString addressText(const QHostAddress& address);
// The address text followed by " (name)" when there is a name.
QString withName(const QString& addressText, const QString& name);
// Whether two addresses are the same host's.
bool sameAddress(const QHostAddress& a, const QHostAddress& b);

// The status text: the status's name, " (", its number, ")".
QString statusText(quint32 status);

// The line of one Ping reply, "  Reply from ...", with its CR LF; `name` is the replying
// host's name, if known.
QString replyLine(const EchoReply& reply, const QString& name = {});
QString timeoutLine();
// The line of one trace hop, numbered by its TTL; `address` is "*" for a silent hop.
QString hopLine(int ttl, const QString& address);
QString traceHeader(const QString& destination);
QString traceCompletedLines();

// What a Ping has counted: requests sent, echo replies, and their round trips in whole ms.
struct PingStatistics {
    int sent = 0;
    int received = 0;
    quint32 shortestMs = 0;
    quint32 longestMs = 0;
    quint64 totalMs = 0;

    // Counts the outcome of a request sent earlier; only a successful echo is received.
    void add(const EchoReply& reply);
};

// The statistics block that ends a Ping to `destination`.
QString statisticsLines(const QString& destination, const PingStatistics& statistics);

} // namespace velmora::ping
