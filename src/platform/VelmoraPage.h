#pragma once

#include "platform/Dialogs.h"

#include <QWebEnginePage>
#include <memory>

class QWidget;

namespace velmora {

// The page of a web view: pop-ups are refused through the view (newWindowAsked), JavaScript
// boxes go through the program's dialogs, over the view's window.
class VelmoraPage final : public QWebEnginePage {
    Q_OBJECT
public:
    VelmoraPage(QWebEngineProfile* profile, QWidget* owner, std::shared_ptr<Dialogs> dialogs);

Q_SIGNALS:
    void newWindowAsked();

protected:
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl& origin, const QString& text) override;
    bool javaScriptConfirm(const QUrl& origin, const QString& text) override;
    bool javaScriptPrompt(const QUrl& origin, const QString& text, const QString& initial,
                          QString* result) override;

private:
    static QString boxTitle(const QUrl& origin);

    QWidget* owner_;
    std::shared_ptr<Dialogs> dialogs_;
};

} // namespace velmora
