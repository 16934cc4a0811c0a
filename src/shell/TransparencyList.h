#pragma once

#include "pagetools/WindowOpacity.h"

#include <QList>

namespace velmora {

// The windows of the transparency action, in the order it gives them their opacity. They come
// from every folder, so the shell, which sees them all, names them; each is reached by its type
// (the main window as the main window, whatever class stands in for it).
QList<pagetools::TransparencyTarget> programTransparencyTargets();

} // namespace velmora
