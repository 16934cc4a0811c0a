#include "downloads/DownloadsWindows.h"

#include "app/Services.h"
#include "app/WindowRegistry.h"
#include "downloads/frmDownloads.h"

namespace velmora {

void registerDownloadsWindows(WindowRegistry& windows) {
    windows.registerWindow<frmDownloads>();
    // The downloads window answers every file a page offers, once the web engine runs; a
    // private window's go where the user says, one question each.
    const auto answerOffers = [&windows] {
        DownloadService* service = services().downloads.get();
        QObject::connect(
            service, &DownloadService::offered, service,
            [&windows](DownloadOffer* offer) { windows.get<frmDownloads>()->answerOffer(offer); });
        if (DownloadService* privately = services().privateDownloads.get())
            QObject::connect(privately, &DownloadService::offered, privately,
                             [&windows](DownloadOffer* offer) {
                                 offer->chooseLocation = true;
                                 windows.get<frmDownloads>()->answerOffer(offer);
                             });
    };
    if (services().downloads)
        answerOffers();
    else
        services().webEngineStarted.push_back(answerOffers);
}

} // namespace velmora
