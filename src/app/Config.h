#pragma once

#include <QString>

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

} // namespace velmora::config
