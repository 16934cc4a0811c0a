#include "app/AppFolderLock.h"
#include "app/CommandLine.h"
#include "app/Config.h"
#include "app/DisplayPlatform.h"
#include "app/FirstFrame.h"
#include "app/MainWindow.h"
#include "app/Program.h"
#include "app/ScratchFolder.h"
#include "app/Services.h"
#include "app/SingleInstance.h"
#include "app/StartupProbe.h"
#include "app/TerminationSignals.h"
#include "app/WindowRegistry.h"
#include "contentfilter/ProgramContentFilter.h"
#include "downloads/DownloadsWindows.h"
#include "history/FavoritesCommand.h"
#include "history/HistoryWindows.h"
#include "history/frmFavor.h"
#include "nettools/NettoolsWindows.h"
#include "pagetools/PagetoolsWindows.h"
#include "platform/SharedGlContext.h"
#include "search/SearchWindows.h"
#include "shell/Form1.h"
#include "shell/SessionKeeper.h"
#include "shell/ShellWindows.h"
#include "shell/frmUsers.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <cstdio>
#include <cstdlib>

namespace {

QStringList argumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// Why a start could not reach the program that holds its application folder.
QString unreachableText(const velmora::AppFolderLock& lock) {
    return QStringLiteral("Velmora уже запущена с папкой %1, но не отвечает: ей ничего не "
                          "передано, и файлы не изменены. Повторите, когда она ответит, или "
                          "закройте её.")
        .arg(QDir::toNativeSeparators(QFileInfo(lock.filePath()).absolutePath()));
}

// "--import-bookmarks" and "--export-bookmarks": done by the running program, which shows the
// result in its favorites window, or else here without a window, holding the application
// folder so that no program starts on it meanwhile.
int exchangeBookmarks(int argc, char** argv, velmora::CommandLineRequest request) {
    // The socket is found by the same rules as a start's.
    velmora::program::usePrivateRuntimeFolder();
    QCoreApplication core(argc, argv);
    velmora::BookmarkFileRequest& bookmarks = request.bookmarks;
    bookmarks.path = QDir::current().absoluteFilePath(bookmarks.path);
    request.addresses.clear();
    using Kind = velmora::BookmarkFileRequest::Kind;
    const QString appFolder = velmora::locateAppFolder();
    velmora::AppFolderLock lock(appFolder);
    QString lockError;
    if (lock.tryTake(&lockError) != velmora::AppFolderLock::State::Held) {
        if (!lockError.isEmpty())
            std::fprintf(stderr, "velmora: %s\n", qUtf8Printable(lockError));
        velmora::removeStaleScratchFolders();
        return velmora::favorites::runCommandStoppable(bookmarks, appFolder);
    }
    // A program holds the folder: the file goes to it, checked first so that a wrong one is
    // told here.
    if (bookmarks.kind != Kind::Export) {
        if (const QString error = velmora::favorites::checkImportFile(bookmarks.path);
            !error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qUtf8Printable(error));
            return 1;
        }
    }
    switch (velmora::takeStartTurn(lock, velmora::SingleInstance::defaultSocketPath(), request,
                                   &lockError)) {
    case velmora::StartTurn::HandedOver:
        std::printf(
            "%s\n",
            qUtf8Printable(QStringLiteral("Velmora уже запущена: файл %1 передан ей, итог покажет "
                                          "её окно «Избранное».")
                               .arg(QDir::toNativeSeparators(bookmarks.path))));
        return 0;
    case velmora::StartTurn::Unreachable:
        std::fprintf(stderr, "%s\n", qUtf8Printable(unreachableText(lock)));
        return 1;
    case velmora::StartTurn::Run:
        // The program ended meanwhile.
        velmora::removeStaleScratchFolders();
        return velmora::favorites::runCommandStoppable(bookmarks, appFolder);
    }
    return 1;
}

