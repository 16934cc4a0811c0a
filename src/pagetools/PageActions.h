#pragma once

namespace velmora {
class BrowserWindow;
}

// The actions on the main window's page: save it, print it.
namespace velmora::pagetools {

// The web view's own save: a file dialog, then the page saved with its pictures (or as one
// web archive file). With no page to save, says so.
void SavePage();
// The same for the page of a browser window of the user's choice.
void SavePage(BrowserWindow* window);

// The print dialog for the main window's page: a printer of the system, or a PDF file. False
// when nothing is printed (no page, the dialog cancelled); a print that fails later is said in
// a message.
bool PrintPage();
bool PrintPage(BrowserWindow* window);

} // namespace velmora::pagetools
