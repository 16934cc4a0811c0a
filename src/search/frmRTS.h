#pragma once

#include "search/EngineDialog.h"

namespace velmora::search {

// The RedTram search dialog.
class frmRTS final : public CompilingEngineDialog {
    Q_OBJECT
public:
    frmRTS();
};

} // namespace velmora::search
