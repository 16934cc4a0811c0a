#pragma once

#include <QString>

namespace velmora::pagetools {

// Where the settings store keeps the paths of the messenger programs: the settings window
// writes them, the launch panel reads them.
namespace launchpaths {

inline const QString Section = QStringLiteral("Pathes");
inline const QString Icq = QStringLiteral("ICQ");
inline const QString Odigo = QStringLiteral("Odigo");
inline const QString Miranda = QStringLiteral("Miranda");
inline const QString MAgent = QStringLiteral("mAgent");
// The value of a path that is not set.
inline const QString NotSet = QStringLiteral("no");

} // namespace launchpaths

} // namespace velmora::pagetools
