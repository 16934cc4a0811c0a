#pragma once

#include "search/EngineDialog.h"

namespace velmora::search {

// The Mail portal's search dialog.
class frmMS final : public CompilingEngineDialog {
    Q_OBJECT
public:
    frmMS();
};

} // namespace velmora::search
