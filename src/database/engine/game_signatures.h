// Game signatures for the position searches: per game, the ply at which each
// home pawn left its square and the material the game ends with, kept in a
// file of our own beside the database's files (".dqs"). A pawn never comes
// back to its home square and pieces never come back to the board, so a
// position with a pawn at home is out of reach once that pawn has gone, one
// without it is out of reach until it has gone, and one with less material
// than the game ends with is never reached. A search reads the file once and
// replays only the games whose signature lets them reach the position.
//
// The file is a cache: the import brings it up to the games it stored, a
// compaction writes it anew, and a game it does not know (appended since, or
// one whose header no longer matches its record) is simply replayed. Games
// from a set-up position get no signature.
//
// Layout (little-endian): "QVSG", version 1, the number of records, 4 bytes
// reserved; then one 32-byte record per game in header order: the game's
// move offset (u32) and ply count (u32) as its header has them, 1 when
// signed, White's pawns, Black's pawns and all pieces at the end (u8 each),
// the home pawns that left (u16, bit i: White's a2..h2 for 0..7, Black's
// a7..h7 for 8..15), per home pawn 1 + the index of the move that took it
// away (255: that move or a later one), and a check word of the 30 bytes
// before it (u16). Version 2 changed only the check word (one a search can
// afford for every game it leaves out); a file of another version is not
// read, and the next update writes it anew.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "database/engine/database.h"
#include "database/engine/records.h"
#include "platform/mapped_file.h"

namespace qv::db {

inline constexpr const char* kSignatureExtension = ".dqs";
inline constexpr std::size_t kSignatureHeaderSize = 16;
inline constexpr std::size_t kSignatureRecordSize = 32;

struct GameSignature {
  std::uint32_t moveOffset = 0;
  std::uint32_t plies = 0;
  bool signedGame = false;  // false: the game is replayed
  std::uint8_t whitePawns = 0;
  std::uint8_t blackPawns = 0;
  std::uint8_t pieces = 0;
  std::uint16_t pawnsLeft = 0;
  std::array<std::uint8_t, 16> leftAt{};  // 1 + move index, 255 that or later
};

// The signature of a stored game from its header, start and moves.
GameSignature DbGameSignature(const GameHeader& header, const PositionRecord& start,
                              const std::vector<std::uint16_t>& moves);

// What a signature is compared with: the position's home pawns and material.
struct SignatureQuery {
  explicit SignatureQuery(const PositionRecord& wanted);
  std::uint16_t pawnsHome = 0;  // same bits as GameSignature::pawnsLeft
  int whitePawns = 0;
  int blackPawns = 0;
  int pieces = 0;
  // Per home pawn, a byte mask for a test without branches: 0xFF where the
  // position does not keep the pawn at home, 0 where it does.
  std::array<std::uint8_t, 16> absent{};
};

// Whether a signed game can stand on the position at some ply.
bool SignatureAllows(const GameSignature& signature, const SignatureQuery& query);

// Brings the file up to the database's games: appends the games it lacks, or
// writes it anew when it knows more games than the database holds or its last
// record no longer matches. False when it cannot be written; the searches
// then replay what it lacks.
bool DbUpdateSignatures(Database& db);
// The same when the caller made the signatures of the games from first on as
// it appended them (appended, in game order, one per game up to the last):
// those games are not read back. Without one per game they are.
bool DbUpdateSignatures(Database& db, std::uint32_t first,
                        const std::vector<GameSignature>& appended);

// The file as a search reads it: mapped, never copied, so that the threads
// of one search read the same bytes.
class SignatureIndex {
 public:
  // Maps the file of the database; a missing or damaged file knows no game.
  void Load(const Database& db);
  std::uint32_t Count() const { return count_; }
  // False only when the game (from 0) is known, its record matches its
  // header's move offset and plies, and its signature rules the position out.
  bool MayReach(std::uint32_t index, const GameHeader& header, const SignatureQuery& query) const {
    return MayReach(index, header.moveOffset, header.plies, query);
  }
  bool MayReach(std::uint32_t index, std::uint32_t moveOffset, std::uint32_t plies,
                const SignatureQuery& query) const;

 private:
  std::shared_ptr<const MappedFile> file_;  // shared with other searches (MapShared)
  const std::uint8_t* bytes_ = nullptr;
  std::uint32_t count_ = 0;
};

}  // namespace qv::db
