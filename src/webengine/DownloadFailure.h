#pragma once

#include <QString>

namespace velmora {

// Why Chromium stopped a download or a page save, in words for the user. The reason is the
// number Chromium reports, which may be one that Qt WebEngine's own list leaves out (the
// browser shutting down, a crash): Qt's text for those is not to be asked for.
QString downloadFailureReason(int interruptReason);

} // namespace velmora
