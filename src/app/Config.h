#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <array>

// Every fixed configuration value of the program: addresses and hosts of outside services,
// default texts. User preferences live in the settings store, not here.
namespace velmora::config {

// Where a start address is missing: a search portal's host name.
inline const QString DefaultStartAddress = QStringLiteral("www.yandex.ru");

// The title of a message box that has none of its own.
inline const QString ApplicationTitle = QStringLiteral("Project1");

// The title of the program's own message boxes.
inline const QString MessageTitle = QStringLiteral("Velmora");

// Captions of the browser windows.
inline const QString MainWindowCaption = QStringLiteral("Velmora");
inline const QString SecondaryWindowCaption = QStringLiteral("Velmora окно №2");
inline const QString PrivateWindowCaption = QStringLiteral("Velmora — приватное окно");
// The address box of a private window.
inline const QColor PrivateAddressColour = QColor(74, 38, 112);

// The web view's home page ("Домой").
inline const QString HomePageAddress = DefaultStartAddress;

// Ping window: the host its address box starts with, a public web portal.
inline const QString PingDefaultHost = QStringLiteral("www.rambler.ru");

} // namespace velmora::config

// Search engines: the hosts of their results pages, reached over plain HTTP.
namespace velmora::config {

inline const QString GoogleSearchHost = QStringLiteral("www.google.ru");
inline const QString AportSearchHost = QStringLiteral("sm.aport.ru");
inline const QString MailSearchHost = QStringLiteral("go.mail.ru");
inline const QString RamblerHost = QStringLiteral("www.rambler.ru");
inline const QString RedTramSearchHost = QStringLiteral("www.redtram.ru");
inline const QString YandexHost = QStringLiteral("www.yandex.ru");
inline const QString AltaVistaHost = QStringLiteral("www.altavista.com");
// Follows the language code and a dot.
inline const QString WikipediaDomain = QStringLiteral("wikipedia.org");

// The Mail portal's name in "Поиск в ..." and the rest of AltaVista's domain name after
// "Поиск в AltaVista".
inline const QString MailPortalName = QStringLiteral("Mail.ru");
inline const QString AltaVistaDomainRest = QStringLiteral(".com");

} // namespace velmora::config

// Webmail sign-in: the hosts of the three services' sign-in endpoints (reached over HTTPS)
// and the mail domains of the sign-in dialog, in list order.
namespace velmora::config {

// The Mail portal's webmail sign-in host.
inline const QString MailPortalSignInHost = QStringLiteral("auth.mail.ru");
// Rambler's webmail sign-in host.
inline const QString RamblerSignInHost = QStringLiteral("mail.rambler.ru");
// The webmail host of domain 8, at which the Aport domains are signed in too.
inline const QString PochtaSignInHost = QStringLiteral("www.pochta.ru");

inline const std::array<QString, 13> WebmailDomains = {
    QStringLiteral("mail.ru"),       // the Mail portal's own domain, the box's first text
    QStringLiteral("inbox.ru"),      // further domains of the Mail portal
    QStringLiteral("list.ru"),       //
    QStringLiteral("bk.ru"),         //
    QStringLiteral("rambler.ru"),    // Rambler
    QStringLiteral("yandex.ru"),     // Yandex
    QStringLiteral("aport.ru"),      // Aport
    QStringLiteral("pochta.ru"),     // the domain of PochtaSignInHost
    QStringLiteral("gmail.com"),     // further webmail domains
    QStringLiteral("hotmail.com"),   //
    QStringLiteral("fromru.com"),    // further domains of PochtaSignInHost
    QStringLiteral("krovatka.su"),   //
    QStringLiteral("mail.aport.ru"), // Aport's second domain
};

} // namespace velmora::config

// The About window: the program's web site, the author's page on a social network and the
// address to which problems are reported.
namespace velmora::config {

inline const QString AboutWebSiteAddress = QStringLiteral("https://velmora.example.org/");
inline const QString AboutSocialPageAddress = QStringLiteral("https://vk.com/velmora.browser");
inline const QString AboutSocialNetworkName = QStringLiteral("ВКонтакте");
inline const QString AboutMailAddress = QStringLiteral("velmora@example.org");

} // namespace velmora::config

// WHOIS window: the servers of its list, in order (the first is the default), and the query
// its box starts with.
namespace velmora::config {

inline const QStringList WhoisServers = {
    QStringLiteral("whois.internic.net"), // InterNIC
    QStringLiteral("nic.ddn.mil"),        // Defense Data Network NIC
    QStringLiteral("whois.arin.net"),     // ARIN
    QStringLiteral("whois.ripe.net"),     // RIPE NCC
    QStringLiteral("whois.apnic.net"),    // APNIC
    QStringLiteral("whois.nic.mil"),      // US military NIC
    QStringLiteral("whois.nic.gov"),      // US government NIC
    QStringLiteral("whois.nic.fr"),       // AFNIC, the French NIC
};
inline const QString WhoisDefaultQuery = QStringLiteral("example.com");
// The WHOIS protocol's port.
inline constexpr quint16 WhoisPort = 43;
// Servers that answer in KOI8-R: the .su and .ru registry and the old .ru servers. Their answers
// that are not valid UTF-8 are read as KOI8-R, those of every other server as Windows-1251.
inline const QStringList WhoisKoi8rServers = {
    QStringLiteral("whois.tcinet.ru"),
    QStringLiteral("whois.ripn.net"),
    QStringLiteral("whois.ripn.ru"),
    QStringLiteral("whois.nic.ru"),
};

} // namespace velmora::config

// Downloads.
namespace velmora::config {

// The settings of the downloads, and whether each download asks where to save (off unless the
// user turns it on).
inline const QString DownloadsSection = QStringLiteral("Downloads");
inline const QString AskWhereToSaveKey = QStringLiteral("AskWhereToSave");
// The list of downloads in the application folder.
inline const QString DownloadListFileName = QStringLiteral("downloads.lst");

} // namespace velmora::config
