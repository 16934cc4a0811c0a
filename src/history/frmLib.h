#pragma once

#include "app/Window.h"

class QComboBox;

namespace velmora {

class JournalModel;

// The journal window: the journal's lines in a drop-down box, a way back to one of them, and
// the clearing of the journal. It reads the journal when it loads and keeps that list until
// the user closes it.
class frmLib final : public Window {
    Q_OBJECT
public:
    frmLib();

    void load() override;
    // Fills the list from the journal.
    void libfileopen();

    void go();
    void clear();
    void back();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitListWidth();

    QComboBox* cboHref = nullptr;
    JournalModel* lines_ = nullptr;
};

} // namespace velmora
