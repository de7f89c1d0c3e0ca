// What the game view shows of a stored game, without a widget: the move
// list as runs of text (numbers, clickable moves, symbols, comments, the
// result) and the position after any number of move words.
//
// A game's move words are kept in file order. Besides the move, a word may
// carry two marks: 0x40 says that an alternative to this move follows the
// subtree that starts here, 0x80 that a line ends with this word. So the main
// line is contiguous from word 0 to its first closing word (or the move
// count), and each variation sits after the subtree of the move it replaces:
//   e4|40 e5 Nf3|80 d4 d5|80   is   1.e4 (1.d4 d5) 1...e5 2.Nf3
// The game view's item id of a move is its word index + 1; going to "ply" n
// means playing the path of moves that leads to word n - 1 and through it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "database/engine/database.h"
#include "database/engine/records.h"

namespace qv::db {

inline constexpr std::uint16_t kOpensBranch = 0x40;
inline constexpr std::uint16_t kClosesBranch = 0x80;

struct ViewGame {
  PositionRecord start = InitialPositionRecord();
  std::vector<std::uint16_t> words;
  std::uint32_t moveCount = 0;      // plies of the main line
  std::uint32_t extendedCount = 0;  // all words with the variations, 0 none
  std::uint32_t reserved = 0;       // whole moves before the first (numbers start after them)
  int resultCode = kResultUnknown;
  // Per word index i (the annotations after i words; 0 before the first
  // move); shorter than the words where nothing follows.
  std::vector<std::string> comments;
  std::vector<std::uint16_t> symbols;  // low byte first "$" code, high byte second
};

struct MoveListOptions {
  bool comments = true;
  bool variations = true;
  bool figurines = false;  // chess figurines in place of the piece letters
};

enum class RunKind { kNumber, kMove, kParenthesis, kSymbol, kComment, kResult };

struct MoveListRun {
  RunKind kind;
  std::string text;  // UTF-8
  int id = 0;        // a move's item id (index + 1); 0 for the other runs
};

std::vector<MoveListRun> WriteMoveList(const ViewGame& game, const MoveListOptions& options);
// The runs as one line of text, as the list shows it (for logs and tests).
std::string MoveListText(const std::vector<MoveListRun>& runs);

// The word without its marks, as the move routines take it.
inline std::uint16_t PlainMove(std::uint16_t word) {
  return static_cast<std::uint16_t>(word & ~(kOpensBranch | kClosesBranch));
}

// The moves from the start to word n - 1 and through it: the main line
// while n lies within it, else the branch path through the variations.
std::vector<std::uint16_t> PathToWord(const ViewGame& game, std::uint32_t n);
// The position after that path.
PositionRecord PositionAfter(const ViewGame& game, std::uint32_t n);
// Plays one move on the record (flags from the position).
void PlayViewMove(PositionRecord& position, std::uint16_t word);

// A move's text in the database's letters, or with chess figurines.
std::string ViewMoveText(std::uint16_t move, std::uint8_t flags, bool figurines);

// The result text: "", "1-0", "0-1" or "½-½".
std::string ResultText(int resultCode);

}  // namespace qv::db
