// Saved games: one open game as a binary ".QVG" file with its header, both
// player slots, the start position and the whole move tree with every
// comment set. Version 9 is written; versions 4 to 9 are read. The same
// record, written into an already open file, carries an adjourned game
// inside a saved tournament, which reads it back with DecodeSavedGameV9.
//
// The readers take nothing on trust: every field must lie inside the file
// image, the start position must be a position of the program's model and
// every stored move must be legal where it stands. Anything else refuses the
// file (text 308). Variant games cannot be stored in this format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace qv {

struct GameRecord;

// Message texts of the saved-game file (string-table ids).
enum SavedGameText : int {
  kTextCannotOpenFile = 302,
  kTextCannotCreateFile = 303,
  kTextCannotWriteFile = 305,
  kTextInvalidFileFormat = 307,
  kTextDamagedFile = 308,
  kTextOutOfMemoryLoading = 313,
};

constexpr std::uint8_t kSavedGameVersion = 9;
constexpr std::uint32_t kSavedGameEndWord = 4;

// Writes the game as a version 9 file. Without an open file the path is
// written through a temporary file beside it that replaces the old file only
// once everything is written, so a failed save leaves the old file as it was.
// With an open file the record goes at the file's position and the file stays
// open. Returns 0, 303 (cannot create) or 305 (a write failed).
int WriteGameRecord(const std::string& path, std::FILE* file, GameRecord* game);
// The node stream of the game's tree; 0, or nonzero when a write failed.
int WriteGameMoves(std::FILE* file, GameRecord* game);
// The bytes WriteGameRecord writes, and the node stream alone (empty when the
// game has no move). The game is not changed.
std::vector<std::uint8_t> SavedGameImage(GameRecord* game);
std::vector<std::uint8_t> SavedGameMoveStream(GameRecord* game);

// Loads a saved game into a fresh game (from CreateGame: initial position,
// White to move, move number 1). 1 when loaded, with the cursor at the stored
// ply; otherwise 0 after a message (302, 307, 308 or 313) through the
// services' message box. A failed load leaves the game partly filled for the
// caller to destroy.
int OpenSavedGame(const std::string& path, GameRecord* game);
// The same without the message: 0 when loaded, else the text id; `quoted` is
// set when the decoder refused the data (the message then quotes the path).
int LoadSavedGame(const std::string& path, GameRecord* game, bool& quoted);
// The same on the file's bytes, once read; the path gives old games their title.
int LoadSavedGameImage(std::span<const std::uint8_t> image, const std::string& path,
                       GameRecord* game, bool& quoted);
// The message of a load or save failure: "%s %s." or "%s \"%s\"." with the
// text and the path.
std::string SavedGameMessage(int textId, const std::string& path, bool quoted);

// Decoders of a whole file image (from its first byte). Each returns the
// stored current ply, or -1 when the data is refused. The game's cursor stays
// at ply 0 with the start side to move.
//
// A whole file has no move stream exactly when 4 bytes (the end word) remain
// after the current ply. A record embedded in a longer file (`embedded`) has
// one when the bytes there form a well-formed stream whose first move is
// legal; `consumed`, when given, gets the record's length.
int DecodeSavedGameV9(GameRecord* game, std::span<const std::uint8_t> image, bool embedded = false,
                      std::size_t* consumed = nullptr);
int DecodeSavedGameV8(GameRecord* game, std::span<const std::uint8_t> image);
int DecodeSavedGameV7(GameRecord* game, std::span<const std::uint8_t> image);

// Versions 4 to 6: fills the header and players from the fixed header part and
// returns the position of the body (0 when the image is too short or not of
// these versions); `version` gets the version byte.
std::size_t FillOldGameHeader(GameRecord* game, std::span<const std::uint8_t> image, int& version);
// Reads the body of a version 4 to 6 file: the start position, comments and
// moves. The stored current ply, or -1.
int DecodeOldSavedGame(int version, GameRecord* game, std::span<const std::uint8_t> body);

// A square byte of a stored position: empty, or a White or Black king to pawn.
bool IsValidPieceByte(std::uint8_t value);
// Squares, king squares, double-step square, castling rights and the unused
// off-board bytes of a stored start position.
bool IsValidStoredBoard(const std::uint8_t* board128);

// The title of an old (version 4 to 6) game: its path up to the ".QVG"
// extension (any case), or the whole path in capitals without it.
std::string OldGameTitleFromPath(const std::string& path);

}  // namespace qv
