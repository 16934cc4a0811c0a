#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>

namespace velmora {

// The browser windows as they stand, kept on disk while the program runs so that a start after
// a crash can bring them back.
struct SessionWindow {
    bool main = false;
    // The window's place and size when not maximised, in pixels.
    QRect geometry;
    bool maximized = false;
    // The page shown, passwords hidden.
    QString address;
    // The web view's history in the engine's stream form; empty when it held an address with
    // a password, which the session does not keep.
    QByteArray history;
};

inline const QString SessionFileName = QStringLiteral("Session.vss");

// The window as the session keeps it: its history only when no address in it carries a
// password (hideSignInPasswords would change it), its address with passwords hidden.
SessionWindow keptWindow(bool main, const QRect& geometry, bool maximized, const QString& address,
                         const QByteArray& history, const QStringList& historyAddresses);

// The file's bytes: a mark of its own, the windows, and a digest of them by which a cut or
// altered file is known.
QByteArray encodeSession(const QList<SessionWindow>& windows);

struct SessionRead {
    std::optional<QList<SessionWindow>> windows;
    // Why the file was refused, in words for the user.
    QString error;
};
SessionRead decodeSession(const QByteArray& bytes);

} // namespace velmora
