#pragma once

#include <QString>

namespace velmora {

// A location with the value of every "Password" and "passw" parameter (the webmail sign-in
// keys) replaced by "***"; the rest stays exactly as it was.
QString hideSignInPasswords(const QString& location);

} // namespace velmora
