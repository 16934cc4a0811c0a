#pragma once

#include "platform/Downloads.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <chrono>
#include <memory>

class QWebEngineDownloadRequest;
class QWebEnginePage;
class QWebEngineProfile;

namespace velmora {

class QtWebView;

// A download of Qt WebEngine.
class QtDownloadItem final : public DownloadItem {
    Q_OBJECT
public:
    QtDownloadItem(QWebEngineDownloadRequest* request, QObject* parent);

    QUrl url() const override;
    QString path() const override;
    State state() const override;
    qint64 receivedBytes() const override;
    qint64 totalBytes() const override;
    DownloadFailure failure() const override;
    void pause() override;
    void resume() override;
    void cancel() override;

    // Chromium took the download up again (it resumes one that broke off by itself) and Qt
    // asked for it anew: the new request carries on this item.
    void follow(QWebEngineDownloadRequest* request);

private:
    QPointer<QWebEngineDownloadRequest> request_;
    QUrl url_;
    QString path_;
};

// The downloads of a Qt WebEngine profile. Pages of the profile are watched one by one
// (watchPage): their clicks and keys count as the user's gestures, their menu's "Save link"
// and "Save image" ask where to save. The profile's PDF viewer is switched on, so a PDF
// opens in the page and its own save button downloads it.
class QtDownloadService final : public DownloadService {
    Q_OBJECT
public:
    explicit QtDownloadService(QWebEngineProfile* profile, QObject* parent = nullptr);
    ~QtDownloadService() override;

    void watch(QtWebView* view);
    void watchPage(QWebEnginePage* page);
    void fetch(const QUrl& url, const QString& path, FetchDone done) override;

    void setFetchStartLimit(std::chrono::milliseconds limit) { fetchStartLimit_ = limit; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Origin {
        quintptr page = 0;
        bool userGesture = false;
        bool chooseLocation = false;
    };
    Origin originOf(const QUrl& url);
    void onRequested(QWebEngineDownloadRequest* request);
    QtDownloadItem* accept(QWebEngineDownloadRequest* request, const QString& path);

    QPointer<QWebEngineProfile> profile_;
    QHash<quintptr, QPointer<QWebEnginePage>> watched_;
    // Pages by key: when the user last clicked or typed in them, and when their menu last
    // asked to save a link or a picture (milliseconds of a monotonic clock).
    QHash<quintptr, qint64> gestures_;
    QHash<quintptr, qint64> saveAsked_;
    // The address the user last typed in each page, and the last one the page followed.
    QHash<quintptr, QUrl> typed_;
    QHash<quintptr, QUrl> followed_;
    void expire(const QString& token);

    // The hidden page that fetches retries, and the fetches it has not yet seen start, by the
    // name each was asked for under: a token of its own, which the engine gives back as the
    // download's suggested name whatever the server answers and wherever it redirects.
    std::unique_ptr<QWebEnginePage> fetcher_;
    struct Fetch {
        QString path;
        FetchDone done;
    };
    QHash<QString, Fetch> fetches_;
    // Fetches given up on: should one start after all, it is cancelled.
    QSet<QString> expired_;
    std::chrono::milliseconds fetchStartLimit_ = FetchStartLimit;
    // The items by the engine's download id.
    QHash<quint32, QPointer<QtDownloadItem>> items_;
};

} // namespace velmora
