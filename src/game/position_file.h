// A single position as a text file: the board text (eight lines of two-letter
// squares in the notation letters) or a FEN line. Reading checks the board for
// what no game can reach (pawns on the first or last rank, a missing or extra
// king, too many pieces or promoted pieces) before it is used.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "chess/board.h"
#include "chess/board_sanity.h"

namespace qv {

struct GameRecord;

// File kinds of the file dialog for the two position texts.
constexpr int kPositionBoardText = 10;
constexpr int kPositionFenText = 11;

// A board-text file holds at least 8 and less than 2048 bytes.
constexpr std::size_t kPositionFileMinimum = 8;
constexpr std::size_t kPositionFileLimit = 2048;

// The outcome of reading a board text: 0, or the text id of the reason with
// the line (from 1) where it was found.
struct BoardTextError {
  int reason = 0;
  int line = 0;
};

// Reads a board text in the notation letters in force; a language without side
// letters uses W and B. When the text does not read in those letters it is
// tried once more with the English ones, and the first error is answered.
BoardTextError ReadBoardText(std::string_view text, Board88& board);
// The same with the given letters (six piece letters K Q R B N P, side letters
// Black then White).
BoardTextError ReadBoardTextWith(std::string_view text, Board88& board, const char* pieceLetters,
                                 char blackLetter, char whiteLetter);
// "Error on line number: 3.\r\n" and the reason.
std::string BoardTextErrorMessage(const BoardTextError& error);

// "Illegal board description." and one line per flag; lines from flag 0x20 on
// are added only while the message is shorter than 210 characters.
std::string BoardSanityMessage(std::uint32_t flags);
void ShowBoardSanityMessage(std::uint32_t flags);

// Reads the file of kind 10 or 11 into board, side (16/32) and move number.
// 1 on success; 0 after a message.
int ReadPositionFile(const std::string& path, Board88& board, int kind, int& side, int& moveNumber);
// The same on the file's bytes, once read; the path only goes into messages.
int ReadPositionText(std::string_view text, const std::string& path, Board88& board, int kind,
                     int& side, int& moveNumber);

// The move number of the game's current position: the start number plus the
// full moves played, where a game that Black began counts its first ply as
// the second half of the start move.
int PositionMoveNumber(int startMoveNumber, int plies, int startSide);
// The text WritePositionFile writes: the board text (kind 10) or the FEN with
// English letters of the board, the side and the move number (kind 11).
std::string PositionFileText(const Board88& board, int side, int moveNumber, int kind);
// Writes the game's current position (board given) as kind 10 or 11: 0, 303
// when the file cannot be created or 305 when the text is not written whole.
int WritePositionFile(const std::string& path, GameRecord* game, const Board88& board, int kind);

}  // namespace qv
