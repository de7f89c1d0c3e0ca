// The classic games collection of the famous-games room: a PGN file in the
// program folder (data\tdata\ClassicGames.PGN) with its game index beside it
// (the same name with ".IDX"). Here are the parts the room and its list window
// share without any window: the game titles filtered without regard to
// letter case, a game read by its number into a replay game, and the final
// position of a game in the codes of the database's small board.
//
// The collection is reached through the PGN reader's one open file; every
// function here opens it and closes it again before it returns.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "chess/board.h"

namespace qv {

struct GameRecord;

// The small board's 64 squares, a1 first, then b1 .. h1, a2 .. h8.
using ClassicBoardSquares = std::array<std::uint8_t, 64>;

// A Board88 piece byte as the small board draws it: empty 0; White king 14,
// queen 13, rook 12, bishop 11, knight 10, pawn 9; Black king 6 .. pawn 1.
std::uint8_t SBoardPieceCode(int piece);
ClassicBoardSquares BoardToSBoardSquares(const Board88& board);

// The collection's path in the program folder.
std::string ClassicGamesFile();

// One line of the list: the game's title and its number in the file.
struct ClassicGameLine {
  std::string title;
  int number = 0;
};

// Opens the collection for reading by number. A missing index is built first
// (written beside the file when the folder allows it, else kept for this
// opening only). The game count, or -1 when the file cannot be read.
int OpenClassicGames(const std::string& path);

// The titles of the games whose lower-cased title contains the lower-cased
// filter (every game for an empty filter), sorted by title without regard
// to case. Empty when the file cannot be read.
std::vector<ClassicGameLine> ListClassicGames(const std::string& path, const std::string& filter);

// A replay game between two people, as the room keeps it: no clocks, no
// result of its own, engines waiting; null when it cannot be made.
GameRecord* NewFamousRoomGame();

// Reads game number of the collection into game (the cursor stays at the
// start). A game without a result takes the one its last comment names
// (ResultFromLastComment). False when it cannot be read.
bool ReadClassicGame(const std::string& path, GameRecord* game, int number);

// NewFamousRoomGame and ReadClassicGame; null (nothing left over) when the
// game cannot be read.
GameRecord* LoadClassicGame(const std::string& path, int number);

// What the list window shows of a game: its first note and its final position.
struct ClassicPreview {
  std::string note;
  ClassicBoardSquares squares{};
};
bool PreviewClassicGame(const std::string& path, int number, ClassicPreview& out);

// A note as one flowing paragraph: the reader keeps the file's line breaks,
// but the collection wraps its notes at 79 columns only to keep the file
// tidy. A single break and the blanks around it become one space; a blank
// line stays as a paragraph break.
std::string JoinNoteLines(std::string_view note);

}  // namespace qv
