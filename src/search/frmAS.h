#pragma once

#include "search/EngineDialog.h"

namespace velmora::search {

// The Aport search dialog.
class frmAS final : public CompilingEngineDialog {
    Q_OBJECT
public:
    frmAS();
};

} // namespace velmora::search
