#pragma once

#include <QString>

namespace velmora {

// Whether the text typed into the address box is a phrase to search for rather than an
// address: text with a space in it and no scheme. A single word is always an address.
bool isSearchPhrase(const QString& typed);

} // namespace velmora
