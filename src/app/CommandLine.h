#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace velmora {

// "--import-bookmarks FILE" or "--export-bookmarks FILE": the favorites and a bookmark file of
// another browser.
struct BookmarkFileRequest {
    enum class Kind : quint8 { None, Import, ImportWithFolders, Export };
    Kind kind = Kind::None;
    QString path;
};

// What the user asked for on the command line.
struct CommandLineRequest {
    // Addresses to open: the first in the main window, the others in further windows.
    QStringList addresses;
    // "--new-window": a further browser window at the home page.
    bool newWindow = false;
    BookmarkFileRequest bookmarks;
};

// The outcome of reading the command line: either a request to carry out, or a text to print
// and the exit status to end with (--help, --version, a wrong option).
struct CommandLineOutcome {
    CommandLineRequest request;
    std::optional<int> exitStatus;
    QString output; // for standard output
    QString error;  // for standard error
};

// Reads the arguments (the program's name first). Needs no application object, so that
// "--help" works without a display; with a QCoreApplication the help names the program as the
// user called it and Qt's own texts follow its translator.
CommandLineOutcome readCommandLine(const QStringList& arguments, const QString& version);

// An address as the web view should get it: a file named relative to the folder the user
// started the program in becomes its file:// address (a running program has a folder of its
// own); anything else stays as typed.
QString resolveCommandLineAddress(const QString& argument, const QString& workingFolder);

} // namespace velmora
