/*
 * Turns a mail domain, a login and a password into the HTTPS address that signs the login in. The
 * domain's position in config::WebmailDomains selects an entry of DomainFamilies, and that family
 * decides the host, the path and the parameter names. No state is kept and nothing is sent from
 * here; a domain without a family gives no address, which the caller has to check.
 */
#include "nettools/webmail/WebmailSignIn.h"

#include "app/Config.h"

#include <QUrl>
#include <array>
#include <tuple>

namespace velmora::webmail {

namespace {

// The family of each domain of config::WebmailDomains, in the same order.
constexpr std::array<SignInFamily, 13> DomainFamilies = {
    SignInFamily::MailPortal, SignInFamily::MailPortal, SignInFamily::MailPortal,
    SignInFamily::MailPortal, SignInFamily::Rambler,    SignInFamily::None,
    SignInFamily::Aport,      SignInFamily::Aport,      SignInFamily::None,
    SignInFamily::None,       SignInFamily::Aport,      SignInFamily::Aport,
    SignInFamily::Aport,
};
// This compares the sizes, not the order: a domain inserted into the configuration needs its
// family at the same index.
static_assert(DomainFamilies.size() == std::tuple_size_v<decltype(config::WebmailDomains)>);

// A query value as the service decodes it: UTF-8, everything but the unreserved characters
// percent-encoded ("&", "#", "+", "%" and "=" included).
QString value(const QString& text) {
    // The encoded text is plain ASCII, so Latin-1 takes it over unchanged: "a&b" becomes "a%26b",
    // and its "&" cannot start a new parameter.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString endpoint(const QString& host, const QString& path) {
    return QStringLiteral("https://") + host + path;
}

} // namespace

SignInFamily familyOf(const QString& domain) {
    for (std::size_t i = 0; i < DomainFamilies.size(); ++i)
        if (config::WebmailDomains[i] == domain)
            return DomainFamilies[i];
    return SignInFamily::None;
}

std::optional<QString> signInAddress(const QString& login, const QString& password,
                                     const QString& domain) {
    switch (familyOf(domain)) {
    case SignInFamily::MailPortal:
        return endpoint(config::MailPortalSignInHost, QStringLiteral("/cgi-bin/auth")) +
               QStringLiteral("?Login=") + value(login) + QStringLiteral("&Password=") +
               value(password) + QStringLiteral("&Domain=") + value(domain);
    case SignInFamily::Rambler:
        return endpoint(config::RamblerSignInHost, QStringLiteral("/script/auth.cgi")) +
               QStringLiteral("?login=") + value(login) + QStringLiteral("&passw=") +
               value(password);
    case SignInFamily::Aport:
        // The path already opens the query with "?site=aport", so the login is joined with "&",
        // not with "?".
        return endpoint(config::PochtaSignInHost, QStringLiteral("/scripts/signup?site=aport")) +
               QStringLiteral("&login=") + value(login) + QStringLiteral("&passw=") +
               value(password) + QStringLiteral("&Domain=") + value(domain);
    case SignInFamily::None:
        break;
    }
    return std::nullopt;
}

} // namespace velmora::webmail
