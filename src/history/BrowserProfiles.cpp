/*
 * Looks for the bookmark files of other browsers below a home folder. findBrowserProfiles() walks
 * the Places table, takes each subfolder of a place as a profile and keeps it if the expected file
 * lies directly in it and can be read. label() makes a line for the user from such an entry.
 */
#include "history/BrowserProfiles.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace velmora::favorites {

namespace {

struct Place {
    const char* browser;
    const char* folder; // holds one folder per profile
    const char* file;
};

const Place Places[] = {
    {"Firefox", ".mozilla/firefox", "places.sqlite"},
    {"Firefox", "snap/firefox/common/.mozilla/firefox", "places.sqlite"},
    {"Firefox", ".var/app/org.mozilla.firefox/.mozilla/firefox", "places.sqlite"},
    {"Chromium", ".config/chromium", "Bookmarks"},
    {"Chromium", "snap/chromium/common/chromium", "Bookmarks"},
    {"Google Chrome", ".config/google-chrome", "Bookmarks"},
    {"Falkon", ".config/falkon/profiles", "bookmarks.json"},
};

} // namespace

QString BrowserProfile::label() const {
    // The three texts go in with one arg() call, so a "%1" within a folder name is not replaced
    // again.
    return QStringLiteral("%1: %2 (изменён %3)")
        .arg(browser, name, modified.toLocalTime().toString(QStringLiteral("dd.MM.yyyy")));
}

QList<BrowserProfile> findBrowserProfiles(const QString& home) {
    QList<BrowserProfile> found;
    for (const Place& place : Places) {
        const QDir folder(QDir(home).filePath(QString::fromLatin1(place.folder)));
        // A folder that does not exist gives an empty list, so an absent browser adds nothing.
        const QStringList profiles = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& profile : profiles) {
            const QFileInfo file(
                QDir(folder.filePath(profile)).filePath(QString::fromLatin1(place.file)));
            if (file.isFile() && file.isReadable())
                found.append({QString::fromLatin1(place.browser), profile, file.absoluteFilePath(),
                              file.lastModified()});
        }
    }
    // Stable, so files of the same time stay in table order.
    std::stable_sort(
        found.begin(), found.end(),
        [](const BrowserProfile& a, const BrowserProfile& b) { return a.modified > b.modified; });
    return found;
}

} // namespace velmora::favorites
