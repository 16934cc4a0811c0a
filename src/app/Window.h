#pragma once

#include <QMargins>
#include <QRect>
#include <QWidget>

namespace velmora {

// The client area of a window framed by `frame` moved, and made smaller only where it is
// larger, so that the window with its frame stands wholly inside `available`.
QRect placeInside(const QRect& client, const QMargins& frame, const QRect& available);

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
    // At its first showing the window is moved inside the available area of its screen.
    void showEvent(QShowEvent* event) override;

private:
    bool shownBefore_ = false;
};

} // namespace velmora
