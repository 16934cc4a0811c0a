/*
 * Keeps the user's filter lists, downloads their updates and has them compiled into the engine
 * that judges requests. Startup loads the settings, the user's own rules and the saved lists, then
 * rebuild() reads the sources on a pool thread and puts the engine into the shared FilterState.
 * Stats and errors come back through a queued call, so the worker handles copies and leaves the
 * service's members alone. A download runs from fetch() to onFetched(), one per list id, and a
 * newly stored copy leads to another rebuild. The on/off switch and the allowed sites go straight
 * into the state and need no new engine.
 */
#include "contentfilter/ContentFilterService.h"

#include "app/TextFile.h"
#include "contentfilter/FilterCache.h"
#include "contentfilter/FilterListText.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThreadPool>
#include <cstdio>
#include <exception>

namespace velmora::contentfilter {

namespace {

const QString EnabledKey = QStringLiteral("Enabled");
const QString AllowedSitesKey = QStringLiteral("AllowedSites");
const QString ListsFile = QStringLiteral("lists.json");
const QString UserRulesFile = QStringLiteral("my-rules.txt");
const QString CacheFile = QStringLiteral("contentfilter.cache");
// 60 * 60 * 1000 is 3,600,000 ms, one hour. Expiry is counted in hours too, so a list is noticed
// within about an hour of falling due.
constexpr int DueCheckMs = 60 * 60 * 1000;

// The id is saved in lists.json and compared on the next start, so a changed id would make an
// already taken list look like a new one.
struct SystemList {
    QString id;
    QString name;
    QString file; // below the folder of Debian's copies
};
const SystemList SystemLists[] = {
    {QStringLiteral("debian-easylist"), QStringLiteral("EasyList"),
     QStringLiteral("easylist/easylist.txt")},
    {QStringLiteral("debian-easyprivacy"), QStringLiteral("EasyPrivacy"),
     QStringLiteral("easylist/easyprivacy.txt")},
};

// The whole file, when it is no larger than `limit`; otherwise why not.
QByteArray readBounded(const QString& path, qint64 limit, QString* error) {
    // An empty result may also be an empty file, so callers must look at `error`, which is written
    // only on failure.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("файл %1 не читается: %2")
                     .arg(QDir::toNativeSeparators(path), file.errorString());
        return {};
    }
    // The size is checked before anything is read, so an oversized file never takes up memory. The
    // message divides in whole numbers: a limit of 52,428,800 bytes is shown as 50.
    if (file.size() > limit) {
        *error = QStringLiteral("файл %1 больше %2 МБ и оставлен без внимания")
                     .arg(QDir::toNativeSeparators(path))
                     .arg(limit / (1024 * 1024));
        return {};
    }
    return file.readAll();
}

// Makes the folder first, since on a first start it may not exist. `error` is touched only when
// the write fails.
bool writeWhole(const QString& path, const QByteArray& bytes, QString* error) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString reason;
    if (textfile::writeAtomically(path, bytes, &reason))
        return true;
    *error = QStringLiteral("файл не записан: %1").arg(reason);
    return false;
}

QString normalHost(const QString& host) {
    QString site = host.trimmed().toLower();
    if (site.startsWith(u"www."))
        site = site.mid(4);
    return site;
}

FilterState::Sites siteList(const QStringList& sites) {
    FilterState::Sites list;
    for (const QString& site : sites)
        list.push_back(site.toStdString());
    return list;
}

} // namespace

// addList() compares these addresses with its normalized, fully encoded one to find the display
// name, so they must be written in that form.
const QList<OfferedList>& offeredLists() {
    static const QList<OfferedList> lists = {
        {QStringLiteral("EasyList"), QStringLiteral("https://easylist.to/easylist/easylist.txt")},
        {QStringLiteral("EasyPrivacy"),
         QStringLiteral("https://easylist.to/easylist/easyprivacy.txt")},
        {QStringLiteral("RU AdList"),
         QStringLiteral("https://easylist-downloads.adblockplus.org/advblock.txt")},
    };
    return lists;
}

QStringList systemListFolders() {
    return {QStringLiteral("/usr/share/chromium/extensions/ublock-origin/assets/thirdparties"),
            QStringLiteral("/usr/share/webext/ublock-origin/assets/thirdparties")};
}

