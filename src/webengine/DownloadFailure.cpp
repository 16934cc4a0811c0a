/*
 * Turns a download's interrupt number into a short Russian phrase, with related reasons sharing
 * one text.
 */
#include "webengine/DownloadFailure.h"

#include <QWebEngineDownloadRequest>

namespace velmora {

// Takes a plain int, so a number that has no enumerator in Qt's list can be passed and compared as
// it is. Reasons are grouped by what the user can be told: a timeout and a lost connection both
// read as a network error.
QString downloadFailureReason(int interruptReason) {
    using R = QWebEngineDownloadRequest;
    switch (interruptReason) {
    case R::FileAccessDenied:
        return QStringLiteral("нет доступа к файлу или папке");
    case R::FileNoSpace:
        return QStringLiteral("на диске нет места");
    case R::FileNameTooLong:
        return QStringLiteral("слишком длинное имя файла");
    case R::FileTooLarge:
        return QStringLiteral("файл слишком велик");
    case R::FileVirusInfected:
    case R::FileBlocked:
    case R::FileSecurityCheckFailed:
        return QStringLiteral("файл заблокирован");
    case R::FileFailed:
    case R::FileTransientError:
    case R::FileTooShort:
    case R::FileHashMismatch:
        return QStringLiteral("файл не записан");
    case R::NetworkFailed:
    case R::NetworkTimeout:
    case R::NetworkDisconnected:
    case R::NetworkServerDown:
    case R::NetworkInvalidRequest:
        return QStringLiteral("ошибка сети");
    case R::ServerFailed:
    case R::ServerBadContent:
    case R::ServerUnauthorized:
    case R::ServerCertProblem:
    case R::ServerForbidden:
    case R::ServerUnreachable:
        return QStringLiteral("сервер не отдал страницу");
    case R::UserCanceled:
        return QStringLiteral("сохранение отменено");
    // Numbers outside Qt's list end here, and so does NoReason.
    default:
        return QStringLiteral("сохранение прервано");
    }
}

} // namespace velmora
