#include "app/FirstFrame.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <vector>

namespace velmora::program {

namespace {

// Watches a window for its first paint; owned by the window.
class FirstFrameWatch final : public QObject {
    Q_OBJECT
public:
    explicit FirstFrameWatch(QWidget* window)
        : QObject(window) {
        window->installEventFilter(this);
    }

    void add(std::function<void()> then) { waiting_.push_back(std::move(then)); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || waiting_.empty())
            return QObject::eventFilter(watched, event);
        watched->removeEventFilter(this);
        QTimer::singleShot(0, this, [this] {
            const std::vector<std::function<void()>> waiting = std::move(waiting_);
            deleteLater();
            for (const auto& then : waiting)
                then();
        });
        return false;
    }

private:
    std::vector<std::function<void()>> waiting_;
};

} // namespace

void afterFirstFrame(QWidget* window, std::function<void()> then) {
    auto* watch = window->findChild<FirstFrameWatch*>(QString(), Qt::FindDirectChildrenOnly);
    if (watch == nullptr)
        watch = new FirstFrameWatch(window);
    watch->add(std::move(then));
}

} // namespace velmora::program

#include "FirstFrame.moc"
