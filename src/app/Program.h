#pragma once

#include <functional>

class QApplication;
class QCoreApplication;

namespace velmora {
class Window;
}

// The program's start and its one orderly end.
namespace velmora::program {

// Before QApplication exists: what Chromium and Qt need from the environment.
void prepareEnvironment();
// Part of it: XDG_RUNTIME_DIR names a private folder of this user (SingleInstance::
// isPrivateFolder), the given one or <temp>/velmora-runtime-<uid>, or is unset when neither is.
void usePrivateRuntimeFolder();

// Qt's own texts (standard buttons, dialogs, the command line's help) in Russian.
void installQtTranslations(QCoreApplication& app);

// After QApplication exists: Russian texts for Qt's own buttons, no quitting behind the
// program's back.
void prepareApplication(QApplication& app);

// Shows the program's first window, which main() chooses (the profile chooser), and
// returns it.
velmora::Window* start(const std::function<velmora::Window*()>& showFirstWindow);

// The one end of the program, used by every path that ends it: what must stop first stops
// (services().ending: a later start is no longer handed to this program but runs itself),
// every loaded window writes what it keeps in files, then all windows go and the event loop
// ends with the status.
void end(int status = 0);

} // namespace velmora::program
