/*
 * Carries out a bookmark import or export and hands back the exit status and texts instead of
 * printing them. runCommand() loads the favorites first, because an export writes them out and an
 * import is merged against them. checkImportFile() reads no further than the first bookmark.
 */
#include "history/FavoritesCommand.h"

#include "history/FavoritesFile.h"
#include "history/FavoritesImport.h"

namespace velmora::favorites {

namespace {

CommandResult failure(const QString& error) {
    return {1, {}, error + u'\n'};
}

} // namespace

QString checkImportFile(const QString& path) {
    // The format and its start are checked; the running program reads the rest.
    return readFile(path, [](const bookmarks::Bookmark&) { return false; }).read.error;
}

CommandResult runCommand(const BookmarkFileRequest& request, const QString& appFolder) {
    const QString favoritesPath = filePath(appFolder);
    const LoadResult loaded = load(favoritesPath);
    // A missing favorites file counts as an empty list, so a first import can create it.
    if (!loaded.error.isEmpty() && !loaded.missing)
        return failure(loaded.error + QStringLiteral("\nИзбранное не изменено."));
    if (request.kind == BookmarkFileRequest::Kind::Export) {
        QString error;
        if (!exportFile(request.path, loaded.entries, &error))
            return failure(error);
        return {0, exportSummary(loaded.entries.size(), request.path) + u'\n', {}};
    }
    const ImportResult imported = importFile(
        request.path, loaded.entries, request.kind == BookmarkFileRequest::Kind::ImportWithFolders);
    if (!imported.error.isEmpty())
        return failure(imported.error);
    // With nothing new to add, the favorites file is not written at all.
    if (!imported.added.isEmpty()) {
        QString error;
        if (!save(favoritesPath, loaded.entries + imported.added, &error))
            return failure(error);
    }
    return {0, importSummary(imported) + u'\n', {}};
}

} // namespace velmora::favorites
