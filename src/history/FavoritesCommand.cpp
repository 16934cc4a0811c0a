/*
 * Runs a bookmark import or export without a window and turns its outcome into an exit status and
 * texts for the two output streams. The favorites list is loaded first, then either written out or
 * extended with what the import adds and saved. The stoppable variant does this on a worker
 * thread, while the calling thread collects ending signals and passes them on through an atomic
 * flag.
 */
#include "history/FavoritesCommand.h"

#include "history/FavoritesFile.h"
#include "history/FavoritesImport.h"

#include <QFile>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <pthread.h>
#include <thread>

namespace velmora::favorites {

namespace {

CommandResult failure(const QString& error) {
    return {1, {}, error + u'\n'};
}

} // namespace

QString checkImportFile(const QString& path) {
    // The format and its start are checked; the running program reads the rest.
    QFile file;
    return openBookmarkFile(path, file);
}

CommandResult runCommand(const BookmarkFileRequest& request, const QString& appFolder,
                         const std::atomic_bool* stop) {
    const QString favoritesPath = filePath(appFolder);
    const LoadResult loaded = load(favoritesPath);
    // A missing file counts as an empty list. Any other load error ends here, because a later save
    // would replace the unreadable file with the imported entries alone.
    if (!loaded.error.isEmpty() && !loaded.missing)
        return failure(loaded.error + QStringLiteral("\nИзбранное не изменено."));
    if (request.kind == BookmarkFileRequest::Kind::Export) {
        QString error;
        if (!exportFile(request.path, loaded.entries, &error))
            return failure(error);
        return {0, exportSummary(loaded.entries.size(), request.path) + u'\n', {}};
    }
    const ImportResult imported =
        importFile(request.path, loaded.entries,
                   request.kind == BookmarkFileRequest::Kind::ImportWithFolders, stop);
    if (!imported.error.isEmpty())
        return failure(imported.error);
    if (imported.stopped)
        return failure(importSummary(imported));
    // With nothing new to add, the favorites file is not rewritten.
    if (!imported.added.isEmpty()) {
        QString error;
        if (!save(favoritesPath, loaded.entries + imported.added, &error))
            return failure(error);
    }
    return {0, importSummary(imported) + u'\n', {}};
}

int runCommandStoppable(const BookmarkFileRequest& request, const QString& appFolder) {
    // Taken by sigtimedwait below, not by the default action: blocked before the worker
    // starts, which inherits the mask.
    sigset_t ending;
    sigemptyset(&ending);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&ending, signal);
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &ending, &before);
    std::atomic_bool stop = false;
    std::atomic_bool done = false;
    CommandResult result;
    std::thread worker([&] {
        result = runCommand(request, appFolder, &stop);
        done = true;
    });
    int caught = 0;
    while (!done) {
        const timespec tick{0, 50'000'000};
        // Each wait lasts at most 50 ms, so the end of the worker is noticed soon. Only the first
        // signal is kept; later ones are taken and dropped.
        if (const int signal = sigtimedwait(&ending, nullptr, &tick); signal > 0 && caught == 0) {
            caught = signal;
            stop = true;
        }
    }
    worker.join();
    // The mask must be restored before raise below: a signal still blocked would only stay
    // pending.
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (caught != 0) {
        std::fprintf(stderr, "%s\n", "Импорт прерван: ничего не добавлено.");
        std::signal(caught, SIG_DFL);
        std::raise(caught);
        // Reached only if raise returns, as when the caller already had the signal blocked; SIGINT
        // (2) then gives 130.
        return 128 + caught;
    }
    std::fputs(result.output.toUtf8().constData(), stdout);
    std::fputs(result.error.toUtf8().constData(), stderr);
    return result.exitStatus;
}

} // namespace velmora::favorites
