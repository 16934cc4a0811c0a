#pragma once

#include "app/Window.h"

#include <functional>

class QPushButton;

namespace velmora::pagetools {

// The add-ons panel, a sizable tool window docked at the main window's left: a column of
// fifteen buttons that start the page tools and open the program's other windows. Closing it
// gives the main window back the screen's left edge.
class AddToolbar final : public Window {
    Q_OBJECT
public:
    AddToolbar();

    // The About window belongs to the browser shell, above this folder: the shell says how to
    // show it. Until then "О программе" is disabled.
    void setShowAbout(std::function<void()> showAbout);

protected:
    void unload() override;

private:
    void UserControl114_Click();

    QPushButton* UserControl114 = nullptr;
    std::function<void()> showAbout_;
};

} // namespace velmora::pagetools
