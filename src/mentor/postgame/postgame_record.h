// The record a finished game against a computer opponent leaves in the
// user's statistics file "<users>/<name>/<name>.ppts": 128 bytes per game,
// little-endian, no header, oldest first. The Player Statistics window reads
// the file back as an array of these records.
//
// The same unit keeps the game's post-game analysis list (one mentor score
// per ply, fed by the mentor's blunder check) and settles the opening the
// game followed, which the report reads afterwards.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <string_view>

#include "chess/board.h"

namespace qv {

struct GameRecord;
struct MoveEvaluation;
struct UserRecord;

inline constexpr std::size_t kPostGameRecordSize = 128;
// The longest opponent name a record holds (the field keeps a terminator).
inline constexpr std::size_t kPostGameNameChars = 31;

// The fields of one record, in file order.
struct PostGameRecord {
  std::uint64_t gameDate = 0;  // FILETIME of midnight of the game's date; 0 without a date
  std::string opponent;
  std::int32_t outcome = 0;  // for the user: 1 won, 0 lost, 2 drawn
  std::int32_t result = 0;   // the game's result code
  std::int32_t ratingBefore = 0;
  std::int32_t ratingAfter = 0;
  std::int32_t opening = -1;  // named opening (+ count when transposed), -1 none
  std::int32_t bookPlies = 0;
  std::int32_t plies = 0;  // of the main line
  std::uint32_t flags = 0;
  std::int32_t userSide = kWhite;
  std::int32_t whiteType = 0, whiteBase = 0, whiteMoves = 0;
  std::int32_t blackType = 0, blackBase = 0, blackMoves = 0;
  std::int32_t userClock = 0;  // ms left or used; -1 with the clocks off
  std::int32_t blunders = 0;
  std::int64_t writtenAt = 0;  // seconds since 1970-01-01 UTC
  // Missing pieces: White king, queen, rook, bishop, knight, pawn, then Black.
  std::array<std::uint8_t, 12> missing{};
};

std::array<std::uint8_t, kPostGameRecordSize> EncodePostGameRecord(const PostGameRecord& record);

// The Date tag written month-day-year ("12-31-2026") as a FILETIME of that
// day's midnight; 0 when the tag gives no valid date.
std::uint64_t GameDateFileTime(std::string_view dateTag);

// Pieces missing from the board against the initial set, per colour and kind
// (kings always 0). A kind with more pieces than at the start (a promotion)
// counts 0 missing and its surplus goes back to the pawns. All 0 for an
// empty board.
std::array<std::uint8_t, 12> MissingPieces(const Board88& board);

// The user's blunders in the list: moves of the user's side whose score
// differs from the score before (0 before the first entry, whoever moved) by
// more than the threshold, while either score is below 500.
int CountUserBlunders(std::span<const MoveEvaluation> list, int userSide, int threshold);

// The opening the game followed, settled by AppendPostGameRecord and read by
// the report: the book text of the deepest book position the game reached
// (its transposition note cut off; empty when the first move left the book),
// the number of plies found in the book, and what the record stores.
struct GameOpening {
  std::string text;
  int bookPlies = 0;
  int index = -1;
  int storedPlies = 0;
};
GameOpening FindGameOpening(std::span<const MoveRecord> moves);
const GameOpening& LastGameOpening();
void SetLastGameOpening(const GameOpening& opening);

// The record of a finished game for the user; also cuts the game's analysis
// list to the plies played and settles LastGameOpening.
PostGameRecord MakePostGameRecord(GameRecord* game, const UserRecord& user, int outcome,
                                  int ratingChange, std::time_t now);

// "<users>/<name>/<name>.ppts"; "" for a name that is no plain file name.
std::string PostGameFilePath(std::string_view userName);

// Appends the record of the game to the user's file. 1 written; 0 when the
// file cannot be opened or written whole (the user is told, and the file
// keeps its earlier records only).
int AppendPostGameRecord(GameRecord* game, UserRecord* user, int outcome, int ratingChange);

// Keeps the mentor's score of the move of a ply (1 the game's first move) in
// the game's analysis list: a ply already listed is replaced (a move checked
// again after a take-back), a new one is appended. Nothing without a list or
// for a ply below 1.
void RecordMoveEvaluation(GameRecord* game, int ply, int mover, int score);

}  // namespace qv
