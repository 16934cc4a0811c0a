#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <optional>
#include <utility>

// The texts and rules of the questions the web view asks the user about a page, apart from
// the engine that raises them.
namespace velmora {

// The next step of the page's zoom from `current`: one step in (+1), out (-1), or back to
// 100 % (0), along the steps browsers use (25 % to 500 %).
double nextZoomStep(double current, int direction);

enum class CertificateProblem {
    WrongHost,
    Expired,
    NotYetValid,
    UnknownIssuer,
    Revoked,
    RevocationUnknown,
    WeakSignature,
    Invalid,
    Other,
};

// The problem in words, as the end of a sentence ("истёк срок его действия").
QString certificateReason(CertificateProblem problem);
// The question of a certificate the view cannot trust; one that cannot be overridden only
// says so.
QString certificateQuestion(const QString& host, CertificateProblem problem, bool overridable);

enum class PagePermission {
    Location,
    Notifications,
    Microphone,
    Camera,
    MicrophoneAndCamera,
    ScreenCapture,
    ScreenAndSoundCapture,
    MouseLock,
};

// What the site wants, as the question says it ("узнать, где вы находитесь").
QString permissionWish(PagePermission permission);
QString permissionQuestion(const QString& site, PagePermission permission);
inline const QString RememberForSite =
    QStringLiteral("Запомнить для этого сайта до выхода из программы");

// The text of a site's (or a proxy's) sign-in dialog.
QString signInText(const QString& host, const QString& realm, bool proxy);

// The answers kept until the program ends, never stored: permissions remembered for a site
// and certificates trusted for a host.
class SessionDecisions {
public:
    void remember(const QString& site, PagePermission permission, bool allowed);
    std::optional<bool> remembered(const QString& site, PagePermission permission) const;
    // A certificate, by its DER bytes, trusted for one host.
    void trust(const QString& host, const QByteArray& certificate);
    bool trusted(const QString& host, const QByteArray& certificate) const;

private:
    QHash<QString, bool> permissions_;
    QSet<QString> certificates_;
};

} // namespace velmora
