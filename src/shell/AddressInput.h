#pragma once

#include <QString>

namespace velmora {

// Whether the text typed into the address box is a phrase to search for rather than an
// address: text with a space in it, or a single word without a dot that is neither
// "localhost" nor an address of another form (a scheme, a port, an IP address, a path).
bool isSearchPhrase(const QString& typed);

} // namespace velmora
