// Moves on the 70-byte position record: the database replays, classifies and
// prints its stored moves on the record itself, and borrows the chess model's
// legality and check tests by decoding the record into a Board88.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "chess/board.h"
#include "database/engine/records.h"

namespace qv::db {

// The flag byte of a move: bits 0-2 the class, 0x08 capture, 0x40 / 0x80 the
// castling side of a king move or the from-file / from-rank shown for a piece
// (0x40 also for a pawn capture), 0x10 check, 0x30 mate, 0x20 stalemate.
enum MoveClass : int {
  kClassKnight = 0,
  kClassBishop = 1,
  kClassRook = 2,
  kClassQueen = 3,
  kClassKing = 4,
  kClassPawn = 5,
  kClassEnPassant = 6,
  kClassPromotion = 7,
};
inline constexpr std::uint8_t kFlagClassMask = 0x07;
inline constexpr std::uint8_t kFlagCapture = 0x08;
inline constexpr std::uint8_t kFlagFromFile = 0x40;  // also king-side castling
inline constexpr std::uint8_t kFlagFromRank = 0x80;  // also queen-side castling
inline constexpr std::uint8_t kFlagCheck = 0x10;
inline constexpr std::uint8_t kFlagStalemate = 0x20;
inline constexpr std::uint8_t kFlagMate = 0x30;
inline constexpr std::uint8_t kFlagEndMask = 0x30;

// The database's own move letters: castling "0-0", mate "#", stalemate "$",
// en passant "ep".
inline constexpr const char* kDatabaseLetters = "NBRQK0-x+ # $ ep";

// Record <-> Board88.
std::uint16_t DbEncodeMove(const MoveRecord& move);
// All squares, castling flags and en-passant square; the side byte is the caller's.
void DbEncodePosition(const Board88& board, PositionRecord& record);
// The board of a record, kings in bytes 8 and 9; the side byte is not read.
void DbDecodePosition(Board88& board, const PositionRecord& record);
PositionRecord DbInitialPosition();
bool DbIsInitialPosition(const PositionRecord& record);
bool DbIsInitialBoard(const Board88& board);

// Fast replay: moves the piece (promotion, en passant and the castling rook
// included); the side byte, castling flags and en-passant byte stay.
void DbPlayWhiteMove(PositionRecord& record, std::uint16_t word);
void DbPlayBlackMove(PositionRecord& record, std::uint16_t word);
// The move of the side whose turn it is by white (true White).
inline void DbPlayMove(PositionRecord& record, std::uint16_t word, bool white) {
  white ? DbPlayWhiteMove(record, word) : DbPlayBlackMove(record, word);
}
// The same, returning how many pieces left the board: a search follows the
// material without counting the squares.
int DbPlayMoveCounting(PositionRecord& record, std::uint16_t word, bool white);
// Full application: castling rights, en-passant byte and the side byte too.
void DbApplyMove(PositionRecord& record, std::uint16_t word, std::uint8_t flags);

// The flag byte of the move in the position (the record is not changed).
std::uint8_t DbMoveFlags(const PositionRecord& record, std::uint16_t word);
// The same without the check, mate and stalemate bits: all that playing the
// move needs (DbApplyMove), without looking at the replies.
std::uint8_t DbMoveClassFlags(const PositionRecord& record, std::uint16_t word);
// The move's text with the 16 letters (kDatabaseLetters or a program's own).
std::string DbMoveText(std::uint16_t word, std::uint8_t flags, const char* letters);
// Coordinates: e2e4, e7e8N (a queen promotion gets no letter).
std::string DbMoveCoordText(std::uint16_t word);
// MoveRecord flags of a database move; promotionKind 1 queen .. 4 knight.
std::uint16_t DbFlagsToMoveFlags(std::uint8_t flags, int promotionKind);

// Whether the move is a legal move of the side to move (side byte) where it
// stands.
bool DbIsLegalMove(const PositionRecord& position, std::uint16_t word);
// The flag byte of a legal move, taken from the chess model's own move (one
// generation instead of two); false when the move is not legal there. last:
// the game's last move, whose stalemate bit is looked for.
bool DbLegalMoveFlags(const PositionRecord& position, std::uint16_t word, bool last,
                      std::uint8_t& flags);
// The same on the position's board already decoded (DbDecodePosition, or
// kept up by MakeMove of each model move), which a replay of a whole game
// need not decode again; model, when given, gets the chess model's move.
// afterLegalMove: the position was reached by a legal move (a replay past its
// first move), so the side not to move is not in check and a plain move
// checks only through its own two squares.
bool DbLegalMoveFlags(const PositionRecord& position, const Board88* board, std::uint16_t word,
                      bool last, std::uint8_t& flags, MoveRecord* model,
                      bool afterLegalMove = false);
// How many of the moves, from the first on, are legal one after another from
// the start position.
std::size_t DbLegalMoveCount(const PositionRecord& start, const std::vector<std::uint16_t>& moves);

// False when the decoded board's material census reports a fault, or when
// White is to move and Black's king is attacked.
bool DbPositionIsValid(const PositionRecord& record);

}  // namespace qv::db
