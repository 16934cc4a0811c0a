#include "shell/ShellWindows.h"

#include "app/WindowRegistry.h"

namespace velmora {

void registerShellWindows(WindowRegistry&) {}

} // namespace velmora
