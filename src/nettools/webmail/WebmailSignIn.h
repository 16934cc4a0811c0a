#pragma once

#include <QString>
#include <optional>

// The sign-in addresses of the webmail services: which service signs a mail domain in, and
// the address that signs a login in there.
namespace velmora::webmail {

// Each family is one service's sign-in endpoint and its way of adding the login, the
// password and the domain.
enum class SignInFamily {
    None,       // no service of the dialog signs this domain in
    MailPortal, // "/cgi-bin/auth?Login=…&Password=…&Domain=…"
    Rambler,    // "/script/auth.cgi?login=…&passw=…", no domain
    Aport,      // "/scripts/signup?site=aport&login=…&passw=…&Domain=…"
};

// The family of a domain text: exact, case-sensitive comparison with the dialog's domains.
SignInFamily familyOf(const QString& domain);

// The sign-in address over HTTPS, with the login, the password and the domain as
// percent-encoded (UTF-8) query values; nothing for a domain of no family.
std::optional<QString> signInAddress(const QString& login, const QString& password,
                                     const QString& domain);

} // namespace velmora::webmail
