#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>

class QWebEnginePage;
class QWebEngineView;

namespace velmora {

// The page menu of a web view, in the language of Qt's translations: Qt's own actions where
// Qt does the work (copy, paste, save a link or a picture), the program's where it does
// (a new window, saving the page, its source, searching the selection, developer tools).
class QtPageMenu final : public QObject {
    Q_OBJECT
public:
    explicit QtPageMenu(QWebEngineView* view);

    void setSearchEngine(std::function<QString()> engineName) {
        engineName_ = std::move(engineName);
    }
    // The menu shown last, while it is open.
    QMenu* menu() const { return menu_; }

Q_SIGNALS:
    void openInNewWindow(const QUrl& url);
    void openInPrivateWindow(const QUrl& url);
    // "Добавить в словарь" over a misspelt word.
    void addToDictionary(const QString& word);
    void savePage();
    void viewSource();
    void contentFilter();
    void searchSelection(const QString& text);
    void inspect();

private:
    void show(const QPoint& position);

    QWebEngineView* view_;
    std::function<QString()> engineName_;
    QPointer<QMenu> menu_;
};

} // namespace velmora
