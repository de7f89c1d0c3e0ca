// The drills' part of the start-up: fills the file commands, lesson room and
// services hooks through which the tactic drill, the endgame exercises, the
// memory drills and the drill records are reached.
#pragma once

namespace qv {

void InstallDrills();

}  // namespace qv
