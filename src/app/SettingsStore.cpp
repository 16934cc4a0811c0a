#include "app/SettingsStore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <cstdio>

namespace velmora {

namespace {

// QSettings' INI format keeps its top-level keys in a section called "General" and reads a
// section of that name in any letter case, "[general]" as well, as the top level; a group of
// that name is written as "[%General]". So the section "general" lives at the top level.
bool isGeneral(const QString& section) {
    return section.compare(QStringLiteral("general"), Qt::CaseInsensitive) == 0;
}

QString keyOf(const QString& section, const QString& key) {
    return isGeneral(section) ? key : section + u'/' + key;
}

} // namespace

QString SettingsStore::applicationName() {
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return name.isEmpty() ? QStringLiteral("velmora") : name;
}

SettingsStore::SettingsStore()
    : path_(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' +
            applicationName() + u'/' + applicationName() + QStringLiteral(".ini")) {}

SettingsStore::SettingsStore(QString iniPath)
    : path_(std::move(iniPath)) {}

QString SettingsStore::GetSetting(const QString& section, const QString& key,
                                  const QString& defaultValue) const {
    const QSettings store(path_, QSettings::IniFormat);
    const QVariant value = store.value(keyOf(section, key));
    if (value.isValid())
        return value.toString();
    // A "[%General]" section, as QSettings writes a group called "General".
    if (isGeneral(section))
        return store.value(QStringLiteral("General/") + key, defaultValue).toString();
    return defaultValue;
}

void SettingsStore::SaveSetting(const QString& section, const QString& key, const QString& value) {
    QSettings store(path_, QSettings::IniFormat);
    store.setValue(keyOf(section, key), value);
    store.sync();
    if (store.status() != QSettings::NoError)
        std::fprintf(stderr, "velmora: cannot write the settings file %s\n", qUtf8Printable(path_));
}

bool SettingsStore::GetBool(const QString& section, const QString& key, bool defaultValue) const {
    const QString text = GetSetting(section, key, QString());
    if (text.isEmpty())
        return defaultValue;
    return text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0 ||
           text == QStringLiteral("1");
}

} // namespace velmora
