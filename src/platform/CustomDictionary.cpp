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
    return !bytes.isEmpty() && bytes.size() < 100 &&
           std::none_of(word.cbegin(), word.cend(), [](QChar c) { return c.isSpace(); });
}

} // namespace

QStringList customDictionaryWords(const QByteArray& text) {
    QByteArray words = text;
    const qsizetype at = text.lastIndexOf(ChecksumPrefix);
    if (at >= 0) {
        words = text.left(at);
        const QByteArray sum = text.mid(at + ChecksumPrefix.size()).trimmed();
        if (QCryptographicHash::hash(words, QCryptographicHash::Md5).toHex() != sum)
            return {};
    }
    QStringList list;
    for (const QByteArray& line : words.split('\n')) {
        const QString word = QString::fromUtf8(line.trimmed());
        if (acceptable(word))
            list.append(word);
    }
    return list;
}

QByteArray customDictionaryText(QStringList words) {
    words.sort();
    words.removeDuplicates();
    QByteArray text;
    for (const QString& word : std::as_const(words))
        text += word.toUtf8() + '\n';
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
        words = customDictionaryWords(existing.readAll());
    }
    words.append(word);
    if (!QDir().mkpath(folder)) {
        *error =
            QStringLiteral("не удалось создать папку %1").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(customDictionaryText(words)) < 0 ||
        !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace velmora
