#pragma once

#include "search/EngineDialog.h"

namespace velmora::search {

// The Rambler search dialog.
class frmRS final : public CompilingEngineDialog {
    Q_OBJECT
public:
    frmRS();
};

} // namespace velmora::search
