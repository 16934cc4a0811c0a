#pragma once

#include "search/EngineDialog.h"

namespace velmora::search {

// The Yandex search dialog.
class frmYS final : public CompilingEngineDialog {
    Q_OBJECT
public:
    frmYS();
};

} // namespace velmora::search
