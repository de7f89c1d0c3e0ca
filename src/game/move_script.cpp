#include "game/move_script.h"

#include "chess/move_tree.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "platform/gui_thread.h"

namespace qv {
namespace {

// The GUI thread's alone (checked in the check build).
MoveScriptView*& ScriptView() {
  QV_ASSERT_GUI_THREAD();
  static MoveScriptView* view = nullptr;
  return view;
}

constexpr char kKindLetters[] = "KQRBNP";

// The square of a script's two characters; -1 when they name no square of the
// 0x88 numbering (a rank digit 0 gives the row below the board).
int ParseSquare(const std::string& script, std::size_t at) {
  if (at + 2 > script.size()) return -1;
  const char file = script[at];
  const char rank = script[at + 1];
  if (file < 'a' || file > 'h' || rank < '0' || rank > '8') return -1;
  return (8 - (rank - '0')) * 16 + (file - 'a');
}

// The piece of two characters; -1 when unknown.
int ParsePiece(const std::string& script, std::size_t at) {
  if (at + 2 > script.size()) return -1;
  const char colour = script[at];
  const char kind = script[at + 1];
  if (colour == '-' && kind == '-') return 0;
  if (colour != 'W' && colour != 'B') return -1;
  for (int k = 0; k <= kPawn; ++k)
    if (kKindLetters[k] == kind) return (colour == 'W' ? kWhite : kBlack) | k;
  return -1;
}

bool IsPromotion(const MoveRecord& move) {
  return (move.flags & kMovePromotion) != 0;
}

int RankDistance(int a, int b) {
  const int d = RowOf(a) - RowOf(b);
  return d < 0 ? -d : d;
}

}  // namespace

void SetMoveScriptView(MoveScriptView* view) {
  ScriptView() = view;
}

MoveScriptView* CurrentMoveScriptView() {
  return ScriptView();
}

std::string SquareText(int square) {
  std::string text;
  text += static_cast<char>('a' + FileOf(square));
  text += static_cast<char>('8' - RowOf(square));
  return text;
}

std::string PieceText(int piece) {
  if (piece == 0) return "--";
  const int colour = ColourOf(piece);
  std::string text;
  text += colour == kWhite ? 'W' : colour == kBlack ? 'B' : '-';
  text += KindOf(piece) <= kPawn ? kKindLetters[KindOf(piece)] : '-';
  return text;
}

std::string ForwardMoveScript(const MoveRecord& move, const Board88& board, int moverColour) {
  const int colour = ColourOf(moverColour);
  const int from = move.from, to = move.to;
  std::string script;
  if (!IsPromotion(move) && KindOf(board.sq[to]) == kKnight && board.sq[to] != 0) {
    const int via = RankDistance(from, to) == 2 ? SquareOf(RowOf(to), FileOf(from))
                                                : SquareOf(RowOf(from), FileOf(to));
    script += "K" + SquareText(from) + SquareText(via) + SquareText(to);
  } else {
    script += "S" + SquareText(from) + SquareText(to);
  }
  if (IsPromotion(move)) {
    script += "D" + PieceText(colour | (move.flags & kPromotionKindMask)) + SquareText(to);
  } else if ((move.flags & kMoveEnPassant) != 0) {
    script += "D--" + SquareText(SquareOf(RowOf(from), FileOf(to)));
  } else if ((move.flags & kMoveKingCastle) != 0) {
    script += "S" + SquareText(SquareOf(RowOf(to), 7)) + SquareText(SquareOf(RowOf(to), 5));
  } else if ((move.flags & kMoveQueenCastle) != 0) {
    script += "S" + SquareText(SquareOf(RowOf(to), 0)) + SquareText(SquareOf(RowOf(to), 3));
  }
  return script;
}

std::string BackwardMoveScript(const MoveRecord& move, const Board88& board, int moverColour) {
  const int colour = ColourOf(moverColour);
  const int from = move.from, to = move.to;
  const bool enPassant = (move.flags & kMoveEnPassant) != 0;
  std::string script;
  if (IsPromotion(move)) {
    const int pawn = board.sq[from] != 0 ? board.sq[from] : (colour | kPawn);
    script += "D" + PieceText(pawn) + SquareText(to);
  } else if (enPassant) {
    const int captured = move.capturedPiece != 0 ? move.capturedPiece : (OtherSide(colour) | kPawn);
    script += "D" + PieceText(captured) + SquareText(SquareOf(RowOf(from), FileOf(to)));
  } else if ((move.flags & kMoveKingCastle) != 0) {
    script += "S" + SquareText(SquareOf(RowOf(to), 5)) + SquareText(SquareOf(RowOf(to), 7));
  } else if ((move.flags & kMoveQueenCastle) != 0) {
    script += "S" + SquareText(SquareOf(RowOf(to), 3)) + SquareText(SquareOf(RowOf(to), 0));
  }
  if (!IsPromotion(move) && KindOf(board.sq[from]) == kKnight && board.sq[from] != 0) {
    const int via = RankDistance(from, to) == 1 ? SquareOf(RowOf(from), FileOf(to))
                                                : SquareOf(RowOf(to), FileOf(from));
    script += "K" + SquareText(to) + SquareText(via) + SquareText(from);
  } else {
    script += "S" + SquareText(to) + SquareText(from);
  }
  if (!enPassant && move.capturedPiece != 0)
    script += "D" + PieceText(move.capturedPiece) + SquareText(to);
  return script;
}

int RunBoardMoveScript(const std::string& script, bool dropped, bool backwards) {
  MoveScriptView* view = ScriptView();
  if (view == nullptr) return 0;
  const bool animate = view->AnimatedFigures() || !dropped;
  std::size_t i = 0;
  while (i < script.size()) {
    const char command = script[i++];
    switch (command) {
      case 'S': {
        const int from = ParseSquare(script, i);
        const int to = ParseSquare(script, i + 2);
        i += 4;
        if (!OnBoard(from) || !OnBoard(to) || view->PieceAt(from) == 0) return 0;
        view->MovePiece(from, to, backwards, animate);
        break;
      }
      case 'K': {
        const int from = ParseSquare(script, i);
        const int to = ParseSquare(script, i + 4);
        i += 6;
        if (!OnBoard(from) || view->PieceAt(from) == 0 || KindOf(view->PieceAt(from)) != kKnight)
          return 0;
        const int variant = view->VariantType();
        if ((variant == 11 || variant == 12) && to >= 120) {
          view->SetPiece(from, 0);
          break;
        }
        if (!OnBoard(to)) return 0;
        view->MovePiece(from, to, backwards, animate);
        break;
      }
      case 'D': {
        const int piece = ParsePiece(script, i);
        const int square = ParseSquare(script, i + 2);
        i += 4;
        if (piece < 0 || !OnBoard(square)) return 0;
        view->SetPiece(square, piece);
        break;
      }
      case 'E':
      case 'G':
        i += 4;
        break;
      default:
        break;
    }
  }
  view->Refresh();
  return 1;
}

int PlayMoveOnBoardView(const MoveRecord* move, const Board88* board, int sideColour, bool dropped,
                        bool backwards, std::string* scriptOut) {
  if (move == nullptr || board == nullptr) return -1;
  int colour = sideColour;
  if (PlayOptions().currentRoom == 6) {
    GameRecord* game = CurrentGame();
    const int ply = game != nullptr ? TreeCursorPly(game->tree) : 0;
    colour = ply % 2 == 1 ? kWhite : kBlack;
  }
  if ((move->flags & kMovePromotion) != 0) colour |= move->flags & kPromotionKindMask;
  const std::string script = backwards ? BackwardMoveScript(*move, *board, colour)
                                       : ForwardMoveScript(*move, *board, colour);
  if (scriptOut != nullptr) *scriptOut = script;
  return RunBoardMoveScript(script, dropped, backwards);
}

}  // namespace qv
