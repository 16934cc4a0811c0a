/*
 * Turns the program's arguments into a value the caller acts on, without printing, exiting or
 * touching bookmarks itself. The reader declares the options, parses once, then tests the outcomes
 * that end the program before it fills in a request. Addresses leave it as typed; the resolver is
 * a separate step, because it needs the working folder and looks at the disk.
 */
#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace velmora {

CommandLineOutcome readCommandLine(const QStringList& arguments, const QString& version) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Velmora — веб-браузер."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption newWindow(QStringLiteral("new-window"),
                                       QStringLiteral("Открыть ещё одно окно браузера."));
    parser.addOption(newWindow);
    // The value name in the last argument makes the option require a value: given last with no
    // file after it, it makes parse() fail.
    const QCommandLineOption importBookmarks(
        QStringLiteral("import-bookmarks"),
        QStringLiteral("Добавить в избранное закладки из файла другого браузера (HTML, "
                       "Bookmarks Chromium или Chrome, places.sqlite Firefox, bookmarks.json "
                       "Falkon) и выйти; уже бывшие в избранном адреса не добавляются."),
        QStringLiteral("файл"));
    parser.addOption(importBookmarks);
    const QCommandLineOption bookmarkFolders(
        QStringLiteral("bookmark-folders"),
        QStringLiteral("С --import-bookmarks: ставить папки закладки перед её названием "
                       "(«Папка / Подпапка / Заголовок»)."));
    parser.addOption(bookmarkFolders);
    const QCommandLineOption exportBookmarks(
        QStringLiteral("export-bookmarks"),
        QStringLiteral("Записать избранное в файл закладок HTML, который читают другие "
                       "браузеры, и выйти."),
        QStringLiteral("файл"));
    parser.addOption(exportBookmarks);
    // Serves the help text only; the parser neither requires addresses nor limits their number.
    parser.addPositionalArgument(
        QStringLiteral("адрес"),
        QStringLiteral("Адреса для открытия: первый — в главном окне выбранного профиля, "
                       "остальные — в новых окнах."),
        QStringLiteral("[адрес...]"));

    CommandLineOutcome outcome;
    // parse() reports failure to the caller, where process() would print and exit by itself. A
    // wrong option wins even when --help is given too.
    if (!parser.parse(arguments)) {
        outcome.exitStatus = 1;
        outcome.error =
            parser.errorText() + u'\n' + QStringLiteral("Справка по параметрам: velmora --help\n");
        return outcome;
    }
    // addHelpOption() also adds --help-all as an option of its own, which the returned object
    // doesn't cover, so it is looked up by name.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        outcome.exitStatus = 0;
        outcome.output = parser.helpText();
        return outcome;
    }
    if (parser.isSet(versionOption)) {
        outcome.exitStatus = 0;
        outcome.output = QStringLiteral("velmora %1\n").arg(version);
        return outcome;
    }
    if (parser.isSet(importBookmarks) && parser.isSet(exportBookmarks)) {
        outcome.exitStatus = 1;
        outcome.error = QStringLiteral("--import-bookmarks и --export-bookmarks нельзя дать "
                                       "вместе.\n");
        return outcome;
    }
    // --bookmark-folders has an effect only in this branch. If the file option is repeated,
    // value() gives the last one.
    if (parser.isSet(importBookmarks)) {
        outcome.request.bookmarks = {parser.isSet(bookmarkFolders)
                                         ? BookmarkFileRequest::Kind::ImportWithFolders
                                         : BookmarkFileRequest::Kind::Import,
                                     parser.value(importBookmarks)};
    } else if (parser.isSet(exportBookmarks)) {
        outcome.request.bookmarks = {BookmarkFileRequest::Kind::Export,
                                     parser.value(exportBookmarks)};
    }
    // Reached with exitStatus still unset, which marks the outcome as a request. Addresses are
    // kept beside a bookmark request too.
    outcome.request.addresses = parser.positionalArguments();
    outcome.request.newWindow = parser.isSet(newWindow);
    return outcome;
}

QString resolveCommandLineAddress(const QString& argument, const QString& workingFolder) {
    // The absolute path test keeps a Windows path such as C:/page.html, whose drive letter parses
    // as a scheme, from passing as a URL.
    if (!QUrl(argument).scheme().isEmpty() && !QDir::isAbsolutePath(argument))
        return argument;
    const QFileInfo file(QDir(workingFolder), argument);
    if (!file.exists())
        return argument;
    return QUrl::fromLocalFile(file.absoluteFilePath()).toString();
}

} // namespace velmora