// The timer is only prepared here. Nothing is read, fetched or built until start() is called.
ContentFilterService::ContentFilterService(Setup setup)
    : setup_(std::move(setup))
    , network_(new QNetworkAccessManager(this)) {
    dueCheck_.setInterval(DueCheckMs);
    connect(&dueCheck_, &QTimer::timeout, this, &ContentFilterService::updateDue);
    state_->blockedChanged = [this] { Q_EMIT blockedChanged(); };
}

ContentFilterService::~ContentFilterService() {
    // Other holders of the shared state, such as a running build, can outlive the service, and
    // this callback captures `this`.
    state_->blockedChanged = nullptr;
    *alive_ = false;
    for (const QPointer<QNetworkReply>& reply : std::as_const(fetches_))
        if (reply)
            reply->abort();
}

// The id becomes a file name as it stands, which is why readLists() turns down ids with a slash or
// a leading dot.
QString ContentFilterService::copyPath(const QString& id) const {
    return QDir(setup_.dataFolder).filePath(id + QStringLiteral(".txt"));
}

// The pointer goes into lists_ itself, so it must not be kept across an append or a removal.
FilterList* ContentFilterService::find(const QString& id) {
    for (FilterList& list : lists_)
        if (list.id == id)
            return &list;
    return nullptr;
}

void ContentFilterService::start() {
    // Only "false", in any letter case, turns filtering off. A missing or unknown value leaves it
    // on.
    state_->setEnabled(setup_.readSetting(EnabledKey, QStringLiteral("True")).toLower() !=
                       u"false");
    // The sites are stored as one string with spaces between them. Skipping empty parts makes an
    // empty setting an empty list, not a list with one empty site.
    allowedSites_ = setup_.readSetting(AllowedSitesKey, {}).split(u' ', Qt::SkipEmptyParts);
    state_->setAllowedSites(siteList(allowedSites_));
    QString error;
    if (QFileInfo::exists(QDir(setup_.dataFolder).filePath(UserRulesFile)))
        userRules_ = QString::fromUtf8(readBounded(QDir(setup_.dataFolder).filePath(UserRulesFile),
                                                   setup_.maxListBytes, &error));
    // Start notes are kept apart because each finished build replaces buildNotes_ and puts these
    // in front again.
    if (!error.isEmpty())
        startNotes_.append(error);
    readLists();
    for (const QString& note : std::as_const(startNotes_))
        std::fprintf(stderr, "velmora: %s\n", qUtf8Printable(note));
    // The session's first requests wait for this engine.
    state_->expectEngine();
    // Must follow expectEngine(): the worker ends that wait through setEngine() or markReady(),
    // and could otherwise do so before it had begun.
    rebuild();
    dueCheck_.start();
}

void ContentFilterService::readLists() {
    const QString path = QDir(setup_.dataFolder).filePath(ListsFile);
    if (QFileInfo::exists(path)) {
        QString error;
        const QByteArray bytes = readBounded(path, setup_.maxListBytes, &error);
        QJsonParseError parse{};
        const QJsonObject root = QJsonDocument::fromJson(bytes, &parse).object();
        // The read error is tested along with the parse error, because a failed read leaves empty
        // bytes, which are not valid JSON either. The note then gives the read error as the
        // reason.
        if (!error.isEmpty() || parse.error != QJsonParseError::NoError) {
            // The subscriptions it held are the user's: the file is kept aside, never
            // written over by the lists taken anew.
            const QString aside =
                path + QStringLiteral(".bad-") +
                QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
            const QString kept = QFile::rename(path, aside)
                                     ? QStringLiteral("; прежний файл сохранён как %1")
                                           .arg(QDir::toNativeSeparators(aside))
                                     : QStringLiteral("; прежний файл не удалось сохранить");
            startNotes_.append((error.isEmpty()
                                    ? QStringLiteral("файл %1 испорчен (%2): списки взяты заново")
                                          .arg(QDir::toNativeSeparators(path), parse.errorString())
                                    : error) +
                               kept);
        } else {
            systemOffered_ = root.value(u"systemOffered").toBool();
            for (const QJsonValue& value : root.value(u"lists").toArray()) {
                const QJsonObject item = value.toObject();
                FilterList list;
                list.id = item.value(u"id").toString();
                // The id names a file in the data folder, so "../x" or ".x" is dropped. For a
                // repeated id the first entry wins.
                if (list.id.isEmpty() || list.id.contains(u'/') || list.id.startsWith(u'.') ||
                    find(list.id) != nullptr)
                    continue;
                list.name = item.value(u"name").toString();
                list.address = item.value(u"address").toString();
                list.systemPath = item.value(u"systemPath").toString();
                // A missing or unreadable date gives an invalid QDateTime, which updateDue() takes
                // as due at once.
                list.updated =
                    QDateTime::fromString(item.value(u"updated").toString(), Qt::ISODate);
                list.etag = item.value(u"etag").toString();
                list.lastModified = item.value(u"lastModified").toString();
                list.expiryHours = item.value(u"expiryHours").toInt(DefaultExpiryHours);
                list.error = item.value(u"error").toString();
                lists_.append(list);
            }
        }
    }
    if (systemOffered_)
        return;
    // A first start, or the first since Debian's copies came: they are the lists in use.
    for (const SystemList& system : SystemLists) {
        // The folders are tried in order and the first one holding the file wins, so a list
        // present in two folders is taken once.
        for (const QString& folder : std::as_const(setup_.systemFolders)) {
            const QString file = QDir(folder).filePath(system.file);
            if (!QFileInfo(file).isFile() || find(system.id) != nullptr)
                continue;
            FilterList list;
            list.id = system.id;
            list.name = system.name;
            list.systemPath = file;
            lists_.append(list);
            // Set only when a file was found. A start without Debian's copies leaves it false, and
            // the next start looks again.
            systemOffered_ = true;
            break;
        }
    }
    // Reached only if the flag was false on entry, so being true here means that lists were added
    // just now and need saving.
    if (systemOffered_)
        writeLists();
}

