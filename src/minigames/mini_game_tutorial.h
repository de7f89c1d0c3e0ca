// The tutorial record each mini-game carries while it plays a tutorial level:
// which file, which stage, and what the current stage asks of the player. The
// room's tutorial reader fills it (MiniGameRoomServices::LoadTutorial) and
// steps it; the games read the hint fields to accept only the expected move.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace qv {

// The parsed tutorial file, defined by the reader that loads it; the record
// shares it with its copies and the last copy releases it.
struct TutorialDocument;

struct MiniGameTutorial {
  std::string Path;
  std::int32_t Stage = -1;  // current stage, -1 before the first
  std::int32_t Number = 0;  // tutorial number 1..3
  std::shared_ptr<const TutorialDocument> LevelNode;
  std::int32_t GameType = 0;  // 7..10
  bool BlinkNext = false;
  std::uint8_t HintSquare = 255;       // the square the move must reach; 255 none
  std::uint8_t HighlightSquare = 255;  // the square the move must start from; 255 none
  std::int32_t HintAction = 0;
};

}  // namespace qv
