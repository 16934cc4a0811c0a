#pragma once

#include "app/Window.h"

namespace velmora::pagetools {

// The add-ons panel, a sizable tool window docked at the main window's left. Closing it
// gives the main window back the screen's left edge.
class AddToolbar final : public Window {
    Q_OBJECT
public:
    AddToolbar();

protected:
    void unload() override;
};

} // namespace velmora::pagetools
