// Reading games in portable game notation into open games: the tag section,
// the move text with comments, annotation glyphs and variations, and the
// result; the game index of PGN files and the titles of their games.
//
// Tag values are read with \" and \\ unescaped; an Event, Site or Round of
// "?" (unknown) is read as empty. Comments are read by brace depth, and a
// second comment on one move is appended to the first. A game is
// read with the notation letters in force, then with English, then with
// French letters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "chess/board.h"
#include "chess/files/pgn_index.h"
#include "chess/files/pgn_lines.h"

namespace qv {

struct GameRecord;

// Error codes (the message is text 616 + code).
enum PgnReadCode : int {
  kPgnReadOk = 0,
  kPgnIllegalCharacter = 3,
  kPgnIllegalMove = 4,
  kPgnIllegalMoveNumber = 5,
  kPgnReadCannotOpen = 7,
  kPgnIllegalSyntax = 9,
  kPgnInternalError = 10,
  kPgnIllegalSetup = 17,
  kPgnReadIndexOutOfRange = 20,
  kPgnIllegalResult = 21,
  // Not an error of the text: a main-line reading met a variation, which
  // only ReadPgnGame reads.
  kPgnNeedsTree = 1000,
};

// Variations may nest this deep; deeper nesting is error 9.
constexpr int kMaxPgnVariationDepth = 500;

// Where a reading stopped on an error: the line number (from 1), that line's
// text and the position in it (from 1). Every reading reports its own, so
// readers on several threads never share one; all zero when the reading met
// no error in the text (an index or seek failure has no place).
struct PgnErrorPlace {
  int line = 0;
  std::string text;
  int position = 0;
};

// Reads one game from the source: the tag section and the move text up to the
// next tag line, which is handed back to the source. 0 or an error code; a
// source that ends before any move text gives 0. An error's place goes to
// place when one is given.
int ReadPgnGame(PgnLineSource& source, GameRecord* game, PgnErrorPlace* place = nullptr);
// Reads one game as ReadPgnGame does, but keeps only what is stored where
// games are kept without their comments and variations: the moves of the
// main line go to mainLine, played from the start position (each with its
// undo data, check and mate flags) and the game's tree is left as it was
// (empty for a new game); tags, start comment, start position and result are
// the game's as ReadPgnGame leaves them. Variations are played through to
// check their moves, then dropped; one whose first move is the move it
// replaces (which the tree would merge into the main line), or a variation
// of a variation's first move, gives kPgnNeedsTree: read that game with
// ReadPgnGame. Skips building the tree, for a database import.
int ReadPgnMainLine(PgnLineSource& source, GameRecord* game, std::vector<MoveRecord>& mainLine,
                    PgnErrorPlace* place = nullptr);
// Reads only the tag section (the first move-text line is handed back).
int ReadPgnTags(PgnLineSource& source, GameRecord* game, PgnErrorPlace* place = nullptr);

// "%s\nLine #:%d Char #: %d\n%s" for an error of code at place.
std::string PgnParseErrorMessage(int code, const PgnErrorPlace& place);
// Text 616 + code.
std::string PgnErrorText(int code);

// --- the open PGN file and its index (one at a time) ---

// Folder for temporary index files (the user's folder); empty: the system's.
void SetPgnIndexFolder(const std::string& folder);
int OpenPgnIndex(const std::string& path, int& count);
int IndexPgnStep(const std::string& path, int& count, int continuing);
void ClosePgnIndex();
// Game n counted from 0; 10 when no index is open, 20 for a bad number or
// seek; retries with other piece letters (the place is the first reading's).
int ReadPgnGameAt(GameRecord* game, int n, PgnErrorPlace* place = nullptr);
// Offset of game n counted from 1, -1 when unknown.
std::int64_t PgnGameOffset(int n);
// Reads the tag section of game n (from 0) into game and builds its title.
int ReadPgnGameTitle(GameRecord* game, std::string& title, int n, PgnErrorPlace* place = nullptr);
// The index itself (tests and the book import look at it).
PgnIndex& OpenPgnIndexState();

// The title of a game: date, players, event, round, site; "Imported Game"
// when nothing is known; at most 79 characters.
std::string PgnGameTitle(GameRecord* game);
// The first game of a text, with the same retries as ReadPgnGameAt.
int ReadPgnText(const std::string& text, GameRecord* game, PgnErrorPlace* place = nullptr);

// The result code of a result text, -1 when unknown ("?" counts as unknown
// result 0, as does "*" and the empty text).
int PgnResultCode(const std::string& text);

}  // namespace qv
