#pragma once

namespace velmora {

class SettingsStore;

// Whether the user has answered the About window: "FirstStart" in the section "Velmora" of
// the settings store. Read afresh at every browser window's load; each of the About window's
// buttons writes "True", and nothing resets it.
class FirstStart {
public:
    explicit FirstStart(SettingsStore& store)
        : store_(store) {}

    // True once answered; a missing key or any text but a truth value reads false.
    bool answered() const;
    void recordAnswer();

private:
    SettingsStore& store_;
};

} // namespace velmora
