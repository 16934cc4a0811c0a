/*
 * Fills in the content filter service's folders, version and settings access, publishes the
 * service and its state in the shared services, and starts it.
 */
#include "contentfilter/ProgramContentFilter.h"

#include "app/Services.h"
#include "contentfilter/ContentFilterService.h"

#include <QCoreApplication>
#include <QStandardPaths>

namespace velmora::contentfilter {

void startContentFilter() {
    Services& s = services();
    const QString section = QStringLiteral("ContentFilter");
    std::shared_ptr<SettingsStore> settings = s.settings;
    ContentFilterService::Setup setup;
    setup.dataFolder = s.appFile(QStringLiteral("contentfilter"));
    setup.cacheFolder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    setup.version = QCoreApplication::applicationVersion();
    // Both callbacks hold their own shared pointer to the settings store, so it stays alive as
    // long as they do; s.settings must be set before this function runs.
    setup.readSetting = [settings, section](const QString& key, const QString& defaultValue) {
        return settings->GetSetting(section, key, defaultValue);
    };
    setup.writeSetting = [settings, section](const QString& key, const QString& value) {
        settings->SaveSetting(section, key, value);
    };
    s.contentFilter = std::make_shared<ContentFilterService>(std::move(setup));
    s.contentFilterState = s.contentFilter->state();
    // The service's fetches end with the event loop; the state lives on for Chromium.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                     [] { services().contentFilter.reset(); });
    // Started last, so that the service and its state are already published and the quit handler
    // is connected when its work begins.
    s.contentFilter->start();
}

} // namespace velmora::contentfilter
