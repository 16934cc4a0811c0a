/*
 * Registers the favorites and journal windows by type, then hooks the journal's recording up to
 * the same registry.
 */
#include "history/HistoryWindows.h"

#include "app/WindowRegistry.h"
#include "history/JournalRecorder.h"
#include "history/frmFavor.h"
#include "history/frmLib.h"

namespace velmora {

void registerHistoryWindows(WindowRegistry& windows) {
    windows.registerWindow<frmFavor>();
    windows.registerWindow<frmLib>();
    recordNavigationsInJournal(windows);
}

} // namespace velmora
