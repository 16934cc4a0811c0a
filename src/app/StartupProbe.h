#pragma once

// For the start-up benchmark: with VELMORA_STARTUP_PROBE=chooser the program prints the
// wall-clock time at which the profile chooser is first painted and ends; with
// VELMORA_STARTUP_PROBE=page it then opens profile 1 and prints the time at which the main
// window's first page has loaded. Without the variable nothing happens.
namespace velmora::program {

void installStartupProbe();

} // namespace velmora::program
