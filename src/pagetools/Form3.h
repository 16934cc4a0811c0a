#pragma once

#include "app/Window.h"

class QCheckBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora::pagetools {

// The settings dialog: the paths of the four messenger programs, the name of the default
// connection and the languages pages are checked in. It reads the settings when it loads and writes
// the boxes as they stand on "ОК"; it stays open until "Отмена", which keeps whatever the boxes
// hold for the next showing.
class Form3 final : public Window {
    Q_OBJECT
public:
    Form3();

    void load() override;

private:
    // Opens the shared file dialog for one of the path boxes; a chosen file's full path
    // replaces the box's text, a cancelled dialog leaves it as it was.
    void browse(QLineEdit* box);
    void UserControl15_Click(); // ОК
    void UserControl16_Click(); // Отмена

    QLineEdit* Text1;
    QLineEdit* Text2;
    QLineEdit* Text3;
    QLineEdit* Text4;
    QLineEdit* Text5;
    QList<QCheckBox*> spelling_;
    QFileDialog* d;
    QLineEdit* browsingFor_ = nullptr;
};

} // namespace velmora::pagetools
