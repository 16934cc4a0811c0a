#include "shell/ProgressBarState.h"

#include <limits>

namespace velmora {

void ProgressBarState::onProgressChange(qint32 progress, qint32 progressMax) {
    if (progress == -1)
        value = 100.0F;
    if (progress > 0 && progressMax > 0) {
        // The product is a 32-bit integer; one that does not fit fails this step alone.
        const qint64 product = qint64(progress) * 100;
        if (product <= std::numeric_limits<qint32>::max()) {
            const float quotient = float(qint32(product)) / float(progressMax);
            if (quotient >= 0.0F && quotient <= 100.0F) {
                value = quotient;
                visible = true;
            }
        }
    }
    visible = value != 100.0F;
}

} // namespace velmora