// Saves what readLists() reads back, so a new field has to be added in both places. The stats are
// left out, as each build supplies them again.
void ContentFilterService::writeLists() {
    QJsonArray items;
    for (const FilterList& list : std::as_const(lists_)) {
        items.append(QJsonObject{
            {QStringLiteral("id"), list.id},
            {QStringLiteral("name"), list.name},
            {QStringLiteral("address"), list.address},
            {QStringLiteral("systemPath"), list.systemPath},
            {QStringLiteral("updated"), list.updated.toString(Qt::ISODate)},
            {QStringLiteral("etag"), list.etag},
            {QStringLiteral("lastModified"), list.lastModified},
            {QStringLiteral("expiryHours"), list.expiryHours},
            {QStringLiteral("error"), list.error},
        });
    }
    const QString path = QDir(setup_.dataFolder).filePath(ListsFile);
    // Once the system's lists were taken, they are not taken again, even when the user has
    // removed them.
    QJsonObject root{{QStringLiteral("systemOffered"), systemOffered_},
                     {QStringLiteral("lists"), items}};
    QString error;
    // A failed write is reported but not undone: the lists in memory stay as they are for this
    // session.
    if (!writeWhole(path, QJsonDocument(root).toJson(), &error)) {
        std::fprintf(stderr, "velmora: %s\n", qUtf8Printable(error));
        buildNotes_.append(error);
    }
}

