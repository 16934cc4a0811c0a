/*
 * Keeps one yes-or-no answer in the settings store: reading falls back to false, recording saves
 * "True" under the same key.
 */
#include "shell/FirstStart.h"

#include "app/SettingsStore.h"

#include <QString>

namespace velmora {

namespace {

const QString Section = QStringLiteral("Velmora");
const QString Key = QStringLiteral("FirstStart");

} // namespace

bool FirstStart::answered() const {
    return store_.GetBool(Section, Key, false);
}

void FirstStart::recordAnswer() {
    store_.SaveSetting(Section, Key, QStringLiteral("True"));
}

} // namespace velmora
