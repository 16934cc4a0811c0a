#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace velmora {

class SettingsStore;

// The languages pages are checked in: each one's dictionary (<code>.bdic, converted from
// Debian's Hunspell dictionary at build time) and its switch in the settings store, on unless
// the user turned it off in the settings window.
namespace spelling {

struct Language {
    QString code;    // the dictionary's name: ru-RU.bdic
    QString key;     // its switch in the settings store's section
    QString caption; // in the settings window
};

inline const QString Section = QStringLiteral("Spelling");

const QList<Language>& languages();

// The codes of the languages switched on, in the order of languages().
QStringList chosenLanguages(const SettingsStore& store);
void setChosen(SettingsStore& store, const QString& key, bool on);

// The folder of the dictionaries: qtwebengine_dictionaries in the program's data folder.
QString dictionariesFolder(const QString& dataFolder);

} // namespace spelling
} // namespace velmora
