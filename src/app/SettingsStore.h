#pragma once

#include <QHash>
#include <QString>
#include <memory>

class QTemporaryDir;
class QTimer;

namespace velmora {

// The per-user settings store: string values by section and key, kept in an INI file under
// the user's config folder and named after the executable. A write goes to a copy of the file
// that is read back and checked before it replaces the file, so a full disk or any other
// failure keeps the old file whole; the values that could not be written are kept in memory,
// read from there and written with the next write that succeeds.
//
// The changes of one turn of the event loop are written together, once the turn ends (without
// an event loop, at once), and whatever is still to be written goes with flush() or the end of
// the store. The copy lives in a scratch folder of the store's own (ScratchFolder.h): one that
// a killed program leaves is removed at the next start.
class SettingsStore {
public:
    // The store of the running program: <config>/<name>/<name>.ini, where <name> is the
    // executable's file name without its extension.
    SettingsStore();
    // A store in a file of the caller's choice (tests).
    explicit SettingsStore(QString iniPath);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // Writes what is still to be written, now. False when the write failed (told on stderr,
    // the values kept for the next write).
    bool flush();

    QString GetSetting(const QString& section, const QString& key,
                       const QString& defaultValue) const;
    void SaveSetting(const QString& section, const QString& key, const QString& value);

    // A truth value as the program writes it ("True"); anything else but "true" / "1" reads
    // as false.
    bool GetBool(const QString& section, const QString& key, bool defaultValue) const;

    // The executable's file name without its extension.
    static QString applicationName();

private:
    bool write(QString* error);

    QString path_;
    // The working copy's folder, made with the first write.
    std::unique_ptr<QTemporaryDir> scratch_;
    // Ends the turn's changes with one write.
    std::unique_ptr<QTimer> writeSoon_;
    // Values whose write failed, by their key in the file.
    QHash<QString, QString> unsaved_;
    // The failure has been told on stderr; told again only after a write has succeeded.
    bool failureTold_ = false;
};

} // namespace velmora
