#pragma once

#include "app/Settings.h"
#include "platform/Dialogs.h"
#include "platform/FtpSession.h"
#include "platform/IcmpEcho.h"
#include "platform/WebView.h"

#include <QDate>
#include <QString>
#include <functional>
#include <memory>

namespace velmora {

// The outside services in use: the real ones in the program, fakes in tests.
struct Services {
    std::shared_ptr<Dialogs> dialogs;
    WebViewFactory webViews;
    std::shared_ptr<SettingsStore> settings;
    // The folder of the program's data files (journal, favorites, error log, fdb.txt).
    QString appFolder;
    std::function<QDate()> today = [] { return QDate::currentDate(); };
    // The resolver and the ICMP echo service (ping and route trace).
    std::shared_ptr<IcmpService> icmp;
    // FTP sessions (the FTP client).
    std::shared_ptr<FtpService> ftp;

    // A path in the application folder.
    QString appFile(const QString& name) const;
};

// The services of the running program.
Services& services();

// Installs the real services: Qt dialogs, the Qt WebEngine view, the user's settings store
// and the application folder.
void installRealServices();

// The folder of the executable when it is writable (a portable copy), otherwise the per-user
// data folder, created when missing.
QString locateAppFolder();

} // namespace velmora
