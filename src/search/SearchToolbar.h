#pragma once

#include "app/Window.h"

namespace velmora::search {

// The search panel: a narrow tool window with one button per engine, each opening that
// engine's dialog. Closing it gives the main window back the screen's left edge.
class SearchToolbar final : public Window {
    Q_OBJECT
public:
    SearchToolbar();

protected:
    void unload() override;
};

} // namespace velmora::search
