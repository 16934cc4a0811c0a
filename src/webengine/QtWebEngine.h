#pragma once

#include "platform/WebEngine.h"

#include <QPointer>
#include <QStringList>
#include <QWebEngineProfile>

namespace velmora {

class PrivateDownloadService;
class QtDownloadService;
class QtWebView;

// The web engine on Qt WebEngine: views on the program's persistent profile, and private
// views on an off-the-record profile that lives while one of them does. Warming up makes the
// first view ahead of time, hidden, so that Chromium and its renderer are running when a
// browser window asks for it.
class QtWebEngine final : public WebEngine {
public:
    explicit QtWebEngine(WebEngineSetup setup);
    ~QtWebEngine() override;

    WebView* createView(QWidget* parent) override;
    WebView* createPrivateView(QWidget* parent) override;
    void warmUp() override;
    std::shared_ptr<DownloadService> downloads() override;
    std::shared_ptr<DownloadService> privateDownloads() override;
    void setSpellCheckLanguages(const QStringList& languages) override;

    // The private views' profile while one of them lives.
    QWebEngineProfile* privateProfile() const { return private_; }
    // The languages checked now: those asked for whose dictionary was found.
    const QStringList& spellCheckLanguages() const { return languages_; }

private:
    QtWebView* makeView(QWidget* parent);
    void applySpelling(QWebEngineProfile* profile) const;
    void privateViewGone();

    WebEngineSetup setup_;
    std::shared_ptr<QtDownloadService> downloads_;
    // The view made by warmUp(), until it is given out.
    QPointer<QtWebView> spare_;
    QStringList languages_;
    // Whether the missing dictionaries were told on stderr: once a session.
    bool toldMissing_ = false;
    QPointer<QWebEngineProfile> private_;
    std::unique_ptr<QtDownloadService> privateDownloads_;
    // What the program sees of the private profiles' downloads, one profile after another.
    std::shared_ptr<PrivateDownloadService> privateRelay_;
    int privateViews_ = 0;
};

} // namespace velmora
