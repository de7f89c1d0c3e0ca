// The one opening practice the program runs at a time: the opening chosen in
// the set-up dialog, its moves, what became of each of the user's moves in
// the drill, the sides the user practises, and the demonstration's script.
// The demonstration and the drill window read and write it; nothing here
// touches a window. Main thread only.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "chess/board.h"

namespace qv {

// An opening longer than this is practised up to here.
inline constexpr int kMaxPracticeMoves = 50;

// What became of one of the opening's moves in the drill.
enum PracticeMoveStatus : int {
  kPracticeNone = 0,    // the program's move, or not part of the drill yet
  kPracticeToPlay = 1,  // the user's move, not missed (yet)
  kPracticeMissed = 2,  // a wrong move was tried or a hint was asked
};

struct PracticeState {
  // The opening's moves from the initial position, with their texts as the
  // move list last wrote them.
  std::vector<MoveRecord> moves;
  std::array<int, kMaxPracticeMoves> status{};
  bool playWhite = true;
  bool playBlack = false;
  // The chosen opening (an index of the book's alphabetical list), its name
  // (the practice's title) and its ECO code.
  int selected = 0;
  std::string title;
  std::string eco;
  // The set-up dialog's search text, kept while the practice runs.
  std::string search;
  // The demonstration: one script per opening move, and the step the voice is
  // at (the next "{0}" shows this step).
  std::vector<std::string> demoSteps;
  int demoStep = 0;
};

PracticeState& ThePractice();

// Empties the opening's moves.
void ClearPracticeMoves();
// Every move back to kPracticeNone.
void ClearPracticeStatus();
// The user's moves of a drill: the even indexes for White, the odd ones for
// Black, set to kPracticeToPlay, the others to kPracticeNone.
void MarkUserMoves(PracticeState& state);

// The drill's mark: the user's moves that were never missed, in percent of
// the moves the user had to play for the sides chosen (0 when that is none).
int PracticeAccuracy(std::span<const int> status, int moveCount, bool playWhite, bool playBlack);
// The box at the end of the drill: the mark and a remark on it.
std::string AccuracyMessage(int accuracy);

}  // namespace qv
