#pragma once

#include "app/Window.h"

namespace velmora::pagetools {

// The launch panel, a fixed tool window docked at the main window's left: four buttons that
// start messenger programs from the paths read when the panel was loaded. Closing it gives
// the main window back the screen's left edge.
class StartToolbar final : public Window {
    Q_OBJECT
public:
    StartToolbar();

    void load() override;
    // Reads the four paths of the settings store into the panel ("no" when none is set).
    void setscheck();

    // The launch procedures of the four buttons, also run by the browser window's "Запуск"
    // menu: each starts its program unless its path is "no".
    void command20_Click(); // Odigo
    void Command17_Click(); // ICQ
    void command18_Click(); // M-agent
    void command19_Click(); // Miranda

protected:
    void unload() override;

private:
    void launch(const QString& path);

    QString odigo_;
    QString icq_;
    QString mAgent_;
    QString miranda_;
};

} // namespace velmora::pagetools
