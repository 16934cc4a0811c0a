#pragma once

#include "app/Window.h"

namespace velmora::pagetools {

// The launch panel, a fixed tool window docked at the main window's left. Closing it gives
// the main window back the screen's left edge.
class StartToolbar final : public Window {
    Q_OBJECT
public:
    StartToolbar();

protected:
    void unload() override;
};

} // namespace velmora::pagetools
