/*
 * Hashes the program's version and every list's name and text into a key, then uses that key to
 * decide whether a stored engine can be reused. A missing, oversized, unreadable or refused cache
 * leads to a build from the texts, whose result is saved under the same key for the next call.
 * Cache trouble never ends the call early: it becomes a note in the result.
 */
#include "contentfilter/FilterCache.h"

#include "app/TextFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

namespace velmora::contentfilter {

namespace {

// A cache larger than this is not ours: it is never read into memory.
constexpr qint64 MaxCacheBytes = 512LL * 1024 * 1024;

// The length prefix keeps field borders in the hash: "ab" then "c" feeds 2:ab1:c, while "a" then
// "bc" feeds 1:a2:bc.
void addField(QCryptographicHash& hash, QByteArrayView field) {
    const QByteArray size = QByteArray::number(field.size());
    hash.addData(size);
    hash.addData(":");
    hash.addData(field);
}

} // namespace

std::string engineCacheKey(const std::vector<ListText>& lists, const QString& version) {
    // BLAKE2b: a fifth of SHA-256's time on the 4 MB of EasyList and EasyPrivacy, read at every
    // start.
    QCryptographicHash hash(QCryptographicHash::Blake2b_256);
    addField(hash, version.toUtf8());
    // Lists are hashed in the order given, so reordering them changes the key just as editing a
    // text does.
    for (const ListText& list : lists) {
        addField(hash, list.name);
        addField(hash, list.text);
    }
    return "velmora-contentfilter " + version.toStdString() + " " +
           hash.result().toHex().toStdString();
}

EngineLoad loadOrBuildEngine(const std::vector<ListText>& lists, const QString& version,
                             const QString& cachePath) {
    QElapsedTimer clock;
    // Started before the key is computed, so the reported time includes hashing, and after a build
    // also saving and writing.
    clock.start();
    EngineLoad result;
    const std::string key = engineCacheKey(lists, version);
    QFile cache(cachePath);
    if (cache.exists()) {
        if (cache.size() > MaxCacheBytes) {
            result.notes.append(QStringLiteral("кэш фильтров %1 слишком велик и собран заново")
                                    .arg(QDir::toNativeSeparators(cachePath)));
        } else if (!cache.open(QIODevice::ReadOnly)) {
            result.notes.append(QStringLiteral("кэш фильтров %1 не читается: %2")
                                    .arg(QDir::toNativeSeparators(cachePath), cache.errorString()));
        } else {
            const QByteArray bytes = cache.readAll();
            cache.close();
            std::string error;
            result.engine = FilterEngine::load(
                std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), key,
                &error);
            if (result.engine) {
                result.fromCache = true;
                result.milliseconds = clock.elapsed();
                return result;
            }
            result.notes.append(
                QStringLiteral("кэш фильтров %1 не подошёл (%2) и собран заново")
                    .arg(QDir::toNativeSeparators(cachePath), QString::fromStdString(error)));
        }
    }
    // Reached with no cache file too, in which case no note has been added.
    result.engine = FilterEngine::build(lists);
    const std::string bytes = result.engine->save(key);
    QDir().mkpath(QFileInfo(cachePath).absolutePath());
    QString reason;
    // fromRawData does not copy, so bytes must stay alive and unchanged until this call returns. A
    // failed write only adds a note; the built engine is still returned.
    if (!textfile::writeAtomically(
            cachePath, QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())),
            &reason))
        result.notes.append(QStringLiteral("кэш фильтров не записан: %1").arg(reason));
    result.milliseconds = clock.elapsed();
    return result;
}

} // namespace velmora::contentfilter
