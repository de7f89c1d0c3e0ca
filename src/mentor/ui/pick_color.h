// The colour picker the wallpaper dialog's "Color 1..." and "Color 2..."
// buttons open. Until the mentor's own colour dialog is built it is the
// toolkit's colour dialog.
#pragma once

#include <cstdint>

class QWidget;

namespace qv {

// Runs the picker modally over the owner (null: the main window) with the
// colour (red in the low byte); true with the chosen colour written back when
// the user confirms, false with the colour unchanged otherwise.
bool PickColor(QWidget* owner, std::uint32_t& colour);

}  // namespace qv
