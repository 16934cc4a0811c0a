#pragma once

#include <QString>

namespace velmora {

// A location, or any text holding locations (a favorites entry), as it may be shown or
// stored: the value of every "Password" and "passw" parameter (the webmail sign-in keys)
// replaced by "***", and the password of every user info ("http://bob:secret@host/") removed
// as QUrl::RemovePassword does ("http://bob@host/"). The rest stays exactly as it was.
QString hideSignInPasswords(const QString& location);

} // namespace velmora
