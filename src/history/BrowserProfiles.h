#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace velmora::favorites {

// A profile of another browser on this machine, with its bookmark file.
struct BrowserProfile {
    QString browser; // "Firefox", "Chromium", "Google Chrome", "Falkon"
    QString name;    // the profile's folder
    QString path;    // its bookmark file
    QDateTime modified;

    // "Firefox: abcd.default-release (изменён 24.12.2026)"
    QString label() const;
};

// The profiles of Firefox (places.sqlite, also of its snap and Flatpak), Chromium, Google
// Chrome (Bookmarks) and Falkon (bookmarks.json) in a home folder, the newest bookmarks first.
QList<BrowserProfile> findBrowserProfiles(const QString& home);

} // namespace velmora::favorites
