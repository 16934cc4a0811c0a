/*
 * Answers a typed text from the favorites, the address list and the journal, offered in that order
 * to a SuggestionList whose result leaves through found(). Before each search refresh() compares
 * the recorded state of the favorites and the journal with the disk and reads again what differs.
 * The journal is held as chunks in file order, so walking chunks and lines backwards meets the
 * newest line first. A search whose number is no longer the latest ends without emitting found().
 */
#include "shell/SuggestionSearch.h"

#include "app/TextFile.h"
#include "history/FavoritesFile.h"
#include "history/FavoritesText.h"
#include "shell/SuggestionRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <sys/stat.h>

namespace velmora {

SuggestionSearch::SuggestionSearch(QString folder,
                                   std::shared_ptr<const std::atomic<quint64>> latest)
    : folder_(std::move(folder))
    , latest_(std::move(latest))
    , addressList_(QDir(folder_).filePath(QStringLiteral("fdb.txt"))) {}

// A missing file is recorded with size -1, which refresh() takes as "nothing to read". The new
// state is stored before the contents are read, so a reader that fails has to reset it.
bool SuggestionSearch::changed(FileState& state, const QString& path) {
    const QFileInfo info(path);
    const qint64 size = info.exists() ? info.size() : -1;
    const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
    struct stat status {};
    const quint64 file =
        ::stat(QFile::encodeName(path).constData(), &status) == 0 ? quint64(status.st_ino) : 0;
    if (path == state.path && size == state.size && modified == state.modified &&
        file == state.file)
        return false;
    state = {path, modified, size, file};
    return true;
}

// Offset 0 replaces all chunks; a larger one appends a chunk. On failure both the chunks and the
// recorded state go, so the next refresh() tries the whole file again.
void SuggestionSearch::readJournal(const QString& path, qint64 from) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || (from > 0 && !file.seek(from))) {
        std::fprintf(stderr, "velmora: cannot read the journal %s for suggestions: %s\n",
                     qUtf8Printable(path), qUtf8Printable(file.errorString()));
        journal_.clear();
        journalState_ = {};
        return;
    }
    if (from == 0)
        journal_.clear();
    journal_.emplace_back(file.readAll());
}

void SuggestionSearch::refresh() {
    // Copied before changed() overwrites it: the old path, size and file number decide whether
    // reading can resume.
    const FileState before = journalState_;
    const QString journal = textfile::findIgnoringCase(folder_, QStringLiteral("RaVod.vtl"));
    if (changed(journalState_, journal)) {
        if (journalState_.size < 0)
            journal_.clear();
        else {
            // A journal only grows, but for its clearing; a grown one is read from its old end
            // when that end closed a line.
            const bool grown = journal == before.path && journalState_.file == before.file &&
                               before.size > 0 && journalState_.size > before.size &&
                               !journal_.empty() && journal_.back().endsWithLineEnd();
            // With 1000 bytes recorded and 1200 on disk, only the part from offset 1000 is added.
            // A smaller file, another file number or a last line left open leads to a full read
            // from 0.
            readJournal(journal, grown ? before.size : 0);
        }
    }
    const QString favorites = favorites::filePath(folder_);
    if (changed(favoritesState_, favorites)) {
        favorites_.clear();
        if (favoritesState_.size >= 0)
            for (const QString& entry : favorites::load(favorites).entries)
                favorites_.append(favorites::addressOf(entry));
    }
    addressList_.refresh();
}

void SuggestionSearch::prepare() {
    refresh();
}

void SuggestionSearch::release() {
    journal_.clear();
    journal_.shrink_to_fit();
    // Has to go with the chunks: had the old state stayed, changed() would report no change and
    // searches would run over an empty journal.
    journalState_ = {};
}

void SuggestionSearch::search(quint64 number, const QString& typed) {
    if (latest_->load() != number)
        return;
    refresh();
    const SuggestionQuery query(typed);
    SuggestionList list;
    if (!query.isEmpty()) {
        for (const QString& address : favorites_)
            list.offer(address, query.match(QStringView(address)));
        for (const QString& address : addressList_.entries())
            list.offer(address, query.match(QStringView(address)));
        // Counts across all chunks, so the latest number is loaded once in 4096 lines and not at
        // each one.
        qsizetype checked = 0;
        for (auto read = journal_.rbegin(); read != journal_.rend() && !list.isFull(); ++read)
            for (qsizetype i = read->size() - 1; i >= 0 && !list.isFull(); --i) {
                // A newer search makes this one pointless.
                if ((++checked & 0xfff) == 0 && latest_->load() != number)
                    return;
                const QByteArrayView line = read->line(i);
                // The match is graded first, and the line is decoded for offer() only if that
                // grade can still be taken. Once the list holds twelve matches, only prefix ones
                // are of use, since they push substring ones out.
                const SuggestionMatch match = query.match(line, decoder_, list.wantsOnlyPrefix());
                if (list.wants(match))
                    list.offer(decoder_.decode(line), match);
            }
    }
    Q_EMIT found(number, typed, list.addresses());
}

} // namespace velmora
