/*
 * Enters seven window types in the registry it is given, one template call for each type.
 */
#include "pagetools/PagetoolsWindows.h"

#include "app/WindowRegistry.h"
#include "pagetools/AddToolbar.h"
#include "pagetools/Form3.h"
#include "pagetools/Frmhtml.h"
#include "pagetools/PageListWindow.h"
#include "pagetools/StartToolbar.h"
#include "pagetools/frmContentFilter.h"

namespace velmora {

void registerPagetoolsWindows(WindowRegistry& windows) {
    using namespace pagetools;
    windows.registerWindow<AddToolbar>();
    windows.registerWindow<StartToolbar>();
    windows.registerWindow<Form3>();
    windows.registerWindow<Frmhtml>();
    // The base PageListWindow has no entry of its own: its constructor needs a caption, while
    // these two subclasses take no arguments.
    windows.registerWindow<frmHREF>();
    windows.registerWindow<frmIMG>();
    windows.registerWindow<frmContentFilter>();
}

} // namespace velmora
