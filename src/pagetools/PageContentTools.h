#pragma once

namespace velmora {
class BrowserWindow;
}

// The tools that read the main window's page: its source, its links, its images. Each reads
// the page as it stands at the call; the window shows what the page answered.
namespace velmora::pagetools {

// How long a tool waits for the page to answer.
inline constexpr int PageAnswerTimeoutMs = 10000;

// Shows Frmhtml with the markup inside the page's document element, coloured.
void ShowPageSource();
// The same for the page of a browser window of the user's choice.
void ShowPageSource(BrowserWindow* window);
// Fills frmHREF with an entry for every anchor of the page, in document order, and shows it.
void ListPageLinks();
// Fills frmIMG with an entry for every image of the page, in document order, and shows it.
void ListPageImages();

} // namespace velmora::pagetools
