#include "mentor/move_speech.h"

namespace qv {
namespace {

void Clip(std::string& out, const std::string& name) {
  out += "{W:";
  out += name;
  out += '}';
}

std::string SquareName(int square) {
  std::string name;
  name += static_cast<char>('a' + FileOf(square));
  name += static_cast<char>('8' - RowOf(square));
  return name;
}

}  // namespace

std::string& MoveSpeechText(const Board88& /*board*/, int /*side*/, const MoveRecord& move,
                            int /*style*/, bool withMate, bool /*twoForms*/, std::string& out) {
  if (move.flags == kMoveNotFound || !OnBoard(move.from) || !OnBoard(move.to)) return out;
  if ((move.flags & (kMoveKingCastle | kMoveQueenCastle)) != 0) {
    Clip(out, "castles");
  } else {
    Clip(out, SquareName(move.from));
    if ((move.flags & kMoveCapture) != 0) Clip(out, "takes");
    Clip(out, SquareName(move.to));
    if ((move.flags & kMoveEnPassant) != 0) Clip(out, "en passant");
    if ((move.flags & kMovePromotion) != 0) {
      static const char* const kPromotionNames[] = {"", "queen", "rook", "bishop", "knight"};
      const int kind = move.flags & kPromotionKindMask;
      if (kind >= 1 && kind <= 4) Clip(out, kPromotionNames[kind]);
    }
  }
  if (withMate && (move.flags & kMoveMate) != 0)
    Clip(out, "checkmate");
  else if ((move.flags & (kMoveCheck | kMoveMate)) != 0)
    Clip(out, "check");
  return out;
}

void ExplainIllegalMove(const Board88& /*board*/, int /*side*/, int /*from*/, int /*to*/,
                        std::string& /*out*/) {}

}  // namespace qv
