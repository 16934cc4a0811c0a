#pragma once

#include <QString>

namespace velmora {

// The per-user settings store: string values by section and key, kept in an INI file under
// the user's config folder and named after the executable.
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
    QString path_;
};

} // namespace velmora
