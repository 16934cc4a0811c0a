#pragma once

#include "search/EngineDialog.h"

class QComboBox;

namespace velmora::search {

// The Wikipedia search dialog, with the language list Combo1. A search sends the main window
// to the results and leaves the dialog open; cancel hides the dialog and shows the main
// window.
class frmWPS final : public EngineDialog {
    Q_OBJECT
public:
    frmWPS();

    QString resultsAddress() const override;

protected:
    void search() override;
    void cancel() override;

private:
    QComboBox* language_;
};

} // namespace velmora::search
