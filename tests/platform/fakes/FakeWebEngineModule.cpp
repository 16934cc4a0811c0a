// A web engine module as other builds make it, to be refused or taken by the loader: built
// once per kind (FAKE_MODULE_SAME, FAKE_MODULE_OTHER, FAKE_MODULE_OLD).
#include "platform/WebEngine.h"
#include "platform/WebEngineInterface.h"

#include <cstdlib>

namespace {

class FakeEngine final : public velmora::WebEngine {
public:
    velmora::WebView* createView(QWidget*) override { return nullptr; }
    velmora::WebView* createPrivateView(QWidget*) override { return nullptr; }
    void warmUp() override {}
    std::shared_ptr<velmora::DownloadService> downloads() override { return {}; }
    std::shared_ptr<velmora::DownloadService> privateDownloads() override { return {}; }
    void setSpellCheckLanguages(const QStringList&) override {}
};

} // namespace

#if defined(FAKE_MODULE_OLD)
// A build from before the interface had a version: only the function that makes the engine.
extern "C" Q_DECL_EXPORT velmora::WebEngine*
velmora_create_web_engine(const velmora::WebEngineSetup&) {
    std::abort();
}
#else
extern "C" Q_DECL_EXPORT const velmora::WebEngineEntry* velmora_web_engine_entry() {
#if defined(FAKE_MODULE_SAME)
    static constexpr velmora::WebEngineEntry entry{
        velmora::WebEngineInterfaceVersion,
        [](const velmora::WebEngineSetup&) -> velmora::WebEngine* { return new FakeEngine; }};
#else
    // Another build's interface: its engine must never be made.
    static constexpr velmora::WebEngineEntry entry{
        "0123456789abcdef",
        [](const velmora::WebEngineSetup&) -> velmora::WebEngine* { std::abort(); }};
#endif
    return &entry;
}
#endif
