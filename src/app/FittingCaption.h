#pragma once

class QLabel;

namespace velmora {

// A caption too wide for its label at the label's font gets a smaller font (in half points,
// down to 4.5), so that all of it shows in the label's width.
void fitToWidth(QLabel* label);

} // namespace velmora
