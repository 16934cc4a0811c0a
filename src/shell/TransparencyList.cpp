/*
 * Pairs the name of each window with a function that fetches it. Building the list fetches no
 * window; the lookup happens when an entry's function is called.
 */
#include "shell/TransparencyList.h"

#include "app/MainWindow.h"
#include "app/WindowRegistry.h"
#include "history/frmFavor.h"
#include "nettools/ping/frmPing.h"
#include "nettools/whois/frmWhoIs.h"
#include "pagetools/AddToolbar.h"
#include "pagetools/Form3.h"
#include "pagetools/Frmhtml.h"
#include "pagetools/PageListWindow.h"
#include "pagetools/StartToolbar.h"
#include "search/Form2.h"
#include "search/SearchToolbar.h"
#include "search/frmAS.h"
#include "search/frmMS.h"
#include "search/frmRS.h"
#include "search/frmRTS.h"
#include "search/frmYS.h"
#include "shell/Form1.h"
#include "shell/UR.h"
#include "shell/frmUsers.h"

namespace velmora {

namespace {

using pagetools::TransparencyTarget;

// The type alone gives both halves of an entry. The lambda captures nothing and asks the registry
// at each call, so the list holds no window pointer that could go stale.
template <class T> TransparencyTarget target() {
    return {WindowRegistry::nameOf<T>(), [] { return registry().get<T>(); }};
}

} // namespace

QList<TransparencyTarget> programTransparencyTargets() {
    using namespace pagetools;
    using namespace search;
    // The first entry is written out because its two halves differ: the name comes from Form1, the
    // window from mainWindow().
    return {
        {WindowRegistry::nameOf<Form1>(), [] { return mainWindow(); }},
        target<Form2>(),
        target<Form3>(),
        target<frmAS>(),
        target<frmFavor>(),
        target<frmHREF>(),
        target<Frmhtml>(),
        target<frmMS>(),
        target<frmPing>(),
        target<frmRS>(),
        target<frmRTS>(),
        target<frmUsers>(),
        target<frmWhoIs>(),
        target<frmYS>(),
        target<SearchToolbar>(),
        target<StartToolbar>(),
        target<UR>(),
        target<AddToolbar>(),
    };
}

} // namespace velmora
