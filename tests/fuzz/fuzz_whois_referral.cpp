// The WHOIS referral finder: what it finds is a host name of the answer on one of its lines,
// with a valid port; more lines after the answer change nothing that was found, and a referral
// on a line of its own after an answer without one is found.
#include "nettools/whois/WhoisText.h"

#include <QString>
#include <cstdint>
#include <cstdlib>

using velmora::whois::findReferral;
using velmora::whois::isHostName;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString answer = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto found = findReferral(answer);
    const QString more = answer + QStringLiteral("\nrefer: whois.later.example\n");
    const auto again = findReferral(more);
    if (!found) {
        if (!again || again->host != QStringLiteral("whois.later.example") || again->port != 0)
            std::abort();
        return 0;
    }
    if (!isHostName(found->host) || !answer.contains(found->host, Qt::CaseInsensitive))
        std::abort();
    if (!again || again->host != found->host || again->port != found->port)
        std::abort();
    return 0;
}
