#pragma once

#include "app/Window.h"

namespace velmora::pagetools {

class TextSizeMenu;

// The add-ons panel, a sizable tool window docked at the main window's left. Closing it
// gives the main window back the screen's left edge.
class AddToolbar final : public Window {
    Q_OBJECT
public:
    AddToolbar();

    // The text-size pop-up; its check mark lives as long as the panel.
    TextSizeMenu* textSizeMenu() const { return mnuSizer; }

protected:
    void unload() override;

private:
    TextSizeMenu* mnuSizer = nullptr;
};

} // namespace velmora::pagetools
