#include "app/SettingsStore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <cstdio>

namespace velmora {

namespace {

QString keyOf(const QString& section, const QString& key) {
    return section + u'/' + key;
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
    return store.value(keyOf(section, key), defaultValue).toString();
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
