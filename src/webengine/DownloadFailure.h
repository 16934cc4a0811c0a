#pragma once

#include "platform/Downloads.h"

#include <QString>

namespace velmora {

// Why Chromium stopped a download or a page save, reduced to what the user can act on. The
// reason is the number Chromium reports, which may be one that Qt WebEngine's own list leaves
// out (the browser shutting down, a crash): Qt's text for those is not to be asked for.
DownloadFailure downloadFailureOf(int interruptReason);

// The same, in words for the box that says a page save failed.
QString downloadFailureReason(int interruptReason);

} // namespace velmora
