/*
 * Moves a procedure back and forth between two threads. A co_await stores the procedure's handle
 * and queues the job for the worker thread; when the job returns, a queued call resumes the
 * procedure on this object's thread. The handle and the current task are touched on that thread
 * only, so they need no lock.
 */
#include "nettools/ftp/FtpWorker.h"

#include <QTimer>

namespace velmora::ftp {

FtpWorker::FtpWorker(QObject* parent)
    : QObject(parent)
    , threadContext_(std::make_unique<QObject>()) {
    thread_.setObjectName(QStringLiteral("FtpWorker"));
    // Queued calls run on the thread of their context object, so this move is what sends the jobs
    // to the worker.
    threadContext_->moveToThread(&thread_);
    thread_.start();
}

FtpWorker::~FtpWorker() {
    shutdown();
}

bool FtpWorker::start(Task procedure) {
    if (busy() || !thread_.isRunning())
        return false;
    // Stored before the first resume, so that busy() already refuses a second procedure while this
    // one runs.
    current_ = std::move(procedure);
    Q_EMIT busyChanged(true);
    current_.resume();
    finishIfDone();
    return true;
}

void FtpWorker::post(std::function<void()> job) {
    if (!thread_.isRunning())
        return;
    QMetaObject::invokeMethod(threadContext_.get(), std::move(job), Qt::QueuedConnection);
}

void FtpWorker::post(std::function<void()> job, std::coroutine_handle<> awaiter) {
    waiting_ = awaiter;
    QMetaObject::invokeMethod(
        threadContext_.get(),
        [this, job = std::move(job)] {
            job();
            // Dropped when the worker is gone by then.
            QMetaObject::invokeMethod(this, &FtpWorker::resumeWaiting, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void FtpWorker::resumeSoon(std::coroutine_handle<> awaiter) {
    waiting_ = awaiter;
    QTimer::singleShot(0, this, &FtpWorker::resumeWaiting);
}

void FtpWorker::resumeWaiting() {
    // Emptied before resuming, because the procedure may store a new handle at its next co_await.
    const std::coroutine_handle<> next = std::exchange(waiting_, {});
    if (!next)
        return;
    next.resume();
    finishIfDone();
}

void FtpWorker::finishIfDone() {
    if (current_.done() && !waiting_) {
        current_ = Task();
        Q_EMIT busyChanged(false);
    }
}

void FtpWorker::shutdown() {
    // The thread must end before the procedure is destroyed: a running job writes its result into
    // an object that the procedure's frame holds.
    if (thread_.isRunning()) {
        thread_.quit();
        thread_.wait();
    }
    // A resume that is still queued then finds no handle and does nothing.
    waiting_ = {};
    if (current_.valid()) {
        current_ = Task();
        Q_EMIT busyChanged(false);
    }
}

} // namespace velmora::ftp
