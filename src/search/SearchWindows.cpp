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

namespace {

template <class T> void add(WindowRegistry& windows) {
    windows.registerWindow(WindowRegistry::nameOf<T>(), [] { return std::make_unique<T>(); });
}

} // namespace

void registerSearchWindows(WindowRegistry& windows) {
    using namespace search;
    add<SearchToolbar>(windows);
    add<Form2>(windows);
    add<frmAS>(windows);
    add<frmMS>(windows);
    add<frmRS>(windows);
    add<frmRTS>(windows);
    add<frmYS>(windows);
    add<frmAVS>(windows);
    add<frmWPS>(windows);
}

} // namespace velmora
