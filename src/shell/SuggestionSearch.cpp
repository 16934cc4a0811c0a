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

void SuggestionSearch::refreshJournal() {
    const QString path = textfile::findIgnoringCase(folder_, QStringLiteral("RaVod.vtl"));
    if (!changed(journalState_, path))
        return;
    if (journalState_.size < 0) {
        journal_.reset();
        return;
    }
    // A journal only grows, but for its clearing (which replaces the file) or another program
    // cutting it: a grown one is counted on from its old end, any other one afresh.
    if (journal_ && journal_->isFileAt(path)) {
        // The last piece read may have been one of fewer lines than it now holds.
        const qsizetype whole = journal_->size() / JournalLines::PieceLines;
        if (journal_->extend()) {
            heads_.resize(size_t(std::min<qsizetype>(qsizetype(heads_.size()), whole)));
            return;
        }
    }
    journal_.reset();
    heads_.clear();
    QString error;
    journal_ = JournalLines::read(path, &error);
    if (!journal_) {
        std::fprintf(stderr, "velmora: cannot read the journal for suggestions: %s\n",
                     qUtf8Printable(error));
        journalState_ = {};
    }
}

void SuggestionSearch::refresh() {
    refreshJournal();
    const QString favorites = favorites::filePath(folder_);
    if (changed(favoritesState_, favorites)) {
        favorites_.clear();
        if (favoritesState_.size >= 0)
            for (const QString& entry : favorites::load(favorites).entries)
                favorites_.append(favorites::addressOf(entry));
    }
    addressList_.refresh();
}

LineHeads SuggestionSearch::headsOf(QByteArrayView piece) {
    LineHeads heads;
    forEachLineOf(piece, [&heads](QByteArrayView line) {
        heads.add(line);
        return true;
    });
    heads.finish();
    return heads;
}

void SuggestionSearch::prepare() {
    refresh();
    // The heads of every piece, while the user has yet to type: the first key finds them.
    if (!journal_)
        return;
    heads_.resize(size_t(journal_->pieces()));
    for (qsizetype p = 0; p < journal_->pieces(); ++p)
        if (!heads_[size_t(p)] && journal_->readPiece(p, piece_))
            heads_[size_t(p)] = headsOf(QByteArrayView(piece_));
}

void SuggestionSearch::release() {
    journal_.reset();
    heads_ = {};
    candidates_ = {};
    piece_ = {};
    journalState_ = {};
}

bool SuggestionSearch::searchJournal(quint64 number, const SuggestionQuery& query,
                                     SuggestionList& list) {
    if (!journal_)
        return true;
    const QByteArrayView required = query.requiredBytes();
    heads_.resize(size_t(journal_->pieces()));
    for (qsizetype p = journal_->pieces() - 1; p >= 0; --p) {
        // A newer search makes this one pointless.
        if (latest_->load() != number)
            return false;
        std::optional<LineHeads>& heads = heads_[size_t(p)];
        if (heads && list.wantsOnlyPrefix() && !query.mayStartAnyOf(*heads))
            continue;
        // A piece that the file no longer holds whole (cut meanwhile) gives what it still
        // holds; the next search counts the file afresh.
        const bool whole = journal_->readPiece(p, piece_);
        const QByteArrayView piece(piece_);
        if (!heads && whole) {
            heads = headsOf(piece);
            if (list.wantsOnlyPrefix() && !query.mayStartAnyOf(*heads))
                continue;
        }
        // Only the lines that hold the bytes every match holds are looked at, oldest first.
        candidates_.clear();
        if (required.isEmpty())
            forEachLineOf(piece, [this](QByteArrayView line) {
                candidates_.push_back(line);
                return true;
            });
        else
            for (qsizetype at = findLowered(piece, required); at >= 0;) {
                const qsizetype begin = piece.first(at).lastIndexOf('\n') + 1;
                qsizetype end = piece.indexOf('\n', at);
                const qsizetype next = end < 0 ? piece.size() : end + 1;
                if (end < 0)
                    end = piece.size();
                if (end > begin && piece[end - 1] == '\r')
                    --end;
                const QByteArrayView line = piece.sliced(begin, end - begin);
                // Bytes before the line's key ("www.") make no match.
                const qsizetype from = begin + query.requiredFrom(line);
                if (at < from) {
                    // The next hit after the key's start: in this line, or the next one's.
                    at = findLowered(piece, required, from);
                    if (at < 0 || at >= next)
                        continue;
                }
                candidates_.push_back(line);
                at = findLowered(piece, required, next);
            }
        for (auto line = candidates_.rbegin(); line != candidates_.rend(); ++line) {
            const SuggestionMatch match = query.match(*line, decoder_, list.wantsOnlyPrefix());
            if (list.wants(match))
                list.offer(decoder_.decode(*line), match);
            if (list.isFull())
                return true;
        }
    }
    return true;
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
        if (!searchJournal(number, query, list))
            return;
    }
    Q_EMIT found(number, typed, list.addresses());
}

} // namespace velmora
