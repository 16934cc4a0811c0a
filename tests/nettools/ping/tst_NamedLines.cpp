/*
 * Checks that lines added to a NamedLines object come out in the order of the calls, each held
 * back until the name of its address arrives or a time limit passes. A scripted lookup gives the
 * names and logs the addresses it is asked for, while the output signal fills a list that the
 * tests compare whole. init makes a new object for each test, and a test that needs names installs
 * the script before it adds lines.
 */
#include "nettools/ping/NamedLines.h"
#include "support/Warnings.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

using velmora::ping::NamedLines;

namespace {

const QHostAddress Named(QStringLiteral("10.0.0.1"));
const QHostAddress Slow(QStringLiteral("10.0.0.2"));
const QHostAddress Unnamed(QStringLiteral("2001:db8::3"));
const QHostAddress Silent(QStringLiteral("10.0.0.4"));

// The returned function keeps the bare pointer, so the prefix must outlive it; the callers pass
// string literals. "2" with the name one.example gives 2(one.example), and with an empty name just
// 2.
NamedLines::Compose line(const char* prefix) {
    return [prefix](const QString& name) {
        return QLatin1String(prefix) + (name.isEmpty() ? QString() : u'(' + name + u')');
    };
}

} // namespace

// Lines in order, each waiting a bounded time for the name of its address.
class NamedLinesTest : public QObject {
    Q_OBJECT

private:
    QStringList lookups_;
    std::unique_ptr<NamedLines> owner_;
    NamedLines* lines_ = nullptr;
    QStringList out_;

    // Names from a script: Named answers at once, Slow after 150 ms, Unnamed has none, and
    // Silent never answers.
    void scriptedNames(int limitMs) {
        lines_->setLookup(
            [this](const QHostAddress& address, QObject* context,
                   std::function<void(const QString&)> done) {
                // Logged before the check for Silent, so that a lookup without an answer counts
                // too.
                lookups_.append(address.toString());
                if (address == Silent)
                    return;
                const int delay = address == Slow ? 150 : 0;
                const QString name = address == Named  ? QStringLiteral("one.example")
                                     : address == Slow ? QStringLiteral("two.example")
                                                       : QString();
                // Even a delay of 0 answers from the event loop and not inside the call. With
                // context as the receiver, the answer is dropped if that object is gone by then.
                QTimer::singleShot(delay, context, [done, name] { done(name); });
            },
            limitMs);
    }

private Q_SLOTS:
    void init() {
        velmora::test::failOnUnexpectedWarnings();
        lookups_.clear();
        out_.clear();
        owner_ = std::make_unique<NamedLines>();
        lines_ = owner_.get();
        connect(lines_, &NamedLines::output, this, [this](const QString& t) { out_.append(t); });
    }
    void cleanup() { owner_.reset(); }

    void withoutLookupLinesGoOutAtOnce() {
        lines_->setLookup({}, 1000);
        lines_->add(Named, line("a"));
        lines_->add(QStringLiteral("b"));
        QCOMPARE(out_, QStringList({QStringLiteral("a"), QStringLiteral("b")}));
        QVERIFY(lookups_.isEmpty());
    }

    void linesWaitForNamesInOrderAndLookUpEachAddressOnce() {
        scriptedNames(1000);
        lines_->add(Slow, line("1"));
        lines_->add(Named, line("2"));
        lines_->add(QStringLiteral("3"));
        lines_->add(Unnamed, line("4"));
        lines_->add(Slow, line("5"));
        // The event loop has not run since the first add, so even the answer for Named is still
        // pending.
        QVERIFY(out_.isEmpty());
        QSignalSpy drained(lines_, &NamedLines::drained);
        // The first line holds back the other four until Slow answers after about 150 ms, well
        // within both limits of 1000 ms.
        QVERIFY(drained.wait(1000));
        QCOMPARE(out_, QStringList({QStringLiteral("1(two.example)"),
                                    QStringLiteral("2(one.example)"), QStringLiteral("3"),
                                    QStringLiteral("4"), QStringLiteral("5(two.example)")}));
        // Four of the five lines have an address, but Slow occurs twice and shares one lookup.
        QCOMPARE(lookups_.size(), 3);
        // Known names need no wait.
        lines_->add(Named, line("6"));
        QCOMPARE(out_.last(), QStringLiteral("6(one.example)"));
    }

    void aMissingNameHoldsItsLineOnlyUntilTheLimit() {
        constexpr int LimitMs = 200;
        scriptedNames(LimitMs);
        QElapsedTimer clock;
        clock.start();
        lines_->add(Silent, line("1"));
        lines_->add(Named, line("2"));
        QTRY_COMPARE_WITH_TIMEOUT(out_.size(), 2, 5000);
        const qint64 waited = clock.elapsed();
        // For the limit of 200 ms this accepts 190 ms and more, which leaves room for a timer that
        // fires slightly early. The wide upper bound allows for a busy machine.
        QVERIFY2(waited >= LimitMs - 10 && waited < 3000, qPrintable(QString::number(waited)));
        QCOMPARE(out_, QStringList({QStringLiteral("1"), QStringLiteral("2(one.example)")}));
        // The address asked once; its later lines wait again, each for at most the limit.
        lines_->add(Silent, line("3"));
        QTRY_COMPARE_WITH_TIMEOUT(out_.size(), 3, 5000);
        QCOMPARE(lookups_.count(Silent.toString()), 1);
    }

    void flushWritesHeldLinesAtOnce() {
        scriptedNames(1000);
        lines_->add(Silent, line("1"));
        lines_->add(QStringLiteral("2"));
        QVERIFY(lines_->holding());
        // The spy must exist before flush, because drained is emitted before flush returns.
        QSignalSpy drained(lines_, &NamedLines::drained);
        lines_->flush();
        QCOMPARE(out_, QStringList({QStringLiteral("1"), QStringLiteral("2")}));
        QCOMPARE(drained.size(), 1);
        QVERIFY(!lines_->holding());
    }
};

QTEST_GUILESS_MAIN(NamedLinesTest)
#include "tst_NamedLines.moc"
