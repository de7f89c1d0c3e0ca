/*
 * Turns a game stored as one array of move words into text runs, and finds the position behind a
 * given word. A line runs up to the word with kClosesBranch; the alternative to a move marked
 * kOpensBranch starts after that move's subtree. Writer walks this recursively for the text, while
 * PathToWord walks it with a stack for PositionAfter. Both count words from 1, so the id of a
 * move's run is also the n that PositionAfter takes.
 */
#include "database/ui/game_view_text.h"

#include <algorithm>

#include "database/engine/moves.h"

namespace qv::db {

namespace {

// Piece letters 0-4 stand for the figurines until the text is made: the
// move routine prints one byte per letter.
constexpr char kFigurineLetters[] =
    "\x01\x02\x03\x04\x05"
    "0-x+ # $ ep";
// Indexed by byte minus 1, in the order of the piece letters: byte 1 becomes the knight, byte 5
// the king.
constexpr const char* kFigurines[] = {"\u2658", "\u2657", "\u2656", "\u2655", "\u2654"};

std::string WithFigurines(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c >= 1 && c <= 5) {
      out += kFigurines[c - 1];
    } else {
      out += c;
    }
  }
  return out;
}

class Writer {
 public:
  Writer(const ViewGame& game, const MoveListOptions& options) : game_(game), options_(options) {}

  std::vector<MoveListRun> Write() {
    std::uint32_t end = game_.extendedCount != 0 ? game_.extendedCount : game_.moveCount;
    end = std::min<std::uint32_t>(end, static_cast<std::uint32_t>(game_.words.size()));
    // Even plies are White's. With reserved 11 and side 0 the ply is 23, and Line writes "12..."
    // (23 / 2 + 1, odd).
    int ply = static_cast<int>(2 * game_.reserved) + (game_.start.side == 0 ? 1 : 0);
    Annotations(0);
    Line(0, ply, game_.start, end, false);
    std::string result = ResultText(game_.resultCode);
    if (!result.empty()) runs_.push_back({RunKind::kResult, result, 0});
    return std::move(runs_);
  }

 private:
  // The symbols and the comment stored after index words; true when a
  // comment was written (the next move then repeats its number).
  bool Annotations(std::uint32_t index) {
    if (!options_.comments) return false;
    if (index < game_.symbols.size() && game_.symbols[index] != 0) {
      // Two symbols can be packed into one value, the low byte written first: 0x0E01 gives "$1"
      // and "$14".
      std::uint16_t s = game_.symbols[index];
      runs_.push_back({RunKind::kSymbol, "$" + std::to_string(s & 0xFF), 0});
      if ((s >> 8) != 0) runs_.push_back({RunKind::kSymbol, "$" + std::to_string(s >> 8), 0});
    }
    if (index < game_.comments.size() && !game_.comments[index].empty()) {
      runs_.push_back({RunKind::kComment, game_.comments[index], 0});
      return true;
    }
    return false;
  }

  // The subtree that starts at word j ends where the count of opened
  // branches is back to 0; the alternative starts after it.
  std::uint32_t BranchStart(std::uint32_t j, std::uint32_t end) const {
    // For words A, B (opens), C, D (closes), E, starting at B, the count runs 1, 1, 0 and the
    // answer is E's index. A count that does not return to 0 gives end, which Line takes as no
    // alternative.
    int count = 0;
    std::uint32_t k = j;
    while (k < end) {
      std::uint16_t w = game_.words[k];
      if ((w & kOpensBranch) != 0) ++count;
      if ((w & kClosesBranch) != 0) --count;
      ++k;
      if (count <= 0) break;
    }
    return k;
  }

