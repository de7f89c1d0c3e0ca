/*
 * Bounds-checked entry lookup; an empty list gives 0 for every index.
 */
#include "anim3d/mini_game_square_list.h"

namespace qv {

unsigned short MiniGameSquareList::At(int index) const {
  if (index < 0 || index >= Count()) return 0;
  return entries_[static_cast<std::size_t>(index)];
}

}  // namespace qv
