// A position file's bytes, read as either kind the file dialog offers: the
// board text (kind 10) and the FEN line (kind 11).
#include <string>

#include "chess/board_sanity.h"
#include "fuzz_entry.h"
#include "game/position_file.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = FuzzText(data, size);
  for (const int kind : {qv::kPositionBoardText, qv::kPositionFenText}) {
    qv::Board88 board;
    int side = qv::kWhite;
    int number = 1;
    if (qv::ReadPositionText(text, "fuzz.txt", board, kind, side, number) != 1) continue;
    // What reads is a chess position, and the program's own text of it reads
    // back as the same position.
    FuzzCheck(qv::CheckBoardSanity(board) == 0);
    const std::string written = qv::PositionFileText(board, side, number, kind);
    qv::Board88 again;
    int sideAgain = qv::kWhite;
    int numberAgain = 1;
    FuzzCheck(qv::ReadPositionText(written, "again.txt", again, kind, sideAgain, numberAgain) == 1);
    FuzzCheck(qv::PositionFileText(again, sideAgain, numberAgain, kind) == written);
  }
  return 0;
}
