/*
 * Turns a list of browser windows into the bytes of the session file and back. The windows are
 * streamed into a body, which stands between a fixed mark and its own SHA-256 digest. Reading
 * checks the mark, the length and the digest before it parses anything, and yields either the
 * whole list or an error text. Passwords are taken out by keptWindow, so windows must pass through
 * it before encodeSession.
 */
#include "shell/SessionFile.h"

#include "app/PasswordHiding.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QIODevice>
#include <algorithm>

namespace velmora {

namespace {

const QByteArray Mark = QByteArrayLiteral("VELMORA SESSION\n");
constexpr quint32 Version = 1;
constexpr quint32 MostWindows = 10000;
constexpr QCryptographicHash::Algorithm Digest = QCryptographicHash::Sha256;
const int DigestSize = QCryptographicHash::hashLength(Digest);

} // namespace

SessionWindow keptWindow(bool main, const QRect& geometry, bool maximized, const QString& address,
                         const QByteArray& history, const QStringList& historyAddresses) {
    // The history is one block of bytes, so a single address that hideSignInPasswords would alter
    // costs the window all of it.
    const bool secret = std::any_of(historyAddresses.cbegin(), historyAddresses.cend(),
                                    [](const QString& a) { return hideSignInPasswords(a) != a; });
    return {main, geometry, maximized, hideSignInPasswords(address),
            secret ? QByteArray() : history};
}

QByteArray encodeSession(const QList<SessionWindow>& windows) {
    QByteArray body;
    QDataStream stream(&body, QIODevice::WriteOnly);
    // Pinned, and the same in decodeSession, because the layout of the streamed Qt types follows
    // this setting.
    stream.setVersion(QDataStream::Qt_6_4);
    stream << Version << quint32(windows.size());
    for (const SessionWindow& window : windows)
        stream << window.main << window.geometry << window.maximized << window.address
               << window.history;
    return Mark + body + QCryptographicHash::hash(body, Digest);
}

SessionRead decodeSession(const QByteArray& bytes) {
    if (!bytes.startsWith(Mark))
        return {std::nullopt, QStringLiteral("это не файл сеанса Velmora")};
    if (bytes.size() < Mark.size() + DigestSize)
        return {std::nullopt, QStringLiteral("файл обрезан")};
    // With 16 bytes of mark and 32 of digest, a file of 148 bytes has a body of 100.
    const QByteArray body = bytes.mid(Mark.size(), bytes.size() - Mark.size() - DigestSize);
    if (QCryptographicHash::hash(body, Digest) != bytes.right(DigestSize))
        return {std::nullopt, QStringLiteral("файл обрезан или повреждён")};
    QDataStream stream(body);
    stream.setVersion(QDataStream::Qt_6_4);
    quint32 version = 0;
    quint32 count = 0;
    stream >> version >> count;
    if (stream.status() != QDataStream::Ok || version != Version)
        return {std::nullopt, QStringLiteral("файл записан другой версией программы")};
    if (count > MostWindows)
        return {std::nullopt, QStringLiteral("в файле слишком много окон")};
    QList<SessionWindow> windows;
    for (quint32 i = 0; i < count; ++i) {
        SessionWindow window;
        stream >> window.main >> window.geometry >> window.maximized >> window.address >>
            window.history;
        // Checked for each window, so that one read only in part never joins the list.
        if (stream.status() != QDataStream::Ok)
            return {std::nullopt, QStringLiteral("файл повреждён")};
        windows.append(window);
    }
    // Bytes left over mean that the count and the windows disagree.
    if (!stream.atEnd())
        return {std::nullopt, QStringLiteral("файл повреждён")};
    return {windows, {}};
}

} // namespace velmora
