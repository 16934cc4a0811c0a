#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace velmora {

// Chromium's list of the words the user added to the spelling dictionary, "Custom
// Dictionary.txt" in a profile's folder: one word a line, then a line with the checksum of
// the lines before it, by which Chromium knows the file is whole.
inline const QString CustomDictionaryFile = QStringLiteral("Custom Dictionary.txt");

// The words of the file's text; a file whose checksum does not match holds none.
QStringList customDictionaryWords(const QByteArray& text);
// The file's text for the words, sorted, each once.
QByteArray customDictionaryText(QStringList words);

// Adds the word to the file in the folder, written whole or not at all. A word Chromium would
// not take (empty, longer than 99 bytes, with a space) is refused. On failure returns false
// with the reason in *error.
bool addCustomDictionaryWord(const QString& folder, const QString& word, QString* error);

} // namespace velmora
