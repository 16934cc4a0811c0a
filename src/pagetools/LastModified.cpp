#include "pagetools/LastModified.h"

#include "app/Config.h"
#include "app/MainWindow.h"
#include "app/Services.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace velmora::pagetools {

std::optional<QString> russianWeekday(QStringView abbreviation) {
    static const std::pair<QStringView, QStringView> days[] = {
        {u"Mon", u"Понедельник"}, {u"Tue", u"Вторник"}, {u"Wed", u"Среда"},
        {u"Thu", u"Четверг"},     {u"Fri", u"Пятница"}, {u"Sat", u"суббота"},
        {u"Sun", u"воскресенье"},
    };
    for (const auto& [english, russian] : days)
        if (abbreviation == english)
            return russian.toString();
    return std::nullopt;
}

QString lastModifiedText(const std::optional<QString>& header) {
    if (!header)
        return {};
    const QString day = header->left(3);
    if (day.isEmpty())
        return QStringLiteral("Невозможно узнать последнее обноление страницы.\r\n"
                              "Скорее всего эта страница создана скриптом");
    return QStringLiteral("Дата последнего обновления страницы: ") +
           russianWeekday(day).value_or(day) + header->mid(3);
}

LastModifiedFetcher::LastModifiedFetcher(QObject* parent, int timeoutMs)
    : QObject(parent)
    , network_(new QNetworkAccessManager(this))
    , timeoutMs_(timeoutMs) {}

void LastModifiedFetcher::fetch(const QString& address, Done done) {
    const QUrl url(address);
    if (url.scheme() != u"http" && url.scheme() != u"https") {
        // Answered from the event loop, as a fetch is.
        QTimer::singleShot(0, this, [done = std::move(done)] { done(std::nullopt); });
        return;
    }
    busy_ = true;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    QNetworkReply* reply = network_->get(request);
    // The time limit covers the whole fetch, however slowly the page trickles in.
    auto timedOut = std::make_shared<bool>(false);
    QTimer::singleShot(timeoutMs_, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    // The content is read and dropped as it comes, so a large page costs no memory.
    connect(reply, &QNetworkReply::readyRead, reply,
            [reply] { reply->skip(reply->bytesAvailable()); });
    connect(reply, &QNetworkReply::finished, this, [this, reply, timedOut, done = std::move(done)] {
        reply->deleteLater();
        busy_ = false;
        // Any answer of the server counts (an error page too); no answer, or one that did not
        // end in time, is a failed fetch.
        if (*timedOut || !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
            done(std::nullopt);
            return;
        }
        // Header names are found whatever their case.
        done(QString::fromLatin1(reply->rawHeader("Last-Modified")));
    });
}

void GetLastModifiedText(const QString& address, LastModifiedFetcher& fetcher,
                         std::function<void(const QString& text)> done) {
    fetcher.fetch(address, [done = std::move(done)](const std::optional<QString>& header) {
        done(lastModifiedText(header));
    });
}

void ShowLastModified() {
    BrowserWindow* main = mainWindow();
    if (main == nullptr)
        return;
    // The main window's transfer control, made at its first use.
    auto* fetcher = main->findChild<LastModifiedFetcher*>(QString(), Qt::FindDirectChildrenOnly);
    if (fetcher == nullptr) {
        fetcher = new LastModifiedFetcher(main);
        fetcher->setObjectName(QStringLiteral("Inet1"));
    }
    if (fetcher->busy())
        return;
    const QPointer<BrowserWindow> owner = main;
    main->setCursor(Qt::BusyCursor);
    GetLastModifiedText(main->webView()->LocationURL(), *fetcher, [owner](const QString& text) {
        if (owner)
            owner->unsetCursor();
        services().dialogs->message(owner, text + u'.', config::MessageTitle, DialogButtons::Ok,
                                    DialogIcon::None);
    });
}

} // namespace velmora::pagetools
