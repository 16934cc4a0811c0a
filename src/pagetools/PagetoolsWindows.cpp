#include "pagetools/PagetoolsWindows.h"

#include "app/WindowRegistry.h"
#include "pagetools/AddToolbar.h"
#include "pagetools/Form3.h"
#include "pagetools/StartToolbar.h"

namespace velmora {

void registerPagetoolsWindows(WindowRegistry& windows) {
    using namespace pagetools;
    windows.registerWindow<AddToolbar>();
    windows.registerWindow<StartToolbar>();
    windows.registerWindow<Form3>();
}

} // namespace velmora
