#pragma once

namespace velmora::contentfilter {

// Makes the content filter of the running program (its lists in the application folder, its
// compiled cache in the user's cache folder, its choices in the settings store) and starts
// building its engine, so that it is ready when the web engine asks.
void startContentFilter();

} // namespace velmora::contentfilter
