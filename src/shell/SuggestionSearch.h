#pragma once

#include "history/JournalLines.h"
#include "shell/AddressListFile.h"
#include "shell/SuggestionRules.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

// Finds the suggestions for a typed text among the favorites, fdb.txt and the journal, newest
// journal lines first. It lives on a thread of its own: it reads each file again only when the
// file has changed (only the new end of a journal that has grown), and gives up a search as
// soon as a newer one is asked for. The journal stays in its file: only its index is held,
// and only while the user is in the box; each search reads the file in pieces, newest first.
class SuggestionSearch final : public QObject {
    Q_OBJECT
public:
    // `latest` is the number of the newest search asked for.
    SuggestionSearch(QString folder, std::shared_ptr<const std::atomic<quint64>> latest);

    void search(quint64 number, const QString& typed);
    // Reads what has changed (and the heads of the journal's lines), so that the first key
    // finds the files read.
    void prepare();
    // Lets go of the journal's bytes while nobody types.
    void release();

Q_SIGNALS:
    void found(quint64 number, const QString& typed, const QStringList& addresses);

private:
    struct FileState {
        QString path;
        QDateTime modified;
        qint64 size = -1;
        quint64 file = 0; // the file's number in its file system: a replaced file has another
    };
    static bool changed(FileState& state, const QString& path);
    void refresh();
    void refreshJournal();
    static LineHeads headsOf(QByteArrayView piece);
    // False when a newer search was asked for meanwhile.
    bool searchJournal(quint64 number, const SuggestionQuery& query, SuggestionList& list);

    QString folder_;
    std::shared_ptr<const std::atomic<quint64>> latest_;
    FileState journalState_;
    FileState favoritesState_;
    // The journal's lines as counted so far; nothing while the box is not in use.
    std::optional<JournalLines> journal_;
    // The heads of the lines of each piece of the journal read so far (none for a piece not
    // read yet), so that a search for prefix matches reads only the pieces that may hold one.
    std::vector<std::optional<LineHeads>> heads_;
    // The lines of a piece that hold the typed text, kept from piece to piece.
    std::vector<QByteArrayView> candidates_;
    QByteArray piece_;
    QStringList favorites_;
    AddressListFile addressList_;
    LineDecoder decoder_;
};

} // namespace velmora
