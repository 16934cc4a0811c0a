#pragma once

#include "app/Window.h"
#include "pagetools/WindowOpacity.h"

#include <functional>

class QPushButton;

namespace velmora::pagetools {

class TextSizeMenu;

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
    // The windows of "Сделать окно прозрачным" come from every folder: the shell gives them.
    // Until then the button is disabled.
    void setTransparencyTargets(std::function<QList<TransparencyTarget>()> targets);
    // "Сделать окно прозрачным" over the windows the shell gave.
    void makeWindowsTransparent();
    // The text-size pop-up; its check mark lives as long as the panel.
    TextSizeMenu* textSizeMenu() const { return mnuSizer; }

protected:
    void unload() override;

private:
    void UserControl114_Click();

    QPushButton* UserControl114 = nullptr;
    std::function<void()> showAbout_;
    QPushButton* UserControl18 = nullptr;
    std::function<QList<TransparencyTarget>()> transparencyTargets_;
    TextSizeMenu* mnuSizer = nullptr;
};

} // namespace velmora::pagetools
