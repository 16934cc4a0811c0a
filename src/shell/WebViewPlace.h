#pragma once

#include <optional>

namespace velmora {

// The browser window's resize rule, in twips: the web view keeps its left edge at 360, its top
// at 1560, and is 355 twips narrower and 1590 lower than the window's inner area. A height or
// width below zero is refused and ends the rule: the steps done before it stand.
struct WebViewPlace {
    int left = 360;
    int top = 1680;
    int width = 10695;
    int height = 6015;
};

WebViewPlace applyResizeRule(WebViewPlace place, int innerWidth, int innerHeight);

} // namespace velmora
