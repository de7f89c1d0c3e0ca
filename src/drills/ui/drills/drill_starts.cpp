#include "drills/ui/drills/drill_starts.h"

#include "drills/ui/drills/endgame_drill.h"

namespace qv {

// The tactic drill's start is in tactic_drill.cpp, the position memory and
// follow drills' in memory_drill.cpp and follow_drill.cpp.

void StartEndgameDrill(QWidget* owner, int type) {
  OpenEndgameDrillDialog(owner, type);
}

}  // namespace qv
