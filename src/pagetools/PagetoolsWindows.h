#pragma once

namespace velmora {

class WindowRegistry;

// Makes the add-ons panel, the settings dialog and the launch panel reachable by name.
void registerPagetoolsWindows(WindowRegistry& windows);

} // namespace velmora
