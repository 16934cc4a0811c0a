#include "app/MainWindow.h"
#include "app/Services.h"
#include "app/WindowRegistry.h"
#include "pagetools/StartToolbar.h"
#include "platform/QtDialogs.h"
#include "shell/ShellWindows.h"
#include "shell/frmAbout.h"
#include "support/FakeWebView.h"
#include "support/TestEnvironment.h"
#include "support/Wait.h"
#include "support/Warnings.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QtTest>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace velmora;
using velmora::test::waitUntil;

namespace {

// A process of the test's own (a virtual display, a window manager), ended with the test.
class Child {
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    // Starts the program; `keepFd` stays open in the child.
    bool start(std::vector<std::string> argv, int keepFd = -1) {
        pid_ = ::fork();
        if (pid_ < 0)
            return false;
        if (pid_ == 0) {
            std::vector<char*> args;
            for (std::string& arg : argv)
                args.push_back(arg.data());
            args.push_back(nullptr);
            for (int fd = 3; fd < 256; ++fd)
                if (fd != keepFd)
                    ::close(fd);
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
        return true;
    }

private:
    pid_t pid_ = -1;
};

// Why the test cannot run here; empty when Xvfb and openbox run.
QString missing;

// The managed windows from the bottom of the stack to its top, as the window manager keeps
// them (_NET_CLIENT_LIST_STACKING); empty when it cannot be read.
QList<WId> stackingOrder() {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    if (!xprop.waitForFinished(5000))
        return {};
    // "_NET_CLIENT_LIST_STACKING(WINDOW): window id # 0x40001e, 0x400021"
    const QString answer = QString::fromLatin1(xprop.readAllStandardOutput());
    QList<WId> windows;
    for (const QString& id : answer.section(u'#', 1).split(u',', Qt::SkipEmptyParts))
        windows.append(id.trimmed().toULongLong(nullptr, 16));
    return windows;
}

} // namespace

// Docking a side panel under a real window manager (openbox on a virtual X display): the
// panel's frame is placed, not its inner part.
class DockingUnderWindowManagerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnvironment> env;

private Q_SLOTS:
    void initTestCase() {
        velmora::test::failOnUnexpectedWarnings();
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        registerShellWindows(registry());
    }

    void init() {
        velmora::test::failOnUnexpectedWarnings();
        env = std::make_unique<test::TestEnvironment>();
    }
    void cleanup() { env.reset(); }

    void firstDockingPlacesThePanelsFrameLevelWithTheWindow() {
        BrowserWindow* main = mainWindow();
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        if (!waitUntil([&] { return main->frameGeometry() != main->geometry(); }, 3000))
            QSKIP("the window manager did not frame the window");
        main->move(300, 200);
        QVERIFY(waitUntil([&] { return main->frameGeometry().topLeft() == QPoint(300, 200); }));

        main->findChild<QPushButton*>(QStringLiteral("UserControl13"))->click();
        Window* panel = registry().find<pagetools::StartToolbar>();
        QVERIFY(panel && panel->isVisible());
        QVERIFY(waitUntil([&] { return panel->frameGeometry() != panel->geometry(); }, 3000));
        waitUntil(
            [&] {
                return panel->frameGeometry().topLeft() == QPoint(0, 200) &&
                       main->frameGeometry().left() == panel->frameGeometry().width();
            },
            2000);
        QCOMPARE(panel->frameGeometry().topLeft(), QPoint(0, 200));
        QCOMPARE(main->frameGeometry().topLeft(), QPoint(panel->frameGeometry().width(), 200));
    }

    void aboutOfAFirstStartStaysOverTheMainWindowAfterTheErrorBox() {
        // Real boxes: the window manager stacks them and what they leave behind.
        services().dialogs = std::make_shared<QtDialogs>();
        BrowserWindow* main = mainWindow(); // its load step shows the About window
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        auto* about = registry().find<frmAbout>();
        QVERIFY(about && about->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(about));
        const auto aboutOverMain = [&] {
            const QList<WId> order = stackingOrder();
            return order.contains(main->winId()) &&
                   order.indexOf(about->winId()) > order.indexOf(main->winId());
        };
        QVERIFY(waitUntil(aboutOverMain, 3000));

        // The start page fails: its box comes over both, and OK closes it once it is up.
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box != nullptr && box->windowHandle()->isExposed() &&
                stackingOrder().contains(box->winId())) {
                answer.stop();
                box->button(QMessageBox::Ok)->click();
            }
        });
        answer.start(20);
        static_cast<test::FakeWebView*>(main->webView())
            ->raiseNavigateError(QStringLiteral("http://nowhere.test/"));
        QVERIFY(!answer.isActive());
        // Once the manager has given the focus back, the About window is over the main window.
        QVERIFY(waitUntil([&] { return stackingOrder().size() == 2; }, 3000));
        test::runEventsFor(300);
        QVERIFY(waitUntil(aboutOverMain, 3000));
        QVERIFY(about->isVisible());
    }
};

int main(int argc, char** argv) {
    Child display;
    Child windowManager;
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    int pipeFds[2] = {-1, -1};
    if (xvfb.isEmpty() || openbox.isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty()) {
        missing = QStringLiteral("needs Xvfb, openbox and xprop (Debian xvfb, openbox, x11-utils)");
    } else if (::pipe(pipeFds) != 0 ||
               !display.start({"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0",
                               "1280x1024x24", "-nolisten", "tcp"},
                              pipeFds[1])) {
        missing = QStringLiteral("cannot start Xvfb");
    } else {
        ::close(pipeFds[1]);
        // Xvfb writes its display number once it accepts clients.
        std::string number;
        char c = 0;
        while (::read(pipeFds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(pipeFds[0]);
        if (number.empty()) {
            missing = QStringLiteral("Xvfb did not start");
        } else {
            qputenv("DISPLAY", QByteArray(":") + number.c_str());
            qputenv("QT_QPA_PLATFORM", "xcb");
            if (!windowManager.start({"openbox", "--sm-disable"}))
                missing = QStringLiteral("cannot start openbox");
            // openbox takes the screen within a few tenths of a second; the test waits for a
            // frame on its first window anyway.
            ::usleep(400 * 1000);
        }
    }
    if (!missing.isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    DockingUnderWindowManagerTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_DockingUnderWindowManager.moc"
