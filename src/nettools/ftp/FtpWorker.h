#pragma once

#include <QObject>
#include <QThread>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace velmora::ftp {

// A step of the FTP window that may wait for the network: a coroutine that starts when it is
// awaited (or handed to FtpWorker::start) and resumes its awaiter when it ends. Await only named
// objects (`Task t = step(); co_await t;`): GCC 12 destroys some temporaries of a co_await
// expression twice.
class Task {
public:
    struct promise_type {
        std::coroutine_handle<> continuation;

        Task get_return_object() {
            return Task(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<>
            await_suspend(std::coroutine_handle<promise_type> self) noexcept {
                const std::coroutine_handle<> next = self.promise().continuation;
                return next ? next : std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };

    Task() = default;
    Task(Task&& other) noexcept
        : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            if (handle_)
                handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() {
        if (handle_)
            handle_.destroy();
    }

    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiter) noexcept {
        handle_.promise().continuation = awaiter;
        return handle_;
    }
    void await_resume() const noexcept {}

    bool valid() const { return static_cast<bool>(handle_); }
    bool done() const { return handle_ && handle_.done(); }
    void resume() { handle_.resume(); }

private:
    explicit Task(std::coroutine_handle<promise_type> handle)
        : handle_(handle) {}

    std::coroutine_handle<promise_type> handle_;
};

// Runs the blocking calls of the FTP session on a thread of its own, one at a time, for one
// procedure of the window at a time. The procedure runs on the window's thread and waits at
// `co_await worker.run(job)` while the job runs on the worker thread.
class FtpWorker final : public QObject {
    Q_OBJECT
public:
    explicit FtpWorker(QObject* parent = nullptr);
    ~FtpWorker() override;

    // Starts a procedure; false (and the procedure dropped unstarted) while another runs.
    bool start(Task procedure);
    bool busy() const { return current_.valid(); }

    template <class R> class Call {
    public:
        Call(FtpWorker* worker, std::function<R()> job)
            : worker_(worker)
            , job_(std::move(job)) {}
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> awaiter) {
            worker_->post([this] { result_.emplace(job_()); }, awaiter);
        }
        R await_resume() { return std::move(*result_); }

    private:
        FtpWorker* worker_;
        std::function<R()> job_;
        std::optional<R> result_;
    };

    // The job runs on the worker thread; its result is what the co_await gives.
    template <class R> Call<R> run(std::function<R()> job) { return Call<R>(this, std::move(job)); }

    // Runs a job on the worker thread without waiting for it (closing a connection).
    void post(std::function<void()> job);

    class Pause {
    public:
        explicit Pause(FtpWorker* worker)
            : worker_(worker) {}
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> awaiter) { worker_->resumeSoon(awaiter); }
        void await_resume() const noexcept {}

    private:
        FtpWorker* worker_;
    };
    // Lets the window's events run before the procedure goes on (long work in slices).
    Pause pause() { return Pause(this); }

    // Waits for the running job to return (stop its call first) and drops the procedure.
    // Nothing runs afterwards.
    void shutdown();

Q_SIGNALS:
    void busyChanged(bool busy);

private:
    void post(std::function<void()> job, std::coroutine_handle<> awaiter);
    void resumeSoon(std::coroutine_handle<> awaiter);
    void resumeWaiting();
    void finishIfDone();

    QThread thread_;
    std::unique_ptr<QObject> threadContext_;
    Task current_;
    std::coroutine_handle<> waiting_;
};

} // namespace velmora::ftp
