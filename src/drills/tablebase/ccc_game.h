// The rules core's game record and its files: JGN games (read and written)
// and EPD positions (read), and the test for the end of a game. The
// tablebase probe and search do not use them; they serve test positions and
// games kept as files beside the tables.
//
// JGN is plain text of items separated by white space: "( ... )" comments
// (nested), "[ ... ]" header items ("[game name]" starts a game, "[annotator
// ...]", "[remark ...]", "[posj]" followed by a position), and move words
// ("e2-e4", "Ng1xf3", "e7-e8N", "0-0", "$e7e8q"). EPD is one position a line:
// the four position fields of a FEN, then "bm <move>" and "id <name>".
//
// Every reading error raises TablebaseFailure (see ccc_position.h) and ends
// the read; the game then holds what was read before it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "drills/tablebase/ccc_position.h"

namespace qv::tb {

inline constexpr int kCccGameMoves = 800;
// The title, annotator and remark hold at most this many characters.
inline constexpr std::size_t kCccGameTextLength = 99;

struct CccGame {
  CccPosition start;
  std::array<CccMove, kCccGameMoves> moves{};
  std::int32_t current = 0;  // the move index the game's current position stands at
  std::int32_t count = 0;
  std::string title;
  std::string annotator;
  std::string remark;
};

// An empty record titled "UNTITLED" at the initial position.
void CccNewGame(CccGame& game);

// name is a file name, optionally followed by "/" and a selector: a game
// number counted from 1 or a game's name for JGN, a line number counted from
// 1 for EPD; "1" without one. The file is looked for as named, with ".JGN" or
// ".EPD" added, and both again in the position folder.
void CccJgnRead(std::string_view name, CccGame& game);
void CccEpdRead(std::string_view name, CccGame& game);
// The same readers over the text of a file already read; fileName goes
// into the title and the messages.
void CccJgnReadText(std::string_view text, std::string_view fileName, std::string_view selector,
                    CccGame& game);
void CccEpdReadText(std::string_view text, std::string_view fileName, std::string_view selector,
                    CccGame& game);
// The folder the readers look in last ("/CORVID/00POS/" unless set).
void SetCccPositionFolder(std::string folder);

// Writes the game as JGN; false when the file cannot be written.
bool JgnWrite(const CccGame& game, const std::string& path);
// The text JgnWrite writes.
std::string JgnWriteText(const CccGame& game);

// "Checkmate", "Stalemate", "Draw 50 moves", "Draw 3 x position", "Draw lack
// of wood" or "Movelist full" for the position after the game's moves;
// nothing while the game goes on. result, when given, is -1 when White is
// mated, 1 when Black is, else 0.
std::optional<std::string> CccGameStateText(const CccGame& game, int* result);

}  // namespace qv::tb
