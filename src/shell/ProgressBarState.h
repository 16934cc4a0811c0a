#pragma once

#include <QtGlobal>

namespace velmora {

// The page progress bar: a single-precision value from 0 to 100 and its visibility. A value
// outside that range is refused and the bar keeps the one it had.
struct ProgressBarState {
    float value = 0.0F;
    bool visible = true;

    void onDownloadBegin() { value = 10.0F; }
    void onDownloadComplete() { value = 100.0F; }
    // Shown while a page loads, hidden at the first change that finds it full.
    void onProgressChange(qint32 progress, qint32 progressMax);
};

} // namespace velmora
