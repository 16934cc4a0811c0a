/*
 * Turns the dictionary file's text into words and back, and adds a word by reading the file,
 * appending and rewriting it whole. Reading and adding share the same split at the last checksum
 * line and the same word filter. They differ in strictness: reading yields no words on a wrong
 * checksum, while adding keeps what it can parse.
 */
#include "platform/CustomDictionary.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <algorithm>

namespace velmora {

namespace {

const QByteArray ChecksumPrefix = QByteArrayLiteral("checksum_v1 = ");

bool acceptable(const QString& word) {
    const QByteArray bytes = word.toUtf8();
    // The limit counts UTF-8 bytes, not letters: 49 Cyrillic letters take 98 bytes and pass, 50
    // take 100 and are refused.
    return !bytes.isEmpty() && bytes.size() < 100 &&
           std::none_of(word.cbegin(), word.cend(), [](QChar c) { return c.isSpace(); });
}

// The lines before the checksum's, whether the checksum matches or not.
QByteArray wordLines(const QByteArray& text) {
    const qsizetype at = text.lastIndexOf(ChecksumPrefix);
    return at >= 0 ? text.left(at) : text;
}

QStringList acceptableWords(const QByteArray& lines) {
    QStringList list;
    for (const QByteArray& line : lines.split('\n')) {
        const QString word = QString::fromUtf8(line.trimmed());
        if (acceptable(word))
            list.append(word);
    }
    return list;
}

} // namespace

QStringList customDictionaryWords(const QByteArray& text) {
    const QByteArray words = wordLines(text);
    // Text without a checksum line is not verified; its acceptable words are returned as they are.
    if (const qsizetype at = text.lastIndexOf(ChecksumPrefix); at >= 0) {
        const QByteArray sum = text.mid(at + ChecksumPrefix.size()).trimmed();
        if (QCryptographicHash::hash(words, QCryptographicHash::Md5).toHex() != sum)
            return {};
    }
    return acceptableWords(words);
}

QByteArray customDictionaryText(QStringList words) {
    words.sort();
    words.removeDuplicates();
    QByteArray text;
    for (const QString& word : std::as_const(words))
        text += word.toUtf8() + '\n';
    // The hash covers the line end after the last word too, matching what wordLines cuts off
    // before the prefix.
    return text + ChecksumPrefix + QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
}

bool addCustomDictionaryWord(const QString& folder, const QString& word, QString* error) {
    if (!acceptable(word)) {
        *error = QStringLiteral("такое слово словарь не принимает");
        return false;
    }
    const QString path = QDir(folder).filePath(CustomDictionaryFile);
    QStringList words;
    if (QFile existing(path); existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly)) {
            *error = existing.errorString();
            return false;
        }
        // The user's words are kept even where the checksum no longer matches them (a file
        // edited by hand, or cut short): the file written now has the right one again.
        words = acceptableWords(wordLines(existing.readAll()));
    }
    // A word already in the list is harmless: customDictionaryText removes the duplicate.
    words.append(word);
    if (!QDir().mkpath(folder)) {
        *error =
            QStringLiteral("не удалось создать папку %1").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    // Until commit succeeds the old file stays in place, so a failed write loses no words.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(customDictionaryText(words)) < 0 ||
        !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace velmora
