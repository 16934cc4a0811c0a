#pragma once

#include <QWidget>

namespace velmora {

// A top-level window of the program, reached by name through the registry. Its constructor
// builds the controls; load() is its load step, run once the registry holds the window;
// closing it by the user runs unload() and destroys it.
class Window : public QWidget {
    Q_OBJECT
public:
    explicit Window(QWidget* parent = nullptr);

    virtual void load() {}
    // Writes whatever the window keeps in files; runs at the program's end for every window
    // still loaded, before any of them is destroyed.
    virtual void saveBeforeEnd() {}

protected:
    // The unload step; after it the window is destroyed.
    virtual void unload() {}
    void closeEvent(QCloseEvent* event) override;
};

} // namespace velmora
