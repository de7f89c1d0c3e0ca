// FEN text as it comes from a position file, a PGN [FEN] tag or a paste.
#include "chess/board_sanity.h"
#include "chess/fen.h"
#include "fuzz_entry.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  qv::Board88 board;
  int side = 0;
  int moveNumber = 1;
  if (qv::ParseFen(FuzzText(data, size), board, side, moveNumber) != qv::kFenOk) return 0;
  // What is read is a chess position with a move number in range.
  FuzzCheck(qv::CheckBoardSanity(board) == 0);
  FuzzCheck(moveNumber >= 1 && moveNumber <= qv::kMaxFenMoveNumber);
  FuzzCheck(qv::PlyIndexOfMove(moveNumber, side) >= 0);
  // A position that was read writes back as FEN that reads again.
  const std::string text = qv::WriteFen(board, side, moveNumber, true);
  qv::Board88 again;
  int sideAgain = 0;
  int moveAgain = 1;
  FuzzCheck(qv::ParseFen(text, again, sideAgain, moveAgain) == qv::kFenOk);
  FuzzCheck(qv::WriteFen(again, sideAgain, moveAgain, true) == text);
  return 0;
}
