#pragma once

namespace velmora {

class WindowRegistry;

// Makes the add-ons panel, the settings dialog, the launch panel and the page tools reachable
// by name.
void registerPagetoolsWindows(WindowRegistry& windows);

} // namespace velmora
