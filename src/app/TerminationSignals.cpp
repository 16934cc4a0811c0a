#include "app/TerminationSignals.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace velmora {

namespace {

constexpr int Signals[] = {SIGTERM, SIGINT, SIGHUP};

// The write end for the handler: a signal handler reaches nothing but what is static.
volatile sig_atomic_t writeEnd = -1;

void forwardSignal(int signal) {
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    if (writeEnd >= 0) [[maybe_unused]]
        const ssize_t written = ::write(writeEnd, &number, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent)
    , onSignal_(std::move(onSignal)) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds_) != 0) {
        std::fprintf(stderr, "velmora: SIGTERM will end the program without saving: %s\n",
                     std::strerror(errno));
        return;
    }
    writeEnd = fds_[0];
    notifier_ = new QSocketNotifier(fds_[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::readSignal);
    struct sigaction action {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : Signals)
        ::sigaction(signal, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    if (notifier_ == nullptr)
        return;
    for (int signal : Signals)
        std::signal(signal, SIG_DFL);
    writeEnd = -1;
    ::close(fds_[0]);
    ::close(fds_[1]);
}

void TerminationSignals::readSignal() {
    unsigned char number = 0;
    while (::read(fds_[1], &number, 1) == 1) {
        // A second signal while the first is handled ends the program at once, as the user
        // who sends it again means.
        if (!onSignal_) {
            std::signal(number, SIG_DFL);
            std::raise(number);
            continue;
        }
        std::exchange(onSignal_, {})(number);
    }
}

} // namespace velmora
