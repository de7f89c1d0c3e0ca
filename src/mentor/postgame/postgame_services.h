// What the post-game analysis asks of the layers above it: the index of the
// reference book's (slot 0) named openings, and the rated game against the
// suggested opponent. The book lies above this core, so
// its code fills the table at start-up; an empty slot answers no openings.
// The book's line texts come through the commentary's book services.
#pragma once

#include <functional>
#include <string>

#include "platform/hook_slots.h"

namespace qv {

struct PostGameServices {
  // The named openings of the reference book, in the order their numbers
  // are stored in the statistics file; "" past the last one.
  std::function<int()> bookOpeningCount;
  std::function<std::string(int index)> bookOpeningName;
  // The rated-game dialog with the opponent preselected: 1 when a rated game
  // was started (the rooms that play rated games).
  std::function<int(const std::string& opponent)> playRatedGame;
};
PostGameServices& ThePostGameServices();
void VisitSlots(const PostGameServices& table, const SlotVisit& visit);

}  // namespace qv
