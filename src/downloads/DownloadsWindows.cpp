#include "downloads/DownloadsWindows.h"

#include "app/Services.h"
#include "app/WindowRegistry.h"
#include "downloads/frmDownloads.h"

namespace velmora {

void registerDownloadsWindows(WindowRegistry& windows) {
    windows.registerWindow<frmDownloads>();
    DownloadService* service = services().downloads.get();
    if (service == nullptr)
        return;
    QObject::connect(service, &DownloadService::offered, service, [&windows](DownloadOffer* offer) {
        windows.get<frmDownloads>()->answerOffer(offer);
    });
}

} // namespace velmora
