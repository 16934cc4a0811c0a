/*
 * Finds the web engine's shared library, loads it and has it make the engine. The search stops at
 * the first folder holding the file; loading, the entry function and the interface version are
 * then checked in turn, each check guarding what the next one touches. A failed step returns a
 * null engine with a message for the user.
 */
#include "platform/WebEngineModule.h"

#include "platform/WebEngineInterface.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace velmora {

QStringList webEngineModuleFolders(const QString& programFolder) {
    const QDir program(programFolder);
    // cleanPath resolves the "..": for /opt/app/bin the second folder is
    // /opt/app/lib/velmora/modules.
    return {QDir::cleanPath(program.path()),
            QDir::cleanPath(program.filePath(QStringLiteral("../lib/velmora/modules")))};
}

WebEngineLoad loadWebEngineModule(const QStringList& folders, const WebEngineSetup& setup) {
    QString path;
    for (const QString& folder : folders) {
        const QString candidate = QDir(folder).filePath(WebEngineModuleFile);
        if (QFileInfo(candidate).isFile()) {
            // The first file found is final: if it fails to load or has the wrong version, later
            // folders are not tried.
            path = candidate;
            break;
        }
    }
    if (path.isEmpty()) {
        QStringList places;
        for (const QString& folder : folders)
            places.append(QDir::toNativeSeparators(QDir(folder).filePath(WebEngineModuleFile)));
        return {nullptr, QStringLiteral("Не найден модуль веб-страниц %1 (искали: %2).")
                             .arg(WebEngineModuleFile, places.join(QStringLiteral(", ")))};
    }
    // Chromium cannot be unloaded: the library stays for the life of the process. Every
    // symbol is resolved now, so that a module of another build fails here, not in use.
    QLibrary library(path);
    library.setLoadHints(QLibrary::PreventUnloadHint | QLibrary::ResolveAllSymbolsHint);
    if (!library.load())
        return {nullptr, QStringLiteral("Не удалось загрузить модуль веб-страниц %1: %2")
                             .arg(QDir::toNativeSeparators(path), library.errorString())};
    const auto entryFunction =
        reinterpret_cast<WebEngineEntryFunction>(library.resolve(WebEngineEntryName));
    // A missing symbol resolves to null and leaves entry null, so it ends in the same refusal as
    // an entry without a version.
    const WebEngineEntry* entry = entryFunction ? entryFunction() : nullptr;
    const QString wanted = QString::fromLatin1(WebEngineInterfaceVersion);
    if (entry == nullptr || entry->interfaceVersion == nullptr)
        return {nullptr, QStringLiteral("Модуль веб-страниц %1 собран для другой версии программы: "
                                        "версии интерфейса в нём нет, программе нужна версия %2.")
                             .arg(QDir::toNativeSeparators(path), wanted)};
    // Compared as text: the module's own string, whatever its build, ends as C strings do.
    const QString found = QString::fromLatin1(entry->interfaceVersion);
    // The order matters: create is read only once the versions match, since another build may lay
    // out what follows interfaceVersion differently.
    if (found != wanted || entry->create == nullptr)
        return {nullptr, QStringLiteral("Модуль веб-страниц %1 собран для другой версии программы: "
                                        "версия его интерфейса %2, программе нужна версия %3.")
                             .arg(QDir::toNativeSeparators(path), found, wanted)};
    // The caller owns the engine from here; an empty error goes with it.
    return {std::unique_ptr<WebEngine>(entry->create(setup)), {}};
}

} // namespace velmora