void ContentFilterService::rebuild() {
    // One build runs at a time. Calls made meanwhile only raise a flag, so three changes during a
    // build lead to one further build, which sees all three.
    if (building_) {
        rebuildWanted_ = true;
        return;
    }
    building_ = true;
    rebuildWanted_ = false;
    struct Source {
        QString id;
        QString path;
    };
    std::vector<Source> sources;
    for (const FilterList& list : std::as_const(lists_)) {
        // A subscription is read from its own downloaded copy, a system list straight from the
        // file Debian's package installed.
        const QString path = list.subscription() ? copyPath(list.id) : list.systemPath;
        // A subscription whose first fetch has not succeeded yet has no copy to read.
        if (list.subscription() && !QFileInfo::exists(path))
            continue;
        sources.push_back({list.id, path});
    }
    // From here on the values the job needs are copied into locals, which the lambda captures by
    // value. It must not reach for members, since the service may change or be gone while it runs.
    const std::string userRules = userRules_.toStdString();
    const QString cachePath = QDir(setup_.cacheFolder).filePath(CacheFile);
    const QString version = setup_.version;
    const qint64 limit = setup_.maxListBytes;
    std::shared_ptr<FilterState> state = state_;
    QPointer<ContentFilterService> self(this);
    std::shared_ptr<std::atomic<bool>> alive = alive_;
    QThreadPool::globalInstance()->start([=] {
        std::vector<ListText> texts;
        QHash<QString, QString> readErrors;
        for (const Source& source : sources) {
            QString error;
            QByteArray bytes = readBounded(source.path, limit, &error);
            // An unreadable list is left out and its error remembered under its id. The others are
            // still built.
            if (!error.isEmpty()) {
                readErrors.insert(source.id, error);
                continue;
            }
            texts.push_back({source.id.toStdString(), bytes.toStdString()});
        }
        // Added even when empty, under a fixed name by which the stats of the user's rules are
        // found again after the build.
        texts.push_back({UserRulesName.toStdString(), userRules});
        EngineLoad load;
        try {
            load = loadOrBuildEngine(texts, version, cachePath);
        } catch (const std::exception& failure) {
            // Out of memory, most likely: the last good engine stays in use.
            load.engine = state->engine();
            load.notes.append(QStringLiteral("фильтры не собраны: %1; в работе прежние")
                                  .arg(QString::fromLocal8Bit(failure.what())));
        }
        // Straight from here: the first page's requests wait for this, not for the UI thread.
        if (load.engine)
            state->setEngine(load.engine);
        else
            state->markReady();
        // The flag is shared, so it can be read here even after the service is destroyed.
        if (!*alive)
            return;
        // Posted to the application object, not to the service, which could be destroyed at any
        // moment as seen from this thread. `self` is then tested on the thread where the call
        // runs.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, load = std::move(load), readErrors] {
                if (!self)
                    return;
                ContentFilterService& service = *self;
                service.building_ = false;
                service.lastFromCache_ = load.fromCache;
                service.lastBuildMs_ = load.milliseconds;
                service.buildNotes_ = service.startNotes_ + load.notes;
                for (const QString& note : load.notes)
                    std::fprintf(stderr, "velmora: %s\n", qUtf8Printable(note));
                static const std::vector<ListStats> none;
                const std::vector<ListStats>& stats = load.engine ? load.engine->stats() : none;
                service.userRulesStats_ = {};
                for (const ListStats& one : stats)
                    if (QString::fromStdString(one.name) == UserRulesName)
                        service.userRulesStats_ = one;
                for (FilterList& list : service.lists_) {
                    // Cleared first, so a list that took no part in this build does not keep the
                    // numbers of an earlier one.
                    list.stats = {};
                    for (const ListStats& one : stats)
                        if (QString::fromStdString(one.name) == list.id)
                            list.stats = one;
                    // A read error replaces what was there. After a good read only a system list
                    // is cleared: a subscription's error may come from its last fetch and must
                    // stay visible although the old copy could be read.
                    if (const auto error = readErrors.find(list.id); error != readErrors.end())
                        list.error = *error;
                    else if (!list.subscription())
                        list.error.clear();
                }
                Q_EMIT service.engineChanged();
                Q_EMIT service.listsChanged();
                // A wanted rebuild goes first, so the first check of the subscriptions waits until
                // a build ends with no other one pending.
                if (service.rebuildWanted_) {
                    service.rebuild();
                } else if (!service.fetchedAfterStart_) {
                    // The subscriptions are checked once the session's engine is there.
                    service.fetchedAfterStart_ = true;
                    service.updateDue();
                }
            },
            Qt::QueuedConnection);
    });
}

void ContentFilterService::setEnabled(bool enabled) {
    state_->setEnabled(enabled);
    setup_.writeSetting(EnabledKey, enabled ? QStringLiteral("True") : QStringLiteral("False"));
    Q_EMIT listsChanged();
}

// The file is written before anything else changes. If that fails, the old rules stay both in
// memory and in the engine.
bool ContentFilterService::setUserRules(const QString& rules, QString* error) {
    if (!writeWhole(QDir(setup_.dataFolder).filePath(UserRulesFile), rules.toUtf8(), error))
        return false;
    userRules_ = rules;
    rebuild();
    return true;
}