// The icon as pictures: Qt reads SVG only with a plugin that Debian packages apart. Read as
// PNG and nothing else, for a reader left to find the format loads every picture plugin to
// ask each whether it reads the file.
QIcon programIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256}) {
        QImageReader reader(QStringLiteral(":/icons/%1/velmora.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
}

} // namespace

int main(int argc, char** argv) {
    const QString version = QStringLiteral(VELMORA_VERSION);
    // "--help", "--version" and a wrong option are answered without a display.
    auto outcome = velmora::readCommandLine(argumentsOf(argc, argv), version);
    if (outcome.exitStatus) {
        // Read again with an application object, for the program's name and Qt's Russian
        // texts.
        QCoreApplication core(argc, argv);
        velmora::program::installQtTranslations(core);
        const auto answer = velmora::readCommandLine(QCoreApplication::arguments(), version);
        std::fputs(answer.output.toLocal8Bit().constData(), stdout);
        std::fputs(answer.error.toLocal8Bit().constData(), stderr);
        return answer.exitStatus.value_or(*outcome.exitStatus);
    }

    if (outcome.request.bookmarks.kind != velmora::BookmarkFileRequest::Kind::None)
        return exchangeBookmarks(argc, argv, std::move(outcome.request));

    velmora::program::prepareEnvironment();
    velmora::selectDisplayPlatform();
    // OpenGL is loaded with the web engine, once the chooser is drawn.
    velmora::deferSharedGlContext();
    QApplication app(argc, argv);
    QApplication::setApplicationVersion(version);
    velmora::program::prepareApplication(app);
    // One program per application folder: a later start hands its addresses to the running
    // one.
    velmora::CommandLineRequest& request = outcome.request;
    for (QString& address : request.addresses)
        address = velmora::resolveCommandLineAddress(address, QDir::currentPath());
    velmora::SingleInstance instance(velmora::SingleInstance::defaultSocketPath());
    if (instance.handOver(request))
        return 0;
    const QString appFolder = velmora::locateAppFolder();
    velmora::AppFolderLock lock(appFolder);
    QString lockError;
    switch (velmora::takeStartTurn(lock, instance.socketPath(), request, &lockError)) {
    case velmora::StartTurn::HandedOver:
        return 0;
    case velmora::StartTurn::Unreachable:
        std::fprintf(stderr, "velmora: %s\n", qUtf8Printable(unreachableText(lock)));
        QMessageBox::critical(nullptr, velmora::config::MessageTitle, unreachableText(lock));
        return EXIT_FAILURE;
    case velmora::StartTurn::Run:
        break;
    }
    if (!lockError.isEmpty())
        std::fprintf(stderr, "velmora: another start may open the same files: %s\n",
                     qUtf8Printable(lockError));
    velmora::removeStaleScratchFolders();
    if (QString error; !instance.listen(&error))
        std::fprintf(stderr, "velmora: later starts cannot reach this program: %s\n",
                     qUtf8Printable(error));
    else if (!lock.announce(instance.socketPath(), &error))
        std::fprintf(stderr, "velmora: later starts may not find this program: %s\n",
                     qUtf8Printable(error));

    velmora::installRealServices(appFolder);
    velmora::contentfilter::startContentFilter();
    // A logout or a kill ends the program as the user's close does: the favorites, the
    // settings and the lists are written, an import's working copy goes.
    // The status says the signal, whatever else ends the program on the way.
    int terminatedBy = 0;
    velmora::TerminationSignals terminating([&terminatedBy](int signal) {
        terminatedBy = signal;
        velmora::program::end(128 + signal);
    });
    velmora::WindowRegistry& windows = velmora::registry();
    velmora::registerShellWindows(windows);
    velmora::registerSearchWindows(windows);
    velmora::registerPagetoolsWindows(windows);
    velmora::registerNettoolsWindows(windows);
    velmora::registerHistoryWindows(windows);
    velmora::registerDownloadsWindows(windows);
    velmora::SessionKeeper::install(windows);

    // The program starts on the profile chooser.
    auto* chooser = static_cast<velmora::frmUsers*>(velmora::program::start(
        [&windows]() -> velmora::Window* { return windows.show<velmora::frmUsers>(); }));
    chooser->setStartAddresses(request.addresses);
    // A later start: a further browser window for each of its addresses, or one at the home
    // page when it named none.
    QObject::connect(
        &instance, &velmora::SingleInstance::requestReceived, &app,
        [&windows, chooser = QPointer(chooser)](const velmora::CommandLineRequest& later) {
            using Kind = velmora::BookmarkFileRequest::Kind;
            const velmora::BookmarkFileRequest& bookmarks = later.bookmarks;
            if (bookmarks.kind != Kind::None) {
                auto* favorites = windows.show<velmora::frmFavor>();
                if (bookmarks.kind == Kind::Export)
                    favorites->exportTo(bookmarks.path);
                else
                    favorites->importFrom(bookmarks.path,
                                          bookmarks.kind == Kind::ImportWithFolders);
                return;
            }
            // No profile chosen yet: the addresses wait for the choice, as
            // those of the first start do, and the chooser comes forward.
            if (chooser && velmora::findMainWindow() == nullptr) {
                chooser->addStartAddresses(later.addresses);
                if (chooser->isVisible()) {
                    chooser->raise();
                    chooser->activateWindow();
                }
                return;
            }
            if (later.addresses.isEmpty())
                velmora::Form1::openSecondaryWindowAt(velmora::config::HomePageAddress);
            for (const QString& address : later.addresses)
                velmora::Form1::openSecondaryWindowAt(address);
        });
    velmora::program::installStartupProbe(chooser, [chooser] { chooser->openProfile(1); });
    // The icon's pictures take a few milliseconds to read and send: they follow the chooser's
    // first frame, before the engine loads.
    velmora::program::afterFirstFrame(chooser, [] { QApplication::setWindowIcon(programIcon()); });
    // Chromium's libraries load once the chooser is on screen, while the user reads it (after
    // the start-up probe's mark of that frame).
    velmora::program::afterFirstFrame(chooser, [] {
        if (!velmora::startWebEngine())
            velmora::program::end(EXIT_FAILURE);
    });
    const int status = QApplication::exec();
    windows.destroyAll();
    return terminatedBy != 0 ? 128 + terminatedBy : status;
}
