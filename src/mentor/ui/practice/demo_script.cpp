#include "mentor/ui/practice/demo_script.h"

#include <cctype>

#include "app/app_state.h"
#include "chess/fen.h"
#include "mentor/commentary/move_words.h"
#include "mentor/ui/practice/practice_state.h"
#include "reference/opening_book.h"

namespace qv {
namespace {

constexpr const char* kPause = "{W:Delay250}";
// The wait after the last move, so that the board stays a moment before the
// demonstration ends.
constexpr int kClosingPauses = 12;

std::string SquareText(int square) {
  std::string text;
  text += static_cast<char>('a' + (square & 7));
  text += static_cast<char>('1' + (7 - (square >> 4)));
  return text;
}

bool IsFile(char c) {
  return c >= 'a' && c <= 'h';
}

bool IsRank(char c) {
  return c >= '1' && c <= '8';
}

// Every "{U}" of a book comment (the board back to the move's position) as
// the position after the move itself: the demonstration's board never goes
// back behind the move it is showing.
std::string ReplaceUndo(std::string comment, const std::string& position) {
  const std::string undo = "{U}";
  for (std::size_t at = comment.find(undo); at != std::string::npos;
       at = comment.find(undo, at + position.size()))
    comment.replace(at, undo.size(), position);
  return comment;
}

}  // namespace

std::string DemoMoveText(const MoveRecord& move) {
  if ((move.flags & kMoveKingCastle) != 0) return "O-O";
  if ((move.flags & kMoveQueenCastle) != 0) return "O-O-O";
  std::string text = SquareText(move.from);
  text += (move.flags & (kMoveCapture | kMoveEnPassant)) != 0 ? 'x' : '-';
  text += SquareText(move.to);
  if ((move.flags & kMoveEnPassant) != 0) text += "ep";
  if ((move.flags & kMovePromotion) != 0) {
    const int kind = move.flags & kPromotionKindMask;
    text += '=';
    text += kind >= 1 && kind <= 4 ? "?qrbn"[kind] : 'q';
  }
  return text;
}

std::string MoveToDemoCommands(std::string_view text, int side) {
  const bool white = side == kWhite;
  if (!text.empty() && text[0] == 'O') {
    const bool queenSide = text.size() > 4 && text[4] == 'O';
    if (queenSide) return white ? "{S:e1c1}{D:1000}{S:a1d1}" : "{S:e8c8}{D:1000}{S:a8d8}";
    return white ? "{S:e1g1}{D:1000}{S:h1f1}" : "{S:e8g8}{D:1000}{S:h8f8}";
  }
  if (text.size() < 5 || !IsFile(text[0]) || !IsRank(text[1]) || !IsFile(text[3]) ||
      !IsRank(text[4]))
    return {};
  std::string out = "{S:";
  out += text[0];
  out += text[1];
  out += text[3];
  out += text[4];
  out += '}';
  const std::string_view tail = text.substr(5);
  if (!tail.empty() && tail[0] == '=' && tail.size() > 1) {
    out += "{P:";
    out += white ? 'W' : 'B';
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(tail[1])));
    out += text[3];
    out += text[4];
    out += '}';
  } else if (tail.find('p') != std::string_view::npos || tail.find('P') != std::string_view::npos) {
    // The captured pawn stands beside the capturer: on rank 4 for a capture
    // to rank 3, on rank 5 for one to rank 6.
    out += "{X:";
    out += text[3];
    out += text[4] == '3' ? '4' : '5';
    out += '}';
  }
  return out;
}

std::vector<std::string> BuildDemoSteps(const std::vector<MoveRecord>& moves, int notationStyle,
                                        const DemoCommentLookup& comment) {
  std::vector<std::string> steps;
  Board88 board;
  SetInitialPosition(board);
  int side = kWhite;
  for (std::size_t i = 0; i < moves.size(); ++i) {
    const MoveRecord& move = moves[i];
    const int moveNumber = static_cast<int>(i) / 2 + 1;
    std::string step = "{0}{B:" + WriteFen(board, side, moveNumber, true) + "}";
    step += MoveToDemoCommands(DemoMoveText(move), side);
    std::string words;
    MoveWordsByStyle(board, side, move, notationStyle, true, true, words);
    step += words;
    step += kPause;

    Board88 after = board;
    MoveRecord played = move;
    MakeMove(played, after);
    const int next = OtherSide(side);
    const int nextNumber = static_cast<int>(i + 1) / 2 + 1;
    std::string text = comment ? comment(moves.data(), static_cast<int>(i + 1)) : std::string();
    if (!text.empty()) {
      if (!words.empty()) step += ' ';
      step += ReplaceUndo(std::move(text), "{B:" + WriteFen(after, next, nextNumber, true) + "}");
    }
    step += kPause;
    step += kPause;
    steps.push_back(std::move(step));
    board = after;
    side = next;
  }
  if (!steps.empty())
    for (int k = 0; k < kClosingPauses; ++k)
      steps.back() += kPause;
  return steps;
}

std::string JoinDemoSteps(const std::vector<std::string>& steps, std::size_t from) {
  std::string script;
  for (std::size_t i = from; i < steps.size(); ++i)
    script += steps[i];
  return script;
}

void BuildDemoScript(int index) {
  PracticeState& practice = ThePractice();
  practice.demoSteps.clear();
  practice.demoStep = 0;
  BookSlot* book = BookInSlot(kReferenceBookSlot);
  if (book == nullptr || !book->Loaded()) return;
  std::vector<MoveRecord> moves = BookOpeningMoves(*book, index);
  if (moves.size() > static_cast<std::size_t>(kMaxPracticeMoves))
    moves.resize(static_cast<std::size_t>(kMaxPracticeMoves));
  practice.demoSteps =
      BuildDemoSteps(moves, NotationStyle(), [book](const MoveRecord* line, int count) {
        BookLineTexts texts;
        if (!BookLookupLine(*book, line, count, &texts)) return std::string();
        return texts.comment;
      });
}

}  // namespace qv
