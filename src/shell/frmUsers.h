#pragma once

#include "app/Window.h"

#include <array>

class QLabel;

namespace velmora {

// The profile chooser, the program's first window: three profiles, each a name and a start
// address in the settings store, plus registration, cancel and the last page.
class frmUsers final : public Window {
    Q_OBJECT
public:
    frmUsers();

    void load() override;
    // Reads the three slots again and shows their names.
    void refresh();

public Q_SLOTS:
    void openProfile(int slot);

public:
    void registerProfile();
    void cancel();
    void openLastPage();

    // Addresses given on the command line: whichever way the user leaves the chooser, the
    // main window goes to the first in place of the chosen start page, and each of the others
    // opens in a further browser window.
    void setStartAddresses(const QStringList& addresses) { pending_ = addresses; }
    // A later start's addresses while no choice is made: they follow those given before.
    void addStartAddresses(const QStringList& addresses) { pending_.append(addresses); }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void unload() override;

private:
    // Sends the main window to the chosen address, or to the command line's first one.
    void navigateMainWindowTo(const QString& chosen);

    QStringList pending_;
    std::array<QLabel*, 3> labels_{};
    std::array<QString, 3> names_;
    std::array<QString, 3> starts_;
};

} // namespace velmora
