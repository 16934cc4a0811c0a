#pragma once

namespace velmora {

class WindowRegistry;

// Makes the network tools' windows reachable by name: "frmPing", "frmemail", "frmWhoIs",
// "FrmFTP".
void registerNettoolsWindows(WindowRegistry& registry);

} // namespace velmora
