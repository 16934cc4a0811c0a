#pragma once

namespace velmora {

class WindowRegistry;

// Makes the network tools' windows reachable by name: "frmPing", "FrmFTP".
void registerNettoolsWindows(WindowRegistry& registry);

} // namespace velmora
