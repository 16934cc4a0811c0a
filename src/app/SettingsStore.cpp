#include "app/SettingsStore.h"

#include "app/ScratchFolder.h"
#include "app/TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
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

SettingsStore::~SettingsStore() {
    flush();
}

QString SettingsStore::GetSetting(const QString& section, const QString& key,
                                  const QString& defaultValue) const {
    if (const auto unsaved = unsaved_.constFind(keyOf(section, key)); unsaved != unsaved_.cend())
        return *unsaved;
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
    unsaved_.insert(keyOf(section, key), value);
    if (QCoreApplication::instance() == nullptr ||
        QThread::currentThread() != QCoreApplication::instance()->thread()) {
        flush();
        return;
    }
    if (!writeSoon_) {
        writeSoon_ = std::make_unique<QTimer>();
        writeSoon_->setSingleShot(true);
        writeSoon_->setInterval(0);
        QObject::connect(writeSoon_.get(), &QTimer::timeout, [this] { flush(); });
    }
    writeSoon_->start();
}

bool SettingsStore::flush() {
    if (writeSoon_)
        writeSoon_->stop();
    if (unsaved_.isEmpty())
        return true;
    QString error;
    if (write(&error)) {
        unsaved_.clear();
        failureTold_ = false;
        return true;
    }
    if (!failureTold_)
        std::fprintf(stderr,
                     "velmora: cannot write the settings file %s; the file is left as it was "
                     "and the new settings are kept until the program ends\n",
                     qUtf8Printable(error));
    failureTold_ = true;
    return false;
}

bool SettingsStore::write(QString* error) {
    const auto fail = [&](const QString& reason) {
        *error = path_ + QStringLiteral(": ") + reason;
        return false;
    };
    // QSettings writes its file in place of the old one even when the write fails (Qt 6.4
    // renames an empty file over it on a full disk), so it writes a copy in a folder of its
    // own, which is read back and checked before it goes over the file in one rename.
    if (!scratch_ || !scratch_->isValid())
        scratch_ =
            std::make_unique<QTemporaryDir>(scratchFolderTemplate(QStringLiteral("settings")));
    if (!scratch_->isValid())
        return fail(QStringLiteral("no temporary folder: ") + scratch_->errorString());
    const QString copy = scratch_->filePath(QStringLiteral("settings.ini"));
    QByteArray old;
    if (QFile file(path_); file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            return fail(file.errorString());
        old = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return fail(file.errorString());
    }
    // The copy is a working file, checked below: it needs no rename of its own.
    if (QFile file(copy); !file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                          file.write(old) != old.size() || !file.flush())
        return fail(QStringLiteral("no copy could be written: ") + file.errorString());

    QHash<QString, QVariant> expected;
    {
        QSettings store(copy, QSettings::IniFormat);
        const QStringList keys = store.allKeys();
        for (const QString& key : keys)
            expected.insert(key, store.value(key));
        for (auto value = unsaved_.cbegin(); value != unsaved_.cend(); ++value) {
            store.setValue(value.key(), *value);
            expected.insert(value.key(), *value);
        }
        store.sync();
        if (store.status() != QSettings::NoError)
            return fail(QStringLiteral("the new settings could not be written"));
    }
    {
        const QSettings check(copy, QSettings::IniFormat);
        const QStringList keys = check.allKeys();
        bool whole = keys.size() == expected.size();
        for (const QString& key : keys)
            whole = whole && expected.value(key) == check.value(key);
        if (check.status() != QSettings::NoError || !whole)
            return fail(QStringLiteral("the new settings did not read back as written"));
    }
    QFile written(copy);
    if (!written.open(QIODevice::ReadOnly))
        return fail(written.errorString());
    const QByteArray text = written.readAll();
    if (written.error() != QFileDevice::NoError)
        return fail(written.errorString());
    written.close();
    QFile::remove(copy);
    if (!QDir().mkpath(QFileInfo(path_).absolutePath()))
        return fail(QStringLiteral("its folder cannot be made"));
    return textfile::writeAtomically(path_, text, error);
}

bool SettingsStore::GetBool(const QString& section, const QString& key, bool defaultValue) const {
    const QString text = GetSetting(section, key, QString());
    if (text.isEmpty())
        return defaultValue;
    return text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0 ||
           text == QStringLiteral("1");
}

} // namespace velmora
