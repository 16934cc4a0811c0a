#include "app/Config.h"
#include "app/Services.h"
#include "app/WindowRegistry.h"
#include "downloads/DownloadsWindows.h"
#include "downloads/frmDownloads.h"
#include "support/ScratchMount.h"
#include "support/ScriptedDialogs.h"
#include "support/Wait.h"
#include "support/Warnings.h"
#include "support/WebEngineTestMain.h"
#include "webengine/QtDownloads.h"
#include "webengine/QtWebView.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <QWebEngineContextMenuRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <functional>
#include <memory>

using namespace velmora;
using downloads::RecordState;
using velmora::test::runEventsFor;
using velmora::test::ScriptedDialogs;
using velmora::test::waitUntil;

namespace {

// The bytes of a test file: a pattern that a shifted or a shortened copy does not match.
QByteArray body(qint64 size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + i / 251) & 0xff);
    return bytes;
}

// A PDF of one page with a line of text.
QByteArray samplePdf() {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        painter.drawText(QPointF(100, 100), QStringLiteral("PDF"));
    }
    return buffer.data();
}

// A file server on 127.0.0.1 that honours Range and misbehaves on request:
//   /file?size=N&name=X  N bytes as an attachment named X (raw Content-Disposition value)
//   /half?size=N         announces N bytes, sends half and closes, without ranges
//   /slow?size=N         N bytes, 64 KiB every 20 ms
//   /pdf                 a PDF shown inline
//   /page?href=A[&big=1] a page with one link to A (filling the view's corner)
//   /moved?size=N&name=X as /slow the first time, then a redirect to /file?size=N&name=X
//   /fades?size=N        as /slow the first time, then never answers
class FileServer : public QObject {
public:
    bool start() { return server_.listen(QHostAddress::LocalHost, 0); }
    QString url(const QString& pathAndQuery) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(pathAndQuery);
    }
    QStringList ranges; // the Range header of each request, empty when none

    FileServer() {
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

private:
    void serve(QTcpSocket* socket) {
        QByteArray& request = buffers_[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        const QList<QByteArray> lines = request.split('\n');
        const QUrl target(QString::fromLatin1(lines.first().split(' ').value(1)));
        QByteArray range;
        for (const QByteArray& line : lines)
            if (line.toLower().startsWith("range:"))
                range = line.mid(6).trimmed();
        buffers_.remove(socket);
        ranges.append(QString::fromLatin1(range));
        const QUrlQuery query(target);
        const qint64 size = query.queryItemValue(QStringLiteral("size")).toLongLong();
        const QString path = target.path();
        if (path == u"/pdf") {
            const QByteArray pdf = samplePdf();
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\nConnection: "
                          "close\r\nContent-Length: " +
                          QByteArray::number(pdf.size()) + "\r\n\r\n" + pdf);
            socket->disconnectFromHost();
            return;
        }
        if (path == u"/fades" && served_.contains(target))
            return;
        if (path == u"/moved" && served_.contains(target)) {
            socket->write("HTTP/1.1 302 Found\r\nConnection: close\r\nContent-Length: 0\r\n"
                          "Location: /file?" +
                          target.query(QUrl::FullyEncoded).toLatin1() + "\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        if (path == u"/page") {
            const QByteArray style =
                query.hasQueryItem(QStringLiteral("big"))
                    ? " style=\"display:block;position:absolute;left:0;top:0;width:400px;"
                      "height:300px\""
                    : "";
            const QByteArray html =
                "<html><body><a id=l" + style + " href=\"" +
                query.queryItemValue(QStringLiteral("href"), QUrl::FullyDecoded).toUtf8() +
                "\">файл</a></body></html>";
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
                          "Connection: close\r\nContent-Length: " +
                          QByteArray::number(html.size()) + "\r\n\r\n" + html);
            socket->disconnectFromHost();
            return;
        }
        const QByteArray all = body(size);
        const bool half = path == u"/half";
        const bool slow = path == u"/slow" || path == u"/moved" || path == u"/fades";
        served_.insert(target);
        qint64 from = 0;
        if (range.startsWith("bytes=") && !half)
            from = range.mid(6).split('-').first().toLongLong();
        QByteArray head = from > 0 ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
        head += "Content-Type: application/octet-stream\r\nConnection: close\r\n";
        // The half-way server gives nothing to resume by.
        if (!half)
            head += "Accept-Ranges: bytes\r\nETag: \"v1\"\r\n";
        if (query.hasQueryItem(QStringLiteral("name")))
            head += "Content-Disposition: attachment; filename=\"" +
                    query.queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded).toUtf8() +
                    "\"\r\n";
        else
            head += "Content-Disposition: attachment\r\n";
        if (from > 0)
            head += "Content-Range: bytes " + QByteArray::number(from) + '-' +
                    QByteArray::number(size - 1) + '/' + QByteArray::number(size) + "\r\n";
        head += "Content-Length: " + QByteArray::number(size - from) + "\r\n\r\n";
        socket->write(head);
        if (half) {
            socket->write(all.left(size / 2));
            socket->flush();
            socket->disconnectFromHost();
            return;
        }
        if (!slow) {
            socket->write(all.mid(from));
            socket->disconnectFromHost();
            return;
        }
        auto* timer = new QTimer(socket);
        auto offset = std::make_shared<qint64>(from);
        connect(timer, &QTimer::timeout, socket, [socket, timer, all, offset] {
            if (socket->bytesToWrite() > 256 * 1024)
                return;
            socket->write(all.mid(*offset, 64 * 1024));
            *offset += 64 * 1024;
            if (*offset >= all.size()) {
                timer->stop();
                socket->disconnectFromHost();
            }
        });
        timer->start(20);
    }

    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> buffers_;
    QSet<QUrl> served_;
};

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