bool ContentFilterService::addList(const QString& address, QString* error) {
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"https" && url.scheme() != u"http") ||
        url.host().isEmpty()) {
        *error = QStringLiteral("«%1» — не адрес списка: нужен адрес http:// или https://")
                     .arg(address.trimmed());
        return false;
    }
    const QString normal = url.toString(QUrl::FullyEncoded);
    for (const FilterList& list : std::as_const(lists_)) {
        if (list.address == normal) {
            *error = QStringLiteral("Список %1 уже есть.").arg(normal);
            return false;
        }
    }
    FilterList list;
    // The first 16 hex digits, 64 bits, of the address's SHA-256. The same address gives the same
    // id each time, and the digits are fit for a file name.
    list.id =
        QStringLiteral("list-") +
        QString::fromLatin1(
            QCryptographicHash::hash(normal.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
    list.address = normal;
    list.expiryHours = DefaultExpiryHours;
    // A fallback name such as "example.org: list.txt", replaced below when the address is one of
    // the offered lists.
    list.name = url.host() + QStringLiteral(": ") + url.fileName();
    for (const OfferedList& offered : offeredLists())
        if (offered.address == normal)
            list.name = offered.name;
    lists_.append(list);
    writeLists();
    Q_EMIT listsChanged();
    // No rebuild is asked for here: there is no copy to read yet, and onFetched() starts one when
    // the copy is stored.
    fetch(lists_.back());
    return true;
}

void ContentFilterService::removeList(const QString& id) {
    // Taken out of the map before the abort, which emits finished at once. onFetched() then finds
    // no matching entry and returns without recording an error.
    if (const auto fetching = fetches_.take(id); fetching)
        fetching->abort();
    for (qsizetype i = 0; i < lists_.size(); ++i) {
        if (lists_[i].id != id)
            continue;
        // Only a downloaded copy is deleted. A system list's file belongs to Debian's package and
        // stays.
        if (lists_[i].subscription())
            QFile::remove(copyPath(id));
        lists_.removeAt(i);
        writeLists();
        Q_EMIT listsChanged();
        rebuild();
        return;
    }
}

void ContentFilterService::updateNow() {
    bool any = false;
    for (FilterList& list : lists_) {
        if (list.subscription()) {
            fetch(list);
            any = true;
        }
    }
    // The system's copies change with their package: they are read again.
    rebuild();
    // With no subscription there is no reply to end the round, so its end is announced here.
    if (!any)
        Q_EMIT updateFinished();
}

// A failed fetch leaves `updated` as it was, so the list stays due and is tried again at the next
// hourly check.
void ContentFilterService::updateDue() {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (FilterList& list : lists_) {
        if (!list.subscription())
            continue;
        const int hours = list.expiryHours > 0 ? list.expiryHours : DefaultExpiryHours;
        // Due when never fetched, when expired or when the copy is missing. With 24 hours, 86,400
        // seconds are added, and the list is due from that moment on. The product is taken in 64
        // bits because an int would overflow from 596,524 hours.
        if (!list.updated.isValid() || list.updated.addSecs(qint64(hours) * 3600) <= now ||
            !QFileInfo::exists(copyPath(list.id)))
            fetch(list);
    }
}

void ContentFilterService::stopUpdate() {
    // Each reply's finished comes at once, and says it was stopped.
    const QList<QPointer<QNetworkReply>> running = fetches_.values();
    for (const QPointer<QNetworkReply>& reply : running) {
        if (reply) {
            reply->setProperty("stopped", true);
            reply->abort();
        }
    }
}

void ContentFilterService::fetch(FilterList& list) {
    if (fetches_.contains(list.id))
        return;
    // The first fetch of a round counts it from nought.
    if (fetches_.isEmpty()) {
        fetchesTotal_ = 0;
        fetchesDone_ = 0;
    }
    QNetworkRequest request{QUrl(list.address)};
    // A stalled transfer is aborted by Qt and arrives in onFetched() as OperationCanceledError,
    // the same code as an abort made here.
    request.setTransferTimeout(setup_.stallTimeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("Velmora/%1").arg(setup_.version));
    // Conditional only when the copy it stands for is there.
    if (QFileInfo::exists(copyPath(list.id))) {
        if (!list.etag.isEmpty())
            request.setRawHeader("If-None-Match", list.etag.toUtf8());
        if (!list.lastModified.isEmpty())
            request.setRawHeader("If-Modified-Since", list.lastModified.toUtf8());
    }
    QNetworkReply* reply = network_->get(request);
    const QString id = list.id;
    const qint64 limit = setup_.maxListBytes;
    connect(reply, &QNetworkReply::downloadProgress, reply,
            [reply, limit](qint64 received, qint64 total) {
                // `total` is -1 while the server has not told the size, and then the bytes
                // received decide. Otherwise a list announced as too large is stopped early.
                if (received > limit || total > limit) {
                    // Set before the abort, since finished is emitted from within it and
                    // onFetched() reads the property there.
                    reply->setProperty("tooLarge", true);
                    reply->abort();
                }
            });
    // The id is captured by value, because the list may be moved or removed before the reply ends.
    connect(reply, &QNetworkReply::finished, this, [this, reply, id] { onFetched(reply, id); });
    fetches_.insert(id, reply);
    ++fetchesTotal_;
    Q_EMIT updateProgress(fetchesDone_, fetchesTotal_);
}

void ContentFilterService::onFetched(QNetworkReply* reply, const QString& id) {
    // Asked for first, so that the early return below releases the reply as well.
    reply->deleteLater();
    if (fetches_.value(id) != reply)
        return; // removed while it ran
    fetches_.remove(id);
    ++fetchesDone_;
    FilterList* list = find(id);
    bool changed = false;
    if (list != nullptr) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QString keep = QStringLiteral("; оставлена прежняя копия");
        const QString kept = QFileInfo::exists(copyPath(id)) ? keep : QString();
        // This and the size check must come before the test for OperationCanceledError. All three
        // end with that code, and only the properties tell them apart from a stall.
        if (reply->property("stopped").toBool()) {
            list->error = QStringLiteral("обновление остановлено") + kept;
        } else if (reply->property("tooLarge").toBool()) {
            list->error = QStringLiteral("список больше %1 МБ, он не принят")
                              .arg(setup_.maxListBytes / (1024 * 1024)) +
                          kept;
        } else if (reply->error() == QNetworkReply::OperationCanceledError) {
            // Three significant digits: 30000 ms is shown as 30, 1500 ms as 1.5.
            list->error = QStringLiteral("сервер не присылал данных %1 с")
                              .arg(setup_.stallTimeoutMs / 1000.0, 0, 'g', 3) +
                          kept;
        } else if (status == 304) {
            // The copy is still current: its expiry counts from now, and `changed` stays false, so
            // nothing is rebuilt.
            list->updated = QDateTime::currentDateTimeUtc();
            list->error.clear();
        } else if (reply->error() != QNetworkReply::NoError || status != 200) {
            // The status is 0 when no HTTP answer came, and Qt's own error text is used then. The
            // trim below removes the space left by an empty reason phrase.
            const QString reason =
                status != 0 ? QStringLiteral("сервер ответил %1 %2")
                                  .arg(status)
                                  .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute)
                                           .toString())
                            : reply->errorString();
            list->error = QStringLiteral("не удалось получить список: ") + reason.trimmed() + kept;
        } else {
            const QByteArray bytes = reply->readAll();
            // Judged before writing, so an answer that is no filter list does not replace the good
            // copy.
            const QString problem = QString::fromStdString(FilterEngine::notAFilterList(
                std::string_view(bytes.constData(), std::size_t(bytes.size()))));
            QString error;
            if (!problem.isEmpty()) {
                list->error = QStringLiteral("ответ сервера — ") + problem + kept;
            } else if (!writeWhole(copyPath(id), bytes, &error)) {
                list->error = error + kept;
            } else {
                // The validators are taken over only once the copy is on disk. If stored after a
                // failed write, they could bring a 304 for content that was never kept.
                list->error.clear();
                list->updated = QDateTime::currentDateTimeUtc();
                list->etag = QString::fromUtf8(reply->rawHeader("ETag"));
                list->lastModified = QString::fromUtf8(reply->rawHeader("Last-Modified"));
                list->expiryHours = listExpiryHours(bytes);
                changed = true;
            }
        }
        // Saved after failures too, since the error text is part of the file and is shown again
        // after a restart.
        writeLists();
        Q_EMIT listsChanged();
    }
    Q_EMIT updateProgress(fetchesDone_, fetchesTotal_);
    if (changed)
        rebuild();
    if (fetches_.isEmpty())
        Q_EMIT updateFinished();
}

bool ContentFilterService::siteAllowed(const QString& host) const {
    return state_->siteAllowed(normalHost(host).toStdString());
}

void ContentFilterService::setSiteAllowed(const QString& host, bool allowed) {
    const QString site = normalHost(host);
    if (site.isEmpty())
        return;
    if (allowed) {
        // Only the exact host counts as present, so a subdomain can be added next to its parent.
        if (allowedSites_.contains(site))
            return;
        allowedSites_.append(site);
    } else {
        // The site and what the user let through of it, a subdomain or its parent.
        allowedSites_.removeIf([&](const QString& other) {
            return hostIsOnSite(site.toStdString(), other.toStdString()) ||
                   hostIsOnSite(other.toStdString(), site.toStdString());
        });
    }
    state_->setAllowedSites(siteList(allowedSites_));
    setup_.writeSetting(AllowedSitesKey, allowedSites_.join(u' '));
    Q_EMIT listsChanged();
}

} // namespace velmora::contentfilter
