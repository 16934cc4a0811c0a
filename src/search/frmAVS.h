#pragma once

#include "search/EngineDialog.h"

namespace velmora::search {

// The AltaVista search dialog: a search sends the main window to the results and leaves the
// dialog open; cancel shows the main window and hides the dialog.
class frmAVS final : public EngineDialog {
    Q_OBJECT
public:
    frmAVS();

protected:
    void search() override;
    void cancel() override;
};

} // namespace velmora::search