  // Writes one line, calling itself for each alternative. Position and ply are passed by value, so
  // a variation advances its own copies and the outer line goes on undisturbed.
  void Line(std::uint32_t j, int ply, PositionRecord position, std::uint32_t end, bool variation) {
    bool numbered = true;  // the first move of a line shows its number
    bool first = true;
    while (j < end) {
      std::uint16_t word = game_.words[j];
      bool white = ply % 2 == 0;
      int number = ply / 2 + 1;
      if (first && variation) runs_.push_back({RunKind::kParenthesis, "(", 0});
      if (numbered) {
        runs_.push_back({RunKind::kNumber, std::to_string(number) + (white ? "." : "..."), 0});
      } else if (white) {
        runs_.push_back({RunKind::kNumber, std::to_string(number) + ".", 0});
      }
      first = false;
      numbered = false;

      std::uint16_t move = PlainMove(word);
      std::uint8_t flags = DbMoveFlags(position, move);
      runs_.push_back(
          {RunKind::kMove, ViewMoveText(move, flags, options_.figurines), static_cast<int>(j) + 1});
      if (Annotations(j + 1)) numbered = true;

      // This has to come before DbApplyMove: the alternative replaces the move just written, so it
      // needs the position and the ply from before that move.
      if (options_.variations && (word & kOpensBranch) != 0) {
        std::uint32_t branch = BranchStart(j, end);
        if (branch < end) {
          Line(branch, ply, position, end, true);
          numbered = true;
        }
      }
      // A word with both flags is a line's last move that also has an alternative, so this test
      // follows the branch.
      if ((word & kClosesBranch) != 0) break;
      DbApplyMove(position, move, flags);
      ++ply;
      ++j;
    }
    if (variation) runs_.push_back({RunKind::kParenthesis, ")", 0});
  }

  const ViewGame& game_;
  const MoveListOptions& options_;
  std::vector<MoveListRun> runs_;
};

}  // namespace

std::string ViewMoveText(std::uint16_t move, std::uint8_t flags, bool figurines) {
  return figurines ? WithFigurines(DbMoveText(move, flags, kFigurineLetters))
                   : DbMoveText(move, flags, kDatabaseLetters);
}

std::vector<MoveListRun> WriteMoveList(const ViewGame& game, const MoveListOptions& options) {
  return Writer(game, options).Write();
}

std::string MoveListText(const std::vector<MoveListRun>& runs) {
  std::string out;
  RunKind last = RunKind::kResult;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const MoveListRun& run = runs[i];
    // A move follows its number without a blank, and parentheses hug their content: "1.e4 (1.d4
    // {text}) 1...e5".
    bool joined = i == 0 || (run.kind == RunKind::kMove && last == RunKind::kNumber) ||
                  (last == RunKind::kParenthesis && runs[i - 1].text == "(") ||
                  (run.kind == RunKind::kParenthesis && run.text == ")");
    if (!joined) out += ' ';
    out += run.kind == RunKind::kComment ? "{" + run.text + "}" : run.text;
    last = run.kind;
  }
  return out;
}

// Collects the moves that lead from the start to word n. For A, B (opens), C (closes), D and n =
// 4, the stack grows to A B C; D finds C closed, so C and B are popped and A D remains.
std::vector<std::uint16_t> PathToWord(const ViewGame& game, std::uint32_t n) {
  std::vector<std::uint16_t> stack;
  n = std::min<std::uint32_t>(n, static_cast<std::uint32_t>(game.words.size()));
  for (std::uint32_t i = 0; i < n; ++i) {
    std::uint16_t word = game.words[i];
    if (!stack.empty() && (stack.back() & kClosesBranch) != 0) {
      // The line on top has ended: go back to the move this word replaces.
      while (!stack.empty() && (stack.back() & kOpensBranch) == 0)
        stack.pop_back();
      if (!stack.empty()) stack.pop_back();
    }
    stack.push_back(word);
  }
  return stack;
}

void PlayViewMove(PositionRecord& position, std::uint16_t word) {
  std::uint16_t move = PlainMove(word);
  // Stepping through a game needs no check marks: those are for the text.
  DbApplyMove(position, move, DbMoveClassFlags(position, move));
}

PositionRecord PositionAfter(const ViewGame& game, std::uint32_t n) {
  PositionRecord position = game.start;
  for (std::uint16_t word : PathToWord(game, n))
    PlayViewMove(position, word);
  return position;
}

std::string ResultText(int resultCode) {
  switch (resultCode) {
    case kResultWhiteWon:
      return "1-0";
    case kResultBlackWon:
      return "0-1";
    case kResultDraw:
      return "\u00BD-\u00BD";
    // An empty answer makes Write leave out the result run.
    default:
      return "";
  }
}

}  // namespace qv::db
