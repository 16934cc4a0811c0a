#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>
#include <optional>

namespace velmora::ping {

// Looks up the name of an address without blocking: `done` runs later on `context`'s thread
// with the name, or with an empty text when the address has none; never when `context` is
// gone by then.
using NameLookup = std::function<void(const QHostAddress& address, QObject* context,
                                      std::function<void(const QString& name)> done)>;

// The system's reverse lookup (hosts file, then DNS).
void lookUpHostName(const QHostAddress& address, QObject* context,
                    std::function<void(const QString& name)> done);

// Output lines in the order they were added, where a line may carry the name of an address.
// Without a lookup every line goes out at once. With one, a line waits for its address's name,
// at most `limitMs` from when it was added; the lines after it wait behind it. Names are looked
// up once per address.
class NamedLines final : public QObject {
    Q_OBJECT
public:
    // Makes the text of a line from the name (empty when there is none, or none in time).
    using Compose = std::function<QString(const QString& name)>;

    explicit NamedLines(QObject* parent = nullptr);

    void setLookup(NameLookup lookup, int limitMs);

    void add(const QString& text);
    void add(const QHostAddress& address, Compose compose);

    // Writes every held line at once, with the names known so far.
    void flush();
    // True while lines wait for names.
    bool holding() const { return !held_.empty(); }

Q_SIGNALS:
    void output(const QString& text);
    // The last held line has gone out.
    void drained();

private:
    struct Line {
        Compose compose;
        QString key; // the address's text, empty for a line without a name
        qint64 dueMs = 0;
    };

    void release(bool all);
    void nameArrived(const QString& key, const QString& name);

    NameLookup lookup_;
    int limitMs_ = 0;
    // Per address: its name once the lookup has answered.
    QHash<QString, std::optional<QString>> names_;
    std::deque<Line> held_;
    QElapsedTimer clock_;
    QTimer limit_;
};

} // namespace velmora::ping
