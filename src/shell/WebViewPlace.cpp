/*
 * Derives the web view's place from fixed control sizes and the window's inner size, settling top,
 * height and width in that order.
 */
#include "shell/WebViewPlace.h"

namespace velmora {

namespace {

// Design values of the controls the rule reads.
constexpr int UndoButtonTop = 960;
constexpr int UndoButtonHeight = 255;
constexpr int BackButtonTop = 0;
constexpr int BackButtonHeight = 975;
constexpr int NoticePictureHeight = 360;
constexpr int PanelButtonWidth = 255;

} // namespace

WebViewPlace applyResizeRule(WebViewPlace place, int innerWidth, int innerHeight) {
    place.top = UndoButtonTop + BackButtonTop + 600;
    // An inner area of 12000 by 8000 gives height 6410 and width 11645. With an inner height of
    // 1000 only the top changes.
    const int height = innerHeight - NoticePictureHeight - UndoButtonHeight - BackButtonHeight;
    if (height < 0)
        return place;
    place.height = height;
    const int width = innerWidth - PanelButtonWidth - 100;
    if (width < 0)
        return place;
    place.width = width;
    return place;
}

} // namespace velmora
