// Reading move texts back into moves: a matcher that accepts a move typed or
// imported in any notation style at any detail level, and the keyboard move
// entry of the board windows.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "chess/board.h"
#include "chess/notation.h"

namespace qv {

// Brings a typed character to the case the style's texts use.
char NormalizeMoveChar(char c, int style);
void NormalizeMoveText(std::string& text, int style);

// The options under which the program's own texts look like the given text.
StyleOptions InferStyleOptions(std::string_view text, int style);

struct MoveTextMatch {
  int count = 0;                      // moves that matched
  int first = 0;                      // index of the first match; the list size when none
  bool full = false;                  // the last match's text has the typed text's length
  std::vector<std::uint8_t> matched;  // per move of the list: 1 when it matched
};

// Matches a text against the moves of a legal list (moves flagged illegal are
// skipped) at every detail level of the style: exact, or the text as a prefix
// of a move's text. With stopAtFirst the search ends at the first match.
MoveTextMatch MatchMoveText(std::string_view text, const Board88& board,
                            std::span<const MoveRecord> moves, int style, bool stopAtFirst,
                            bool exact);
// Exact matching over the whole list.
MoveTextMatch ParseMoveText(std::string_view text, const Board88& board,
                            std::span<const MoveRecord> moves, int style);
// Index of the first exact match; moves.size() when none.
int FindMoveByText(std::string_view text, const Board88& board, std::span<const MoveRecord> moves,
                   int style);

struct QuickEntryResult {
  int matchCount = 0;
  std::string squares;  // with highlight: from and to squares of all matches, a8 first
  int firstMatch = 0;
  bool fullMatch = false;
  bool rejected = false;
};

constexpr int kKeyBackspace = 8;
constexpr int kKeyEnter = 13;

// One keystroke of keyboard move entry on the text typed so far.
QuickEntryResult QuickEntryKey(std::string& text, int key, const Board88& board,
                               std::span<const MoveRecord> moves, int style, bool highlight);

}  // namespace qv
