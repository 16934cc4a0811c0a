#pragma once

#include <QString>
#include <QStringList>

// Every fixed configuration value of the program: addresses and hosts of outside services,
// default texts. User preferences live in the settings store, not here.
namespace velmora::config {

// Where a start address is missing: a search portal's host name.
inline const QString DefaultStartAddress = QStringLiteral("www.yandex.ru");

// The title of a message box that has none of its own.
inline const QString ApplicationTitle = QStringLiteral("Project1");

// Captions of the browser windows.
inline const QString MainWindowCaption = QStringLiteral("Velmora");
inline const QString SecondaryWindowCaption = QStringLiteral("Velmora окно №2");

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

} // namespace velmora::config
