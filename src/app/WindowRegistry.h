#pragma once

#include "app/Window.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

namespace velmora {

// The single instances of the program's windows, reached by name from anywhere. A window
// exists from its first reference until the user closes it; the next reference creates it
// afresh. Windows that can exist several times (further browser windows) are kept apart.
class WindowRegistry {
public:
    using Factory = std::function<std::unique_ptr<Window>()>;

    WindowRegistry() = default;
    WindowRegistry(const WindowRegistry&) = delete;
    WindowRegistry& operator=(const WindowRegistry&) = delete;
    ~WindowRegistry();

    // Makes a window reachable by name from folders that do not know its class.
    void registerWindow(const QString& name, Factory factory);
    // The same for a window class, under its class name.
    template <class T> void registerWindow() {
        registerWindow(nameOf<T>(), [] { return std::make_unique<T>(); });
    }
    bool knows(const QString& name) const;

    // The browser window class whose default instance is the main window (app/MainWindow.h).
    template <class T> void registerMainWindow() {
        registerWindow<T>();
        mainWindowName_ = nameOf<T>();
    }
    // The same with a factory of its own (a main window that needs arguments).
    template <class T> void registerMainWindow(Factory factory) {
        registerWindow(nameOf<T>(), std::move(factory));
        mainWindowName_ = nameOf<T>();
    }
    const QString& mainWindowName() const { return mainWindowName_; }

    // Runs for every window the registry creates, default or further instance, before its
    // load step: a folder listens to windows it does not know (the journal to the browser
    // windows). A second listener under the same key replaces the first.
    using CreationListener = std::function<void(Window*)>;
    void setCreationListener(const QString& key, CreationListener listener);

    // The window, created hidden (and its load step run) when it does not exist.
    Window* get(const QString& name);
    // The window if it exists, without creating it.
    Window* find(const QString& name) const;
    // Creates if needed, shows modeless and raises.
    Window* show(const QString& name);
    // Hides; a window that does not exist yet is created hidden first.
    void hide(const QString& name);

    template <class T> T* get() {
        const QString name = nameOf<T>();
        if (!knows(name))
            registerWindow(name, [] { return std::make_unique<T>(); });
        return static_cast<T*>(get(name));
    }
    template <class T> T* find() const { return static_cast<T*>(find(nameOf<T>())); }
    template <class T> T* show() {
        get<T>();
        return static_cast<T*>(show(nameOf<T>()));
    }
    template <class T> void hide() {
        get<T>();
        hide(nameOf<T>());
    }

    // A further instance beside the default one; it lives until the user closes it.
    Window* adoptSecondary(std::unique_ptr<Window> window);
    template <class T> T* createSecondary() {
        return static_cast<T*>(adoptSecondary(std::make_unique<T>()));
    }

    // The window is being unloaded: the next reference creates it afresh, even before Qt has
    // destroyed this instance.
    void forget(const Window* window);

    // Every loaded window, the default instances first.
    QList<Window*> windows() const;
    // Destroys every window without running its unload step.
    void destroyAll();

    template <class T> static QString nameOf() {
        return QString::fromLatin1(T::staticMetaObject.className()).section(u':', -1);
    }

private:
    Window* adopt(std::unique_ptr<Window> window);

    QHash<QString, Factory> factories_;
    QHash<QString, CreationListener> creationListeners_;
    QString mainWindowName_;
    QHash<QString, QPointer<Window>> instances_;
    QList<QPointer<Window>> secondary_;
};

// The one registry of the program.
WindowRegistry& registry();

} // namespace velmora
