// The windows of the transparency action. They come from every folder, so this one table
// names them all; each is reached by its type.
#include "app/MainWindow.h"
#include "app/WindowRegistry.h"
#include "history/frmFavor.h"
#include "nettools/ping/frmPing.h"
#include "pagetools/AddToolbar.h"
#include "pagetools/Frmhtml.h"
#include "pagetools/PageListWindow.h"
#include "pagetools/StartToolbar.h"
#include "pagetools/WindowOpacity.h"
#include "search/Form2.h"
#include "search/SearchToolbar.h"
#include "search/frmAS.h"
#include "search/frmMS.h"
#include "search/frmRS.h"
#include "search/frmRTS.h"
#include "search/frmYS.h"
#include "shell/UR.h"
#include "shell/frmUsers.h"

namespace velmora::pagetools {

namespace {

template <class T> TransparencyTarget target() {
    return {WindowRegistry::nameOf<T>(), [] { return registry().get<T>(); }};
}

} // namespace

QList<TransparencyTarget> transparencyTargets() {
    using namespace search;
    return {
        {MainWindowName, [] { return mainWindow(); }},
        target<Form2>(),
        target<frmAS>(),
        target<frmFavor>(),
        target<frmHREF>(),
        target<Frmhtml>(),
        target<frmMS>(),
        target<frmPing>(),
        target<frmRS>(),
        target<frmRTS>(),
        target<frmUsers>(),
        target<frmYS>(),
        target<SearchToolbar>(),
        target<StartToolbar>(),
        target<UR>(),
        target<AddToolbar>(),
    };
}

} // namespace velmora::pagetools
