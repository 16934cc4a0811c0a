/*
 * Registers the search panel and the engine dialogs with the window registry it is given. The
 * dialogs are the same types that SearchToolbar asks the registry to show, so the two lists have
 * to be kept in step.
 */
#include "search/SearchWindows.h"

#include "app/WindowRegistry.h"
#include "search/Form2.h"
#include "search/SearchToolbar.h"
#include "search/frmAS.h"
#include "search/frmAVS.h"
#include "search/frmMS.h"
#include "search/frmRS.h"
#include "search/frmRTS.h"
#include "search/frmWPS.h"
#include "search/frmYS.h"

namespace velmora {

void registerSearchWindows(WindowRegistry& windows) {
    using namespace search;
    windows.registerWindow<SearchToolbar>();
    windows.registerWindow<Form2>();
    windows.registerWindow<frmAS>();
    windows.registerWindow<frmMS>();
    windows.registerWindow<frmRS>();
    windows.registerWindow<frmRTS>();
    windows.registerWindow<frmYS>();
    windows.registerWindow<frmAVS>();
    windows.registerWindow<frmWPS>();
}

} // namespace velmora
