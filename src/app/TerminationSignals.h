#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>

namespace velmora {

// SIGTERM, SIGINT and SIGHUP (a logout, a kill, Ctrl+C in the terminal) turned into a call in
// the event loop, so that the program ends as it does when the user closes it: what it keeps
// is written and its working copies go. The handler only writes the signal's number into a
// socket pair, which is all a signal handler may do; one instance per program.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(std::function<void(int signal)> onSignal,
                                QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Whether the handlers are in place (the socket pair could be made).
    bool installed() const { return notifier_ != nullptr; }

private:
    void readSignal();

    std::function<void(int)> onSignal_;
    int fds_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace velmora
