/*
 * Ties a fixed table of languages to their stored switches, so a row added to the table is picked
 * up with no other change here.
 */
#include "app/Spelling.h"

#include "app/SettingsStore.h"

#include <QDir>

namespace velmora::spelling {

const QList<Language>& languages() {
    static const QList<Language> all = {
        {QStringLiteral("ru-RU"), QStringLiteral("ru"), QStringLiteral("Проверять русский")},
        {QStringLiteral("en-US"), QStringLiteral("en"), QStringLiteral("Проверять английский")},
    };
    return all;
}

QStringList chosenLanguages(const SettingsStore& store) {
    QStringList chosen;
    for (const Language& language : languages())
        if (store.GetBool(Section, language.key, true))
            chosen.append(language.code);
    return chosen;
}

// The key is a Language::key such as ru, not the code ru-RU: chosenLanguages would never read a
// switch saved under a code.
void setChosen(SettingsStore& store, const QString& key, bool on) {
    store.SaveSetting(Section, key, on ? QStringLiteral("True") : QStringLiteral("False"));
}

// Only joins the path; the folder is neither created nor checked.
QString dictionariesFolder(const QString& dataFolder) {
    return QDir(dataFolder).filePath(QStringLiteral("qtwebengine_dictionaries"));
}

} // namespace velmora::spelling
