#pragma once

#include <functional>

namespace velmora {
class Window;
}

// For the start-up benchmark: with VELMORA_STARTUP_PROBE=chooser the program prints the
// wall-clock time at which the profile chooser's first frame has been drawn, its children
// included, and ends; with VELMORA_STARTUP_PROBE=page it then waits as a user reading the
// chooser would (VELMORA_STARTUP_PROBE_READING_MS), prints the time of the click, opens a
// profile (openProfile) and prints the time at which the main window's first page has loaded.
// With VELMORA_STARTUP_PROBE_STAY set the program goes on after its last mark, for a bench
// that watches the screen. Without the variable nothing happens.
namespace velmora::program {

void installStartupProbe(velmora::Window* chooser, std::function<void()> openProfile);

} // namespace velmora::program
