/*
 * Turns the number Chromium gives for a stopped download into a DownloadFailure, and that value
 * into a Russian phrase for the user. The phrase is picked from the reduced value, not from the
 * raw number, so regrouping a reason in the first switch changes its wording too. Both functions
 * work from their argument alone and keep no state.
 */
#include "webengine/DownloadFailure.h"

#include <QWebEngineDownloadRequest>

namespace velmora {

// The parameter is a plain int so that numbers without a Qt enumerator can stand as cases beside
// the named ones.
DownloadFailure downloadFailureOf(int interruptReason) {
    using R = QWebEngineDownloadRequest;
    switch (interruptReason) {
    case R::NoReason:
        return DownloadFailure::None;
    case R::FileNoSpace:
        return DownloadFailure::NoSpace;
    case R::FileAccessDenied:
        return DownloadFailure::AccessDenied;
    case R::FileNameTooLong:
        return DownloadFailure::NameTooLong;
    case R::FileTooLarge:
        return DownloadFailure::TooLarge;
    case R::FileVirusInfected:
    case R::FileBlocked:
    case R::FileSecurityCheckFailed:
        return DownloadFailure::Blocked;
    case R::FileFailed:
    case R::FileTransientError:
    case R::FileTooShort:
    case R::FileHashMismatch:
        return DownloadFailure::FileFailed;
    case R::NetworkFailed:
    case R::NetworkDisconnected:
    case R::NetworkServerDown:
    // For example, 38 becomes ServerGone here and then "ошибка сети" in downloadFailureReason.
    case 38: // the connection closed before the announced length
        return DownloadFailure::ServerGone;
    case R::NetworkTimeout:
    case R::NetworkInvalidRequest:
        return DownloadFailure::Network;
    case R::ServerFailed:
    case R::ServerBadContent:
    case R::ServerUnauthorized:
    case R::ServerCertProblem:
    case R::ServerForbidden:
    case R::ServerUnreachable:
    case 31: // the server cannot resume at the offset
        return DownloadFailure::Server;
    case R::UserCanceled:
        return DownloadFailure::Cancelled;
    case 41: // the browser ended
    case 50: // it crashed
        return DownloadFailure::Shutdown;
    // A number with no case above, such as one a newer Chromium adds, ends here and gets the
    // general wording.
    default:
        return DownloadFailure::Other;
    }
}

QString downloadFailureReason(int interruptReason) {
    switch (downloadFailureOf(interruptReason)) {
    case DownloadFailure::AccessDenied:
        return QStringLiteral("нет доступа к файлу или папке");
    case DownloadFailure::NoSpace:
        return QStringLiteral("на диске нет места");
    case DownloadFailure::NameTooLong:
        return QStringLiteral("слишком длинное имя файла");
    case DownloadFailure::TooLarge:
        return QStringLiteral("файл слишком велик");
    case DownloadFailure::Blocked:
        return QStringLiteral("файл заблокирован");
    case DownloadFailure::FileFailed:
        return QStringLiteral("файл не записан");
    case DownloadFailure::ServerGone:
    case DownloadFailure::Network:
        return QStringLiteral("ошибка сети");
    case DownloadFailure::Server:
        return QStringLiteral("сервер не отдал страницу");
    case DownloadFailure::Cancelled:
        return QStringLiteral("сохранение отменено");
    // These values have no wording of their own and leave the switch for the general text below.
    // They are listed instead of covered by a default, so a compiler that checks enum switches can
    // point out a newly added value.
    case DownloadFailure::None:
    case DownloadFailure::Shutdown:
    case DownloadFailure::NotStarted:
    case DownloadFailure::Other:
        break;
    }
    return QStringLiteral("сохранение прервано");
}

} // namespace velmora
