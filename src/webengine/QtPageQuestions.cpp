/*
 * Answers a page's certificate errors, sign-in requests and permission requests, either from a
 * decision kept earlier or by asking the user in a dialog. Kept decisions are reached through the
 * page's profile, not stored in this object. Certificate and permission questions are put off with
 * a zero timer until the page's signal has returned. Sign-in is asked inside the signal, because
 * Qt reads the credentials as soon as the handlers are done.
 */
#include "webengine/QtPageQuestions.h"

#include "app/Config.h"
#include "platform/PageQuestions.h"

#include <QAuthenticator>
#include <QPointer>
#include <QTimer>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWidget>

namespace velmora {

namespace {

// The profile's decisions, living as long as the profile.
class ProfileDecisions final : public QObject {
public:
    using QObject::QObject;
    SessionDecisions decisions;
};

// Reduces Qt's error types to the fewer problems the question's text tells apart; a type without a
// case here becomes Other.
CertificateProblem problemOf(const QWebEngineCertificateError& error) {
    using E = QWebEngineCertificateError;
    switch (error.type()) {
    case E::CertificateCommonNameInvalid:
        return CertificateProblem::WrongHost;
    case E::CertificateDateInvalid: {
        // Qt has one type for both kinds of wrong date, so the start date of the server's
        // certificate, first in the chain, decides. A certificate valid from tomorrow is
        // NotYetValid; one whose start has passed is Expired, and so is an error that comes
        // without a chain.
        const QList<QSslCertificate> chain = error.certificateChain();
        if (!chain.isEmpty() && chain.first().effectiveDate() > QDateTime::currentDateTimeUtc())
            return CertificateProblem::NotYetValid;
        return CertificateProblem::Expired;
    }
    case E::CertificateAuthorityInvalid:
        return CertificateProblem::UnknownIssuer;
    case E::CertificateRevoked:
        return CertificateProblem::Revoked;
    case E::CertificateNoRevocationMechanism:
    case E::CertificateUnableToCheckRevocation:
        return CertificateProblem::RevocationUnknown;
    case E::CertificateWeakSignatureAlgorithm:
    case E::CertificateWeakKey:
        return CertificateProblem::WeakSignature;
    case E::CertificateContainsErrors:
    case E::CertificateInvalid:
        return CertificateProblem::Invalid;
    default:
        break;
    }
    return CertificateProblem::Other;
}

// A feature without a case gives nullopt, which the permission handler answers with a refusal and
// no question.
std::optional<PagePermission> permissionOf(QWebEnginePage::Feature feature) {
    switch (feature) {
    case QWebEnginePage::Geolocation:
        return PagePermission::Location;
    case QWebEnginePage::Notifications:
        return PagePermission::Notifications;
    case QWebEnginePage::MediaAudioCapture:
        return PagePermission::Microphone;
    case QWebEnginePage::MediaVideoCapture:
        return PagePermission::Camera;
    case QWebEnginePage::MediaAudioVideoCapture:
        return PagePermission::MicrophoneAndCamera;
    case QWebEnginePage::DesktopVideoCapture:
        return PagePermission::ScreenCapture;
    case QWebEnginePage::DesktopAudioVideoCapture:
        return PagePermission::ScreenAndSoundCapture;
    case QWebEnginePage::MouseLock:
        return PagePermission::MouseLock;
    }
    return std::nullopt;
}

// The full DER bytes identify the certificate, so a renewed one for the same host gives different
// bytes. An empty result means that the error carried no chain.
QByteArray leafOf(const QWebEngineCertificateError& error) {
    const QList<QSslCertificate> chain = error.certificateChain();
    return chain.isEmpty() ? QByteArray() : chain.first().toDer();
}

} // namespace

QtPageQuestions::QtPageQuestions(QWebEnginePage* page, QWidget* owner,
                                 std::shared_ptr<Dialogs> dialogs)
    : QObject(page)
    , page_(page)
    , owner_(owner)
    , dialogs_(std::move(dialogs)) {
    connect(page, &QWebEnginePage::certificateError, this,
            [this](QWebEngineCertificateError error) {
                const QString host = error.url().host();
                const QByteArray leaf = leafOf(error);
                // An earlier yes counts only while the error may be overridden and there are
                // certificate bytes to compare; otherwise the user is told or asked again.
                if (error.isOverridable() && !leaf.isEmpty() && decisions().trusted(host, leaf)) {
                    error.acceptCertificate();
                    return;
                }
                // Answered once the signal has returned: the load waits for it.
                error.defer();
                // The handler works on a copy of the error, which shares its state with the
                // original, so a deferred load can still be answered through it. As the timer's
                // context is this object, nothing is asked once the page is gone.
                QTimer::singleShot(0, this, [this, error, host, leaf]() mutable {
                    const QString text =
                        certificateQuestion(host, problemOf(error), error.isOverridable());
                    // An error that cannot be overridden leaves nothing to choose: the user gets a
                    // plain warning and the load is rejected.
                    if (!error.isOverridable()) {
                        dialogs_->message(owner_, text, config::MessageTitle, DialogButtons::Ok,
                                          DialogIcon::Warning);
                        error.rejectCertificate();
                        return;
                    }
                    // The null argument means no check box: unlike a permission, a yes here is
                    // kept without the user asking for it. A no is not kept, so the next error
                    // asks again.
                    if (dialogs_->pageQuestion(owner_, text, config::MessageTitle,
                                               QStringLiteral("Продолжить"),
                                               QStringLiteral("Отмена"), nullptr)) {
                        decisions().trust(host, leaf);
                        error.acceptCertificate();
                    } else {
                        error.rejectCertificate();
                    }
                });
            });

    const auto signIn = [this](const QString& host, const QString& realm, bool proxy,
                               QAuthenticator* authenticator) {
        // This must finish before the handler returns, since the authenticator belongs to the
        // signal's sender and is read right after. The dialog starts with the user name it already
        // holds.
        SignInAnswer answer = dialogs_->signIn(owner_, signInText(host, realm, proxy),
                                               config::MessageTitle, authenticator->user());
        // Nothing given: the request goes on without credentials and the server's own page
        // shows.
        if (!answer.accepted) {
            *authenticator = QAuthenticator();
            // An empty authenticator is how Qt is told that the request was cancelled.
            return;
        }
        authenticator->setUser(answer.user);
        authenticator->setPassword(answer.password);
        answer.password.fill(u'\0');
    };
    connect(page, &QWebEnginePage::authenticationRequired, this,
            [signIn](const QUrl& url, QAuthenticator* authenticator) {
                signIn(url.host(), authenticator->realm(), false, authenticator);
            });
    connect(page, &QWebEnginePage::proxyAuthenticationRequired, this,
            [signIn](const QUrl&, QAuthenticator* authenticator, const QString& proxyHost) {
                // The signal's URL is that of the requested page, so the proxy's own host is shown
                // to tell the user who is asking for the password.
                signIn(proxyHost, authenticator->realm(), true, authenticator);
            });

    connect(page, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, QWebEnginePage::Feature feature) {
                const std::optional<PagePermission> permission = permissionOf(feature);
                // Scheme, host and port remain, so the same host on another port is a different
                // site. The same text is used for looking up, asking and keeping, and has to stay
                // identical in all three.
                const QString site = origin.toString(QUrl::RemovePath | QUrl::StripTrailingSlash);
                // Captured by value because it may run from the timer, after the signal's
                // arguments are gone. Qt gets back the origin it sent, not the shortened text.
                const auto answer = [this, origin, feature](bool allowed) {
                    page_->setFeaturePermission(origin, feature,
                                                allowed ? QWebEnginePage::PermissionGrantedByUser
                                                        : QWebEnginePage::PermissionDeniedByUser);
                };
                if (!permission) {
                    answer(false);
                    return;
                }
                // The test is whether an answer was kept, not what it was: a kept refusal enters
                // this branch too and denies without asking.
                if (const std::optional<bool> kept = decisions().remembered(site, *permission)) {
                    answer(*kept);
                    return;
                }
                QTimer::singleShot(0, this, [this, answer, site, permission = *permission] {
                    BoxCheck remember{RememberForSite};
                    const bool allowed = dialogs_->pageQuestion(
                        owner_, permissionQuestion(site, permission), config::MessageTitle,
                        QStringLiteral("Разрешить"), QStringLiteral("Запретить"), &remember);
                    // The box applies to either button, so a refusal can be kept as well as a
                    // grant. Without the tick, the answer serves this one request.
                    if (remember.checked)
                        decisions().remember(site, permission, allowed);
                    answer(allowed);
                });
            });
}

SessionDecisions& QtPageQuestions::decisions() const {
    QWebEngineProfile* profile = page_->profile();
    auto* kept = profile->findChild<ProfileDecisions*>(QString(), Qt::FindDirectChildrenOnly);
    // The new object is a child of the profile, which deletes it, so closing a page does not take
    // the kept answers along.
    if (kept == nullptr)
        kept = new ProfileDecisions(profile);
    return kept->decisions;
}

} // namespace velmora
