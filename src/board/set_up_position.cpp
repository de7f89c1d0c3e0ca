// Stand-in until the set-up dialog lands: no dialog opens, so callers finish
// as cancelled at once.
#include "board/set_up_position.h"

namespace qv {

QWidget* ShowSetUpBoardPosition(Board88*, SetUpPositionDoneCall, int) {
  return nullptr;
}

bool SetUpBoardPositionAvailable() {
  return false;
}

}  // namespace qv
