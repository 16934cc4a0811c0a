/*
 * Holds the wording and the small rules behind the web view's questions, with no dialog or engine
 * call of its own. The reason and wish functions give sentence endings, which the question
 * functions put into full sentences. SessionDecisions keeps the answers in memory under text keys,
 * so a caller can look up an earlier answer before asking again. Reading and writing must build a
 * key the same way, or a stored answer is not found.
 */
#include "platform/PageQuestions.h"

#include <array>
#include <cmath>

namespace velmora {

namespace {

constexpr std::array<double, 17> ZoomSteps{0.25, 0.33, 0.5,  0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                           1.25, 1.5,  1.75, 2.0,  2.5,  3.0, 4.0, 5.0};

} // namespace

// Works from any factor, not just a listed one: from 1.05, in gives 1.1 and out gives 1.0. At or
// past an end of the table it returns that end.
double nextZoomStep(double current, int direction) {
    if (direction == 0)
        return 1.0;
    if (direction > 0) {
        // The tolerance absorbs rounding: a 1.1 kept as a float reads back as about 1.10000002,
        // and stepping out would otherwise find 1.1 again instead of 1.0.
        for (double step : ZoomSteps)
            if (step > current + 1e-6)
                return step;
        return ZoomSteps.back();
    }
    for (auto step = ZoomSteps.rbegin(); step != ZoomSteps.rend(); ++step)
        if (*step < current - 1e-6)
            return *step;
    return ZoomSteps.front();
}

} // namespace velmora

namespace velmora {

// The wording starts in lower case and has no full stop, because certificateQuestion puts it after
// a colon and adds the stop.
QString certificateReason(CertificateProblem problem) {
    switch (problem) {
    case CertificateProblem::WrongHost:
        return QStringLiteral("он выдан для другого сайта");
    case CertificateProblem::Expired:
        return QStringLiteral("истёк срок его действия");
    case CertificateProblem::NotYetValid:
        return QStringLiteral("срок его действия ещё не начался");
    case CertificateProblem::UnknownIssuer:
        return QStringLiteral("он выдан неизвестным центром сертификации (или подписан самим "
                              "сайтом)");
    case CertificateProblem::Revoked:
        return QStringLiteral("он отозван выдавшим его центром");
    case CertificateProblem::RevocationUnknown:
        return QStringLiteral("не удалось проверить, не отозван ли он");
    case CertificateProblem::WeakSignature:
        return QStringLiteral("он подписан ненадёжным алгоритмом или слабым ключом");
    case CertificateProblem::Invalid:
        return QStringLiteral("он повреждён или составлен с ошибками");
    // Leaves the switch for the general wording below. With no default label, compilers can warn
    // when a new enumerator is not handled here.
    case CertificateProblem::Other:
        break;
    }
    return QStringLiteral("он не прошёл проверку");
}

QString certificateQuestion(const QString& host, CertificateProblem problem, bool overridable) {
    const QString what = QStringLiteral("Сертификату сайта %1 нельзя доверять: %2.")
                             .arg(host, certificateReason(problem));
    if (!overridable)
        return what + QStringLiteral("\n\nЭтот сайт требует проверенного сертификата, поэтому "
                                     "открыть его нельзя.");
    return what + QStringLiteral("\n\nКто-то может выдавать себя за этот сайт. Продолжайте, "
                                 "только если уверены, что сайт настоящий; до выхода из "
                                 "программы Velmora будет доверять этому сертификату.");
}

QString permissionWish(PagePermission permission) {
    switch (permission) {
    case PagePermission::Location:
        return QStringLiteral("узнать, где вы находитесь");
    case PagePermission::Notifications:
        return QStringLiteral("показывать уведомления");
    case PagePermission::Microphone:
        return QStringLiteral("пользоваться микрофоном");
    case PagePermission::Camera:
        return QStringLiteral("пользоваться камерой");
    case PagePermission::MicrophoneAndCamera:
        return QStringLiteral("пользоваться микрофоном и камерой");
    case PagePermission::ScreenCapture:
        return QStringLiteral("видеть ваш экран");
    case PagePermission::ScreenAndSoundCapture:
        return QStringLiteral("видеть ваш экран и слышать звук компьютера");
    case PagePermission::MouseLock:
        return QStringLiteral("захватить указатель мыши");
    }
    // Reached only by a value outside the enumeration; the question would then lack its ending.
    return {};
}

QString permissionQuestion(const QString& site, PagePermission permission) {
    return QStringLiteral("Сайт %1 хочет %2.").arg(site, permissionWish(permission));
}

QString signInText(const QString& host, const QString& realm, bool proxy) {
    QString text = proxy ? QStringLiteral("Прокси-сервер %1 просит войти.").arg(host)
                         : QStringLiteral("Сайт %1 просит войти.").arg(host);
    // The realm is formatted in its own string, so a "%1" in the host or the realm is not filled
    // in by the other. An empty realm adds no line.
    if (!realm.isEmpty())
        text += QStringLiteral("\nОбласть: «%1»").arg(realm);
    return text;
}

// The key is the site, a newline and the permission's number, so Camera is stored under 3. A later
// answer replaces the earlier one. MicrophoneAndCamera has its own number, so an answer to it
// settles neither device alone. The site is compared exactly as given, letter case included.
void SessionDecisions::remember(const QString& site, PagePermission permission, bool allowed) {
    permissions_.insert(site + u'\n' + QString::number(int(permission)), allowed);
}

// An empty optional means that no answer was remembered, which differs from a remembered refusal
// (false).
std::optional<bool> SessionDecisions::remembered(const QString& site,
                                                 PagePermission permission) const {
    const auto found = permissions_.constFind(site + u'\n' + QString::number(int(permission)));
    if (found == permissions_.constEnd())
        return std::nullopt;
    return *found;
}

// The host is lowered, so "Example.ORG" and "example.org" share one entry. Base64 turns the raw
// bytes into text without newlines, which keeps the separator unambiguous. The whole certificate
// is part of the key, so a renewed one is not covered by the old entry.
void SessionDecisions::trust(const QString& host, const QByteArray& certificate) {
    certificates_.insert(host.toLower() + u'\n' + QString::fromLatin1(certificate.toBase64()));
}

bool SessionDecisions::trusted(const QString& host, const QByteArray& certificate) const {
    return certificates_.contains(host.toLower() + u'\n' +
                                  QString::fromLatin1(certificate.toBase64()));
}

} // namespace velmora
