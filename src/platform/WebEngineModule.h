#pragma once

#include "platform/WebEngine.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace velmora {

// The file of the web engine module.
inline const QString WebEngineModuleFile = QStringLiteral("libvelmora_webengine.so");

// The folders the module is looked for in, in this order: the program's own folder (a build
// or a portable copy), then lib/velmora/modules beside an installed program's bin folder.
QStringList webEngineModuleFolders(const QString& programFolder);

struct WebEngineLoad {
    std::unique_ptr<WebEngine> engine;
    // When the module could not be loaded: what the user is told, the file named.
    QString error;
};

// Loads the module from the first folder that holds it and makes its engine.
WebEngineLoad loadWebEngineModule(const QStringList& folders, const WebEngineSetup& setup);

} // namespace velmora
