// The opening key's files on their own, without an open database: reading a
// node, move or position record from a key file or from the key template,
// the index of the key positions, the key path of a game over that index,
// the counter arithmetic and the text of a key move. opening_key.h puts them
// together over one open Database; the template generator and the tests use
// them directly.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "database/engine/records.h"

namespace qv::db {

struct DbCurrentGame;

// The three parts of the key, each a file of its own in a database and a
// stretch of the template.
enum class KeyPart { kNodes, kMoves, kPositions };

// The record size of a part and where that part starts in the template.
std::size_t KeyRecordSize(KeyPart part);
std::size_t KeyTemplateOffset(KeyPart part);

// Reads record `node` of a part: from its own file (fromTemplate false: the
// ".dki", ".dkm" or ".dkp" file itself) or from the template file. False,
// with out zeroed, when the file cannot be read, the node lies past the key or
// the file ends before the record does.
bool ReadKeyRecord(const std::filesystem::path& file, bool fromTemplate, KeyPart part,
                   std::uint32_t node, std::uint8_t* out);

// The placements of the key positions, each mapped to the lowest node that
// holds it: the node a scan in node order finds first. Side to move,
// castling and en passant play no part.
class KeyPositionIndex {
 public:
  using Squares = std::array<std::uint8_t, 64>;

  // Built from the bytes of a ".dkp" file (or the template's position part):
  // the first kKeyNodeCount records. Bytes short of the whole key give an
  // empty index: a key that lacks positions matches nothing, rather than
  // attaching games to some of its nodes and not to others.
  static KeyPositionIndex FromBytes(std::string_view dkp);
  // The same in place, keeping the storage of an index made before.
  void Assign(std::string_view dkp);
  // The same from a file: empty when it cannot be read or is short.
  static KeyPositionIndex FromFile(const std::filesystem::path& dkp);

  // True while the file FromFile read is still the one at path, unchanged.
  bool IsFrom(const std::filesystem::path& dkp) const;

  bool Empty() const { return slots_.empty(); }
  // The lowest node whose placement equals squares; false when none.
  bool Find(const Squares& squares, std::uint32_t& node) const;
  // The same with the placement's TermSum already known.
  bool Find(const Squares& squares, std::uint64_t termSum, std::uint32_t& node) const;

  // A placement's hash is Mix of the sum of one term per 8-byte word (word i
  // holds squares 8i .. 8i + 7), so that a caller replaying a game keeps the
  // sum up by the words a move changed.
  static std::uint64_t WordTerm(std::uint64_t word, int i);
  static std::uint64_t TermSum(const Squares& squares);

  // Whether a game that stands with these home pawns (bit i: White's a2..h2
  // for 0..7, Black's a7..h7 for 8..15) and pieces may still reach a key
  // position: pawns never come back home and pieces never come back, so a
  // key position keeps a subset of the home pawns and at most the pieces.
  bool MayStillReach(std::uint16_t homePawns, int pieces) const {
    return !fewestPieces_.empty() && pieces >= fewestPieces_[homePawns];
  }
  // The home pawns of a placement, as MayStillReach takes them.
  static std::uint16_t HomePawns(const Squares& squares);

 private:
  static std::uint64_t Mix(std::uint64_t termSum);

  // Open addressing over the placements: a slot holds node + 1 in its low
  // bits and the top bits of the placement's hash above them (0 when the slot
  // is free); each placement is entered once, by its lowest node.
  static constexpr std::size_t kSlots = 65536;
  static constexpr std::uint32_t kSlotNodeMask = 0x7FFF;
  static std::uint32_t SlotTag(std::uint64_t hash) {
    return std::uint32_t(hash >> 32) & ~kSlotNodeMask;
  }
  static bool SamePlacement(const Squares& a, const Squares& b) {
    std::uint64_t differ = 0;
    for (std::size_t i = 0; i < 64; i += 8) {
      std::uint64_t x, y;
      std::memcpy(&x, a.data() + i, 8);
      std::memcpy(&y, b.data() + i, 8);
      differ |= x ^ y;
    }
    return differ == 0;
  }
  std::vector<Squares> squares_;
  std::vector<std::uint32_t> slots_;
  // Per set of home pawns: the fewest pieces of a key position whose home
  // pawns are among them (255: none is).
  std::vector<std::uint8_t> fewestPieces_;

  // The size and modification time of the file read, found false when it
  // could not be asked for.
  struct FileStamp {
    bool found = false;
    std::uintmax_t size = 0;
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    bool operator==(const FileStamp&) const = default;
  };
  static FileStamp StampOf(const std::filesystem::path& file);
  std::filesystem::path source_;
  FileStamp sourceStamp_;
};

// The key path of a game over an index: path[p] is the node of the position
// after p plies (0 where it is none). Looks up the positions after 0 ..
// min(maxPlies, plies) plies, or, with firstPly > 0, the one after firstPly
// plies only. Returns 1 + the last ply found, 0 when none.
int FindKeyPath(const KeyPositionIndex& index, std::vector<std::uint32_t>& path, int maxPlies,
                const DbCurrentGame& game, int firstPly);

// The numeric value of a rating text ("2450"), 0 when it holds no rating.
std::uint32_t RatingValue(std::string_view text);

// Adds (delta > 0) or takes out (delta < 0) one rating of a mean over count
// rated games; count follows. A text without a rating changes nothing. The
// count saturates at 0xFFFF: past it the mean goes on as if it stayed there.
void UpdateRatingMean(std::uint32_t& mean, std::uint32_t& count, std::uint32_t rating, int delta);

// Adds or takes out one game on one node: its results, its rating means and
// its games-through counter. Counters do not go below 0.
void CountGameOnNode(KeyNode& node, int resultCode, std::string_view whiteRating,
                     std::string_view blackRating, int delta);

// The counter update of one game on a ".dki" file: the deepest node's own
// counter, then CountGameOnNode on it and every ancestor up to the root.
// 0, or -4 when the file cannot be opened for update or the node is not in
// it.
int UpdateKeyCountersInFile(const std::filesystem::path& dki, std::uint32_t deepest, int resultCode,
                            std::string_view whiteRating, std::string_view blackRating, int delta);

// The same update on the records of a ".dki" held in memory (the file's
// bytes, read whole): the nodes written are added to changed, for the caller
// to write back. Nothing changes when a node on the way is missing.
int UpdateKeyCountersInMemory(std::vector<std::uint8_t>& dki, std::uint32_t deepest, int resultCode,
                              std::string_view whiteRating, std::string_view blackRating, int delta,
                              std::vector<std::uint32_t>& changed);

// The key move in standard algebraic notation ("Nbd7", "exd5", "O-O",
// "e8=Q+"), built from the record alone; empty for a record without a move.
std::string KeyMoveSan(const KeyMove& move);

}  // namespace qv::db
