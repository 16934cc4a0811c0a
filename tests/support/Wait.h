#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <functional>

namespace velmora::test {

// Waits in a real event loop until `done` holds or the time is up. Unlike QTest::qWaitFor,
// which sleeps between its rounds of events, this keeps Chromium's message pump running, so
// a page on loopback loads in a tenth of a second instead of seconds.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() >= timeoutMs)
            loop.quit();
    });
    poll.start(2);
    loop.exec();
    return done();
}

// Lets the event loop run for a while, as QTest::qWait does, without sleeping.
inline void runEventsFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace velmora::test
