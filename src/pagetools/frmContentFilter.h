#pragma once

#include "app/Window.h"

#include <QPointer>
#include <QString>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace velmora {

class BrowserWindow;

namespace contentfilter {
class ContentFilterService;
}

namespace pagetools {

// The text of the window's count of blocked requests.
QString blockedCountText(int count);

// "Блокировка рекламы": the content filter on or off; its lists with their rule counts,
// skipped counts, last update and what went wrong; adding a list by address and removing one;
// "Обновить сейчас" with progress; the user's own rules; the site on screen let through or
// not; how many requests were blocked on the page on screen.
class frmContentFilter final : public Window {
    Q_OBJECT
public:
    frmContentFilter();

    void load() override;

    // The browser window whose page the window tells about (the main window until another
    // asks).
    void showFor(BrowserWindow* window);

private:
    void fillLists();
    void showPage();
    void addList();
    void removeList();
    void saveRules();
    QString siteOnScreen() const;

    std::shared_ptr<contentfilter::ContentFilterService> service_;
    QPointer<BrowserWindow> browser_;
    QCheckBox* chkEnabled = nullptr;
    QTreeWidget* lstLists = nullptr;
    QComboBox* cboAddress = nullptr;
    QPushButton* cmdAdd = nullptr;
    QPushButton* cmdRemove = nullptr;
    QPushButton* cmdUpdate = nullptr;
    QProgressBar* prgUpdate = nullptr;
    QPlainTextEdit* txtMyRules = nullptr;
    QPushButton* cmdSaveRules = nullptr;
    QCheckBox* chkAllowSite = nullptr;
    QLabel* lblBlocked = nullptr;
    QLabel* lblStatus = nullptr;
    QLabel* rulesLabel_ = nullptr;
};

} // namespace pagetools
} // namespace velmora
