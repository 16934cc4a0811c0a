#include "app/Services.h"

#include "app/Config.h"
#include "platform/CurlFtp.h"
#include "platform/LinuxIcmp.h"
#include "platform/QtWebView.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace velmora {

QString Services::appFile(const QString& name) const {
    return QDir(appFolder).filePath(name);
}

Services& services() {
    static Services instance;
    return instance;
}

QString locateAppFolder() {
    const QString own = QCoreApplication::applicationDirPath();
    if (QFileInfo(own).isWritable())
        return own;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(data);
    return data;
}

void installRealServices() {
    Services& s = services();
    s.dialogs = std::make_shared<QtDialogs>();
    s.webViews = [dialogs = s.dialogs](QWidget* parent) -> WebView* {
        return new QtWebView(parent, dialogs, persistentWebProfile(),
                             QtWebView::completeAddress(config::HomePageAddress));
    };
    s.settings = std::make_shared<SettingsStore>();
    s.appFolder = locateAppFolder();
    s.icmp = std::make_shared<LinuxIcmpService>();
    s.ftp = std::make_shared<CurlFtpService>();
}

} // namespace velmora
