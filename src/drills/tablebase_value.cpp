#include "drills/tablebase_value.h"

namespace qv {

bool TablebaseValue(const Board88& /*board*/, int /*sideToMove*/, int& /*value*/) {
  return false;
}

}  // namespace qv
