#pragma once

#include <QHash>
#include <QString>

namespace velmora {

// The per-user settings store: string values by section and key, kept in an INI file under
// the user's config folder and named after the executable. A write goes to a copy of the file
// that is read back and checked before it replaces the file, so a full disk or any other
// failure keeps the old file whole; the values that could not be written are kept in memory,
// read from there and written with the next write that succeeds.
class SettingsStore {
public:
    // The store of the running program: <config>/<name>/<name>.ini, where <name> is the
    // executable's file name without its extension.
    SettingsStore();
    // A store in a file of the caller's choice (tests).
    explicit SettingsStore(QString iniPath);

    QString GetSetting(const QString& section, const QString& key,
                       const QString& defaultValue) const;
    void SaveSetting(const QString& section, const QString& key, const QString& value);

    // A truth value as the program writes it ("True"); anything else but "true" / "1" reads
    // as false.
    bool GetBool(const QString& section, const QString& key, bool defaultValue) const;

    // The executable's file name without its extension.
    static QString applicationName();

private:
    bool write(QString* error) const;

    QString path_;
    // Values whose write failed, by their key in the file.
    QHash<QString, QString> unsaved_;
    // The failure has been told on stderr; told again only after a write has succeeded.
    bool failureTold_ = false;
};

} // namespace velmora
