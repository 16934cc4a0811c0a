#pragma once

#include "app/Window.h"

class QLineEdit;

namespace velmora {

// Registration: writes a name and a start address into one of the three profile slots.
// Its buttons and its close box only hide it, so its boxes keep what was typed.
class UR final : public Window {
    Q_OBJECT
public:
    UR();

    void registerSlot(int slot);
    // Back to the chooser.
    void cancel();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLineEdit* Text1 = nullptr;
    QLineEdit* Text2 = nullptr;
};

} // namespace velmora
