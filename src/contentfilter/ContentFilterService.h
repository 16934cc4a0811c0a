#pragma once

#include "contentfilter/FilterEngine.h"
#include "contentfilter/FilterState.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

namespace velmora::contentfilter {

// One list of filters the user has: a copy the system ships (Debian's EasyList and
// EasyPrivacy) or a subscription by address, fetched and kept in the data folder.
struct FilterList {
    QString id; // its stored copy is <id>.txt
    QString name;
    QString address;    // a subscription's address; empty for a list of the system's
    QString systemPath; // the file of a list of the system's
    QDateTime updated;  // the last fetch that gave a good copy, or told it was still good
    QString etag;
    QString lastModified;
    int expiryHours = 0;
    // Why the last fetch or read failed, in words; empty when it did not.
    QString error;
    ListStats stats;

    bool subscription() const { return !address.isEmpty(); }
};

// The lists the window offers to subscribe to.
struct OfferedList {
    QString name;
    QString address;
};
const QList<OfferedList>& offeredLists();

// The name under which the user's own rules reach the engine and the window.
inline const QString UserRulesName = QStringLiteral("Мои правила");

// The folders where Debian's webext-ublock-origin-chromium keeps its copies of EasyList and
// EasyPrivacy.
QStringList systemListFolders();

// The content filter of the program: the lists, the user's rules and choices, the engine built
// from them (off the UI thread, through the compiled cache) and the state the web view reads.
class ContentFilterService final : public QObject {
    Q_OBJECT
public:
    struct Setup {
        QString dataFolder;  // the stored copies, lists.json, my-rules.txt
        QString cacheFolder; // the compiled engine
        QStringList systemFolders = systemListFolders();
        QString version;
        // The settings store: on/off and the sites let through.
        std::function<QString(const QString& key, const QString& defaultValue)> readSetting;
        std::function<void(const QString& key, const QString& value)> writeSetting;
        // A fetch that receives nothing for this long is given up.
        int stallTimeoutMs = 30000;
        // No list, fetched or read, may be larger.
        qint64 maxListBytes = 32LL * 1024 * 1024;
    };

    explicit ContentFilterService(Setup setup);
    ~ContentFilterService() override;

    const std::shared_ptr<FilterState>& state() const { return state_; }

    // Reads the lists (a first start takes the system's copies), builds the first engine off
    // the UI thread (requests wait for it) and fetches the subscriptions that are due.
    void start();

    const QList<FilterList>& lists() const { return lists_; }
    bool enabled() const { return state_->enabled(); }
    void setEnabled(bool enabled);

    QString userRules() const { return userRules_; }
    // Stores the rules and builds a new engine; false, with the reason, when they could not be
    // stored.
    bool setUserRules(const QString& rules, QString* error);

    // Subscribes to a list by its http(s) address and fetches it; false, with the reason, for
    // an address that is no such address or is there already.
    bool addList(const QString& address, QString* error);
    void removeList(const QString& id);

    // Fetches every subscription now ("Обновить сейчас"), or those whose copy has expired.
    void updateNow();
    void updateDue();
    // Stops the fetches under way; their lists keep what they had.
    void stopUpdate();
    bool updating() const { return !fetches_.isEmpty(); }
    bool fetching(const QString& id) const { return fetches_.contains(id); }
    // What the user's own rules gave.
    const ListStats& userRulesStats() const { return userRulesStats_; }

    QStringList allowedSites() const { return allowedSites_; }
    bool siteAllowed(const QString& host) const;
    void setSiteAllowed(const QString& host, bool allowed);

    bool building() const { return building_; }
    // What the last build said about its cache and the lists it could not read.
    QStringList buildNotes() const { return buildNotes_; }
    // Whether the last engine came from the compiled cache, and how long it took.
    bool lastFromCache() const { return lastFromCache_; }
    qint64 lastBuildMs() const { return lastBuildMs_; }

Q_SIGNALS:
    // The lists, their counts or their state changed.
    void listsChanged();
    // A new engine is in use.
    void engineChanged();
    // The fetches of an update: done of total, and when all are done.
    void updateProgress(int done, int total);
    void updateFinished();
    // The counts of blocked requests changed.
    void blockedChanged();

private:
    void readLists();
    void writeLists();
    void rebuild();
    void fetch(FilterList& list);
    void onFetched(QNetworkReply* reply, const QString& id);
    FilterList* find(const QString& id);
    QString copyPath(const QString& id) const;

    Setup setup_;
    std::shared_ptr<FilterState> state_ = std::make_shared<FilterState>();
    QList<FilterList> lists_;
    QString userRules_;
    // Whether the system's lists were ever taken in.
    bool systemOffered_ = false;
    ListStats userRulesStats_;
    QStringList allowedSites_;
    QNetworkAccessManager* network_;
    QHash<QString, QPointer<QNetworkReply>> fetches_;
    int fetchesTotal_ = 0;
    int fetchesDone_ = 0;
    QTimer dueCheck_;
    // Builds run one at a time; a change during a build asks for one more.
    bool building_ = false;
    bool rebuildWanted_ = false;
    bool fetchedAfterStart_ = false;
    QStringList buildNotes_;
    // What the start found wrong with the stored rules and lists: shown beside every build's.
    QStringList startNotes_;
    bool lastFromCache_ = false;
    qint64 lastBuildMs_ = 0;
    // Tells the build's thread whether this service is still there to take its result.
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};

} // namespace velmora::contentfilter