void pointDownloadsAt(const QString& configFolder, const QString& folder) {
    QDir().mkpath(configFolder);
    QFile dirs(QDir(configFolder).filePath(QStringLiteral("user-dirs.dirs")));
    QVERIFY(dirs.open(QIODevice::WriteOnly | QIODevice::Truncate));
    dirs.write("XDG_DOWNLOAD_DIR=\"" + QFile::encodeName(folder) + "\"\n");
}

} // namespace

class DownloadsOnWebEngineTest : public QObject {
    Q_OBJECT

    QTemporaryDir home;
    FileServer server;
    std::shared_ptr<ScriptedDialogs> dialogs;
    QWebEngineProfile* profile = nullptr;
    std::shared_ptr<QtDownloadService> service;
    std::unique_ptr<QWidget> holder;
    QtWebView* view = nullptr;

    QString folder() const { return home.filePath(QStringLiteral("Загрузки")); }
    QString config() const { return home.filePath(QStringLiteral("config")); }
    frmDownloads* window() { return registry().get<frmDownloads>(); }
    int rows() { return window()->rowCount(); }
    const downloads::DownloadRecord& last() { return window()->record(rows() - 1); }
    QString statusOfLast() {
        return window()
            ->rowWidget(rows() - 1)
            ->findChild<QLabel*>(QStringLiteral("status"))
            ->text();
    }
    QPushButton* buttonOfLast(const char* name) {
        return window()->rowWidget(rows() - 1)->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    bool waitEnded(int rowsBefore, int timeout = 20000) {
        return waitUntil(
            [&] {
                if (rows() <= rowsBefore)
                    return false;
                const RecordState state = last().state;
                return state == RecordState::Completed || state == RecordState::Failed ||
                       state == RecordState::Cancelled;
            },
            timeout);
    }
    // Runs a script in the page, one run at a time, until its answer is the one wanted. No
    // event loop runs inside the wait's own, and an answer that comes after the wait has
    // ended finds its state still there.
    bool waitForAnswer(const QString& script, std::function<bool(const QVariant&)> wanted) {
        struct Asking {
            bool running = false;
            bool answered = false;
        };
        const auto asking = std::make_shared<Asking>();
        return waitUntil([&] {
            if (!asking->running && !asking->answered) {
                asking->running = true;
                view->RunScript(script, 5000, [asking, wanted](std::optional<QVariant> result) {
                    asking->running = false;
                    asking->answered = result && wanted(*result);
                });
            }
            return asking->answered;
        });
    }
    // Waits until the page's link to href is there: the document asked for has loaded, not the
    // one before it, whose link may still be on screen.
    bool waitForLink(const QString& href) {
        return waitForAnswer(QStringLiteral("document.getElementById('l')?.getAttribute('href')"),
                             [href](const QVariant& answer) { return answer.toString() == href; });
    }
    // Clicks the link of the page once it has loaded.
    bool clickLink() {
        return waitForAnswer(QStringLiteral("(() => { const a = document.getElementById('l');"
                                            " if (a) a.click(); return !!a; })()"),
                             [](const QVariant& answer) { return answer.toBool(); });
    }
    // Navigates to an address that answers with a file; true once it has ended.
    bool download(const QString& address) {
        const int before = rows();
        view->Navigate(address);
        return waitEnded(before);
    }

private Q_SLOTS:
    void initTestCase() {
        test::failOnUnexpectedWarnings();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config()));
        pointDownloadsAt(config(), folder());
        QVERIFY(server.start());
        profile = new QWebEngineProfile(qApp);
        dialogs = std::make_shared<ScriptedDialogs>();
        service = std::make_shared<QtDownloadService>(profile);
        Services& s = services();
        s.dialogs = dialogs;
        s.settings = std::make_shared<SettingsStore>(home.filePath(QStringLiteral("test.ini")));
        s.appFolder = home.path();
        s.downloads = service;
        registerDownloadsWindows(registry());
        holder = std::make_unique<QWidget>();
        view = new QtWebView(holder.get(), dialogs, profile, QUrl(QStringLiteral("about:blank")));
        service->watch(view);
        holder->resize(640, 480);
        view->setGeometry(0, 0, 640, 480);
        holder->show();
    }

    void cleanupTestCase() {
        registry().destroyAll();
        holder.reset();
        services().downloads.reset();
        service.reset();
    }

    void aClickedLinkSavesTheSameBytesAndAGivenNameTwiceGetsANumber() {
        const QString file = QStringLiteral("/file?size=300000&name=data.bin");
        const int before = rows();
        view->Navigate(server.url(QStringLiteral("/page?href=") +
                                  QString::fromLatin1(QUrl::toPercentEncoding(file))));
        QVERIFY(waitForLink(file));
        QVERIFY(clickLink());
        QVERIFY(waitEnded(before));
        // The first download of the session shows the window.
        QVERIFY(window()->isVisible());
        QCOMPARE(last().state, RecordState::Completed);
        const QString first = QDir(folder()).filePath(QStringLiteral("data.bin"));
        QCOMPARE(last().path, first);
        QCOMPARE(contentsOf(first), body(300000));
        QCOMPARE(last().received, 300000);
        QVERIFY(statusOfLast().startsWith(QStringLiteral("Готово")));

        QVERIFY(download(server.url(file)));
        QCOMPARE(last().state, RecordState::Completed);
        QCOMPARE(last().path, QDir(folder()).filePath(QStringLiteral("data (1).bin")));
        QCOMPARE(contentsOf(first), body(300000));
        QCOMPARE(filesIn(folder()),
                 (QStringList{QStringLiteral("data (1).bin"), QStringLiteral("data.bin")}));
    }

    void aLongNameDownloadsAgainAndAgain() {
        const QString name = QString(300, u'д') + QStringLiteral(".bin");
        const QString file = QStringLiteral("/file?size=1000&name=") +
                             QString::fromLatin1(QUrl::toPercentEncoding(name));
        for (int copy = 0; copy < 3; ++copy) {
            QVERIFY(download(server.url(file)));
            QVERIFY2(last().state == RecordState::Completed, qPrintable(statusOfLast()));
            QCOMPARE(QFileInfo(last().path).fileName(),
                     downloads::numberedName(downloads::safeFileName(name), copy));
            QCOMPARE(contentsOf(last().path), body(1000));
        }
    }

    void namesFromTheServerAreMadeSafe_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent folder") << QStringLiteral("../../escape.txt");
        QTest::newRow("leading dot") << QStringLiteral(".profile");
        QTest::newRow("slash") << QStringLiteral("a/b.txt");
    }
    void namesFromTheServerAreMadeSafe() {
        QFETCH(QString, name);
        QVERIFY(download(server.url(QStringLiteral("/file?size=10&name=") +
                                    QString::fromLatin1(QUrl::toPercentEncoding(name)))));
        QCOMPARE(last().state, RecordState::Completed);
        const QFileInfo saved(last().path);
        QCOMPARE(saved.absolutePath(), QDir(folder()).absolutePath());
        QVERIFY2(!saved.fileName().startsWith(u'.'), qPrintable(saved.fileName()));
        QVERIFY(!saved.fileName().contains(u'/'));
        QCOMPARE(contentsOf(saved.filePath()), body(10));
        QVERIFY(!QFile::exists(home.filePath(QStringLiteral("escape.txt"))));
    }

    void aServerThatStopsHalfWayLeavesNoFileAndSaysWhy() {
        const QStringList before = filesIn(folder());
        QVERIFY(download(server.url(QStringLiteral("/half?size=400000"))));
        QCOMPARE(last().state, RecordState::Failed);
        QVERIFY2(statusOfLast().contains(QStringLiteral("Сервер")), qPrintable(statusOfLast()));
        QCOMPARE(filesIn(folder()), before);
        QVERIFY(buttonOfLast("retry")->isVisibleTo(window()));
    }

    void aRetryThatIsRedirectedCarriesOnItsRow() {
        const int before = rows();
        view->Navigate(server.url(QStringLiteral("/moved?size=4000000&name=moved.bin")));
        QVERIFY(waitUntil([&] { return rows() > before && last().received > 0; }));
        buttonOfLast("cancel")->click();
        QVERIFY(waitEnded(before));
        QCOMPARE(last().state, RecordState::Cancelled);
        const int count = rows();
        buttonOfLast("retry")->click();
        QVERIFY(waitUntil([&] { return last().state != RecordState::Running; }));
        QCOMPARE(rows(), count);
        QVERIFY2(last().state == RecordState::Completed, qPrintable(statusOfLast()));
        QCOMPARE(contentsOf(last().path), body(4000000));
    }

    void aRetryThatNeverStartsFailsItsRowAfterItsLimit() {
        const int before = rows();
        view->Navigate(server.url(QStringLiteral("/fades?size=4000000")));
        QVERIFY(waitUntil([&] { return rows() > before && last().received > 0; }));
        buttonOfLast("cancel")->click();
        QVERIFY(waitEnded(before));
        const int count = rows();
        service->setFetchStartLimit(std::chrono::milliseconds(300));
        const auto restore = qScopeGuard([this] { service->setFetchStartLimit(FetchStartLimit); });
        buttonOfLast("retry")->click();
        QCOMPARE(last().state, RecordState::Running);
        QVERIFY(waitUntil([&] { return last().state != RecordState::Running; }));
        QCOMPARE(rows(), count);
        QCOMPARE(last().state, RecordState::Failed);
        QCOMPARE(statusOfLast(), downloads::failureText(DownloadFailure::NotStarted));
        QVERIFY(buttonOfLast("retry")->isVisibleTo(window()));
    }

    void pauseAndResumeGiveTheSameBytes() {
        const int before = rows();
        view->Navigate(server.url(QStringLiteral("/slow?size=4000000&name=slow.bin")));
        QVERIFY(waitUntil([&] { return rows() > before && last().received > 0; }));
        buttonOfLast("pause")->click();
        QVERIFY(waitUntil([&] { return last().state == RecordState::Paused; }));
        QCOMPARE(buttonOfLast("pause")->text(), QStringLiteral("Продолжить"));
        QVERIFY(QFile::exists(downloads::partFilesOf(last().path).last()));
        QVERIFY(!QFile::exists(last().path));
        buttonOfLast("pause")->click();
        QVERIFY(waitEnded(before, 60000));
        QCOMPARE(last().state, RecordState::Completed);
        QCOMPARE(contentsOf(last().path), body(4000000));
    }

    void cancelRemovesThePartFile() {
        const int before = rows();
        const QStringList files = filesIn(folder());
        view->Navigate(server.url(QStringLiteral("/slow?size=4000000&name=cancelled.bin")));
        QVERIFY(waitUntil([&] { return rows() > before && last().received > 0; }));
        buttonOfLast("cancel")->click();
        QVERIFY(waitEnded(before));
        QCOMPARE(last().state, RecordState::Cancelled);
        QVERIFY(waitUntil([&] { return filesIn(folder()) == files; }));
    }

    void aFullDiskLeavesNothingBehindAndSaysSo() {
        test::ScratchMount disk(512 * 1024);
        if (!disk.failure().isEmpty())
            QSKIP(qPrintable(disk.failure()));
        pointDownloadsAt(config(), disk.path());
        const auto restore = qScopeGuard([this] { pointDownloadsAt(config(), folder()); });
        QVERIFY(download(server.url(QStringLiteral("/file?size=2000000&name=big.bin"))));
        QCOMPARE(last().state, RecordState::Failed);
        QCOMPARE(statusOfLast(), QStringLiteral("Нет свободного места на устройстве"));
        QVERIFY2(waitUntil([&] { return filesIn(disk.path()).isEmpty(); }),
                 qPrintable(filesIn(disk.path()).join(u' ')));
    }

    void aFolderThatCannotBeWrittenSaysSoAndWritesNothing() {
        test::ScratchMount disk(256 * 1024);
        if (!disk.failure().isEmpty())
            QSKIP(qPrintable(disk.failure()));
        QVERIFY(disk.makeReadOnly());
        pointDownloadsAt(config(), disk.path());
        const auto restore = qScopeGuard([this] { pointDownloadsAt(config(), folder()); });
        const int before = rows();
        view->Navigate(server.url(QStringLiteral("/file?size=1000&name=ro.bin")));
        QVERIFY(waitEnded(before));
        QCOMPARE(last().state, RecordState::Failed);
        QCOMPARE(statusOfLast(), QStringLiteral("Нет доступа на запись в папку"));
        QVERIFY(filesIn(disk.path()).isEmpty());
    }

    void theFourthDownloadWithoutAGestureAsks() {
        // A navigation starts the count afresh.
        view->Navigate(server.url(QStringLiteral("/page?href=x")));
        QVERIFY(waitForLink(QStringLiteral("x")));
        const int before = rows();
        dialogs->messageAnswers.enqueue(DialogAnswer::No);
        const QString script = QStringLiteral(
            "for (let i = 0; i < 5; ++i) { const a = document.createElement('a');"
            " a.href = '/file?size=5&name=f' + i + '.txt'; a.download = ''; a.click(); }");
        const int asked = dialogs->shown.size();
        view->RunScript(script, 5000, {});
        QVERIFY2(waitUntil([&] { return rows() - before == 3 && dialogs->shown.size() > asked; }),
                 qPrintable(QStringLiteral("%1 rows, %2 questions")
                                .arg(rows() - before)
                                .arg(dialogs->shown.size() - asked)));
        runEventsFor(500);
        QCOMPARE(rows() - before, 3);
        QCOMPARE(dialogs->shown.size(), asked + 1);
        QVERIFY(
            dialogs->last().text.startsWith(QStringLiteral("Страница 127.0.0.1 хочет сохранить")));
    }

    void theSettingAsksWhereToSaveAndACancelSavesNothing() {
        auto* ask = window()->findChild<QCheckBox*>(QStringLiteral("askWhere"));
        ask->setChecked(true);
        const auto restore = qScopeGuard([ask] { ask->setChecked(false); });
        QVERIFY(services().settings->GetBool(config::DownloadsSection, config::AskWhereToSaveKey,
                                             false));
        QTemporaryDir elsewhere;
        const QString chosen = elsewhere.filePath(QStringLiteral("выбранный.bin"));
        dialogs->saveAnswers.enqueue(chosen);
        QVERIFY(download(server.url(QStringLiteral("/file?size=1000&name=asked.bin"))));
        QCOMPARE(dialogs->last().kind, ScriptedDialogs::Shown::Kind::SaveFile);
        QCOMPARE(last().path, chosen);
        QCOMPARE(contentsOf(chosen), body(1000));

        // Cancelled: no row, no file.
        const int count = rows();
        const int shown = dialogs->shown.size();
        const QStringList files = filesIn(folder());
        view->Navigate(server.url(QStringLiteral("/file?size=1000&name=refused.bin")));
        QVERIFY(waitUntil([&] { return dialogs->shown.size() > shown; }));
        runEventsFor(300);
        QCOMPARE(rows(), count);
        QCOMPARE(filesIn(folder()), files);
    }

    void thePageMenusSaveLinkAsksWhereToSave() {
        const QString file = QStringLiteral("/file?size=2000&name=link.bin");
        view->Navigate(server.url(QStringLiteral("/page?href=") +
                                  QString::fromLatin1(QUrl::toPercentEncoding(file)) +
                                  QStringLiteral("&big=1")));
        QVERIFY(waitUntil([&] { return view->LocationURL().contains(QStringLiteral("big=1")); }));
        QWebEngineView* engine = view->engineView();
        QVERIFY(waitForLink(file));
        QTemporaryDir elsewhere;
        const QString chosen = elsewhere.filePath(QStringLiteral("ссылка.bin"));
        dialogs->saveAnswers.enqueue(chosen);
        QWidget* surface = engine->focusProxy();
        QVERIFY(waitUntil([&] {
            QTest::mouseMove(surface, QPoint(60, 60));
            QTest::mouseClick(surface, Qt::RightButton, {}, QPoint(60, 60));
            runEventsFor(100);
            return engine->lastContextMenuRequest() &&
                   !engine->lastContextMenuRequest()->linkUrl().isEmpty();
        }));
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<QMenu*>(top))
                top->close();
        const int before = rows();
        engine->page()->action(QWebEnginePage::DownloadLinkToDisk)->trigger();
        QVERIFY(waitEnded(before));
        QCOMPARE(dialogs->last().kind, ScriptedDialogs::Shown::Kind::SaveFile);
        QCOMPARE(last().state, RecordState::Completed);
        QCOMPARE(last().path, chosen);
        QCOMPARE(contentsOf(chosen), body(2000));
    }

    void aPdfOpensInTheViewerNotAsADownload() {
        const int before = rows();
        view->Navigate(server.url(QStringLiteral("/pdf")));
        QVERIFY(waitForAnswer(
            QStringLiteral("(document.querySelector('embed') || {}).type || ''"),
            [](const QVariant& type) { return type.toString() == u"application/pdf"; }));
        QCOMPARE(rows(), before);
    }

    void theListSurvivesARestart() {
        QVERIFY(download(server.url(QStringLiteral("/file?size=7&name=kept.bin"))));
        const int count = rows();
        const downloads::DownloadRecord kept = last();
        window()->saveBeforeEnd();
        registry().destroyAll();
        QCOMPARE(rows(), count);
        QCOMPARE(last().path, kept.path);
        QCOMPARE(last().state, RecordState::Completed);
        QCOMPARE(last().address, kept.address);
        // Every row here has ended: "Очистить список" takes them all, in the file too.
        window()->findChild<QPushButton*>(QStringLiteral("clearList"))->click();
        QCOMPARE(rows(), 0);
        registry().destroyAll();
        QCOMPARE(rows(), 0);
        QVERIFY(QFile::exists(kept.path));
    }

    void aDownloadRunningWhenTheProgramIsKilledShowsInterrupted() {
        if (qEnvironmentVariableIsSet("VELMORA_DOWNLOAD_CHILD"))
            return;
        QTemporaryDir childFolder;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELMORA_DOWNLOAD_CHILD"), childFolder.path());
        // The child's own temporary files go with the folder: it cannot clean up after a kill.
        env.insert(QStringLiteral("TMPDIR"), childFolder.path());
        env.insert(QStringLiteral("VELMORA_DOWNLOAD_URL"),
                   server.url(QStringLiteral("/slow?size=20000000&name=killed.bin")));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("downloadUntilKilled")});
        const QString list = QDir(childFolder.path()).filePath(QStringLiteral("downloads.lst"));
        // The bytes received so far are written with the row while it runs.
        const auto listed = [&] {
            const QList<downloads::DownloadRecord> rows =
                downloads::readDownloadList(contentsOf(list));
            return rows.isEmpty() ? downloads::DownloadRecord{} : rows.first();
        };
        // (A row read back while it runs is an interrupted one.)
        QVERIFY(waitUntil(
            [&] {
                const downloads::DownloadRecord row = listed();
                return row.state == RecordState::Interrupted && row.received > 0;
            },
            30000));
        child.kill();
        QVERIFY(child.waitForFinished());
        const downloads::DownloadRecord killed = listed();
        QVERIFY(killed.received < 20000000);
        QVERIFY(QFileInfo(downloads::partFilesOf(killed.path).last()).size() >= killed.received);

        const QString appFolder = services().appFolder;
        services().appFolder = childFolder.path();
        const auto restore = qScopeGuard([&] { services().appFolder = appFolder; });
        registry().destroyAll();
        QCOMPARE(rows(), 1);
        QCOMPARE(last().state, RecordState::Interrupted);
        QVERIFY(last().path.endsWith(QStringLiteral("killed.bin")));
        QCOMPARE(last().received, killed.received);
        QVERIFY2(statusOfLast().startsWith(downloads::sizeText(killed.received) +
                                           QStringLiteral(" из ")),
                 qPrintable(statusOfLast()));
        QCOMPARE(buttonOfLast("pause")->text(), QStringLiteral("Продолжить"));
        // The engine cannot take up an earlier run's file: "Продолжить" starts over.
        const int before = rows() - 1;
        buttonOfLast("pause")->click();
        QVERIFY(waitEnded(before, 60000));
        QCOMPARE(last().state, RecordState::Completed);
        QCOMPARE(contentsOf(last().path), body(20000000));
        QCOMPARE(filesIn(QFileInfo(last().path).absolutePath()).filter(QStringLiteral("killed")),
                 QStringList{QStringLiteral("killed.bin")});
        registry().destroyAll();
    }

    // The child of the case above: downloads until it is killed.
    void downloadUntilKilled() {
        const QString appFolder = qEnvironmentVariable("VELMORA_DOWNLOAD_CHILD");
        if (appFolder.isEmpty())
            QSKIP("run by aDownloadRunningWhenTheProgramIsKilledShowsInterrupted");
        services().appFolder = appFolder;
        pointDownloadsAt(config(), appFolder);
        view->Navigate(qEnvironmentVariable("VELMORA_DOWNLOAD_URL"));
        waitUntil([] { return false; }, 60000);
    }
};

VELMORA_WEBENGINE_TEST_MAIN(DownloadsOnWebEngineTest)
#include "tst_DownloadsOnWebEngine.moc"
