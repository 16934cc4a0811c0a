#include "app/WindowRegistry.h"

#include <QApplication>

namespace velmora {

WindowRegistry::~WindowRegistry() {
    // Widgets may only be destroyed while the application object lives.
    if (QApplication::instance() != nullptr)
        destroyAll();
}

void WindowRegistry::registerWindow(const QString& name, Factory factory) {
    factories_.insert(name, std::move(factory));
}

void WindowRegistry::setCreationListener(const QString& key, CreationListener listener) {
    creationListeners_.insert(key, std::move(listener));
}

bool WindowRegistry::knows(const QString& name) const {
    return factories_.contains(name);
}

Window* WindowRegistry::find(const QString& name) const {
    // An unknown name gives a null QPointer, and so does a window Qt has already deleted, so the
    // result is a live window or null.
    return instances_.value(name).data();
}

Window* WindowRegistry::get(const QString& name) {
    if (Window* existing = find(name))
        return existing;
    const auto factory = factories_.constFind(name);
    if (factory == factories_.constEnd())
        return nullptr;
    std::unique_ptr<Window> created = (*factory)();
    created->setObjectName(name);
    Window* window = adopt(std::move(created));
    // Entered before load(), so that a load step asking for this name gets this window instead of
    // running the factory again.
    instances_.insert(name, window);
    window->load();
    return window;
}

Window* WindowRegistry::show(const QString& name) {
    Window* window = get(name);
    if (window == nullptr)
        return nullptr;
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void WindowRegistry::hide(const QString& name) {
    if (Window* window = get(name))
        window->hide();
}

Window* WindowRegistry::adoptSecondary(std::unique_ptr<Window> window) {
    Window* adopted = adopt(std::move(window));
    // Listed before load(), so windows() already includes it there; it is not entered under a
    // name, so find() does not return it.
    secondary_.append(adopted);
    adopted->load();
    return adopted;
}

Window* WindowRegistry::adopt(std::unique_ptr<Window> window) {
    // From here on Qt owns the window: closing it deletes it (WA_DeleteOnClose), and
    // destroyAll() deletes whatever is left at the end.
    Window* adopted = window.release();
    for (const CreationListener& listener : std::as_const(creationListeners_))
        listener(adopted);
    return adopted;
}

void WindowRegistry::forget(const Window* window) {
    for (auto it = instances_.begin(); it != instances_.end();) {
        if (it.value() == window)
            it = instances_.erase(it);
        else
            ++it;
    }
    secondary_.removeIf([window](const QPointer<Window>& p) { return p == window; });
}

QList<Window*> WindowRegistry::windows() const {
    QList<Window*> all;
    for (const auto& window : instances_)
        if (window)
            all.append(window.data());
    for (const auto& window : secondary_)
        if (window)
            all.append(window.data());
    return all;
}

void WindowRegistry::destroyAll() {
    // A window may hold another as a child (a side panel docked inside a browser window),
    // which goes with it: each is deleted only if it is still there.
    QList<QPointer<Window>> all;
    for (Window* window : windows())
        all.append(window);
    instances_.clear();
    secondary_.clear();
    for (const QPointer<Window>& window : std::as_const(all))
        delete window.data();
}

WindowRegistry& registry() {
    static WindowRegistry instance;
    return instance;
}

} // namespace velmora
