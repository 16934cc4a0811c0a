#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace velmora::pagetools {

// The Russian weekday for an English abbreviation ("Mon" ... "Sun", exactly), or nothing.
std::optional<QString> russianWeekday(QStringView abbreviation);

// The text of the last-modified message, before its final ".": header is the value of the
// page's Last-Modified header ("" when the page has none), nothing when the page could not be
// fetched (then the text is empty). A header whose first three characters are no weekday
// abbreviation keeps them in place of the weekday.
QString lastModifiedText(const std::optional<QString>& header);

// Fetches a page whole over HTTP, its content discarded, to read its Last-Modified header; a
// fetch that takes longer than the time limit (30 s) fails. One fetch at a time.
class LastModifiedFetcher final : public QObject {
    Q_OBJECT
public:
    static constexpr int FetchTimeoutMs = 30000;
    using Done = std::function<void(std::optional<QString> header)>;

    explicit LastModifiedFetcher(QObject* parent = nullptr, int timeoutMs = FetchTimeoutMs);

    bool busy() const { return busy_; }
    // done gets the header's value ("" without one), or nothing when there was no HTTP answer
    // (no such host, a refused connection, the time limit, an address that is no HTTP one).
    void fetch(const QString& address, Done done);

private:
    QNetworkAccessManager* network_ = nullptr;
    int timeoutMs_;
    bool busy_ = false;
};

// The last-modified text of the page at the address, through the fetcher; done gets it.
void GetLastModifiedText(const QString& address, LastModifiedFetcher& fetcher,
                         std::function<void(const QString& text)> done);

// The main window's page: a message of the text and ".", title "Velmora", OK, no icon. While
// a fetch runs, the main window shows a busy cursor and another click does nothing.
void ShowLastModified();

} // namespace velmora::pagetools
