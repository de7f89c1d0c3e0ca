// The game flags of an open game (`GameRecord.flags`).
#pragma once

#include <cstdint>

namespace qv {

enum GameFlag : std::uint32_t {
  kBindingClock = 0x10,  // a fallen flag loses the game
  kRatedGame = 0x20,
  kTournamentGame = 0x40,
  kPlainGame = 0x100,
  kOnlineGame = 0x400,
  kPositionGame = 0x800,
  kScriptedGame = 0x1000,
  kEnginesWait = 0x2000,
  kDrillGame = 0x4000,
  kCurriculumDrillGame = 0x8000,
  kPracticeGame = 0x10000,
  kLessonPlayerGame = 0x20000,
  kCorrespondenceGame = 0x40000,
  kBrowsingGame = 0x80000,
  kEndgameDrillGame = 0x100000,
  kSolvingMate = 0x200000,
  kNoClockNoResult = 0x10000000,
  kClocksStopped = 0x20000000,  // the clocks do not run
  kAlteredGame = 0x40000000,
  kSimulGame = 0x80000000,
};

}  // namespace qv
