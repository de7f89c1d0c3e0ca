#include "database/engine/key_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "database/engine/database.h"
#include "database/engine/moves.h"

namespace qv::db {

namespace {

constexpr std::uint32_t kRatedCountMax = 0xFFFF;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

FileHandle OpenFile(const std::filesystem::path& path, const char* mode) {
  return FileHandle(std::fopen(path.string().c_str(), mode));
}

bool ReadAt(std::FILE* f, std::uint64_t offset, std::uint8_t* out, std::size_t size) {
  if (std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0) return false;
  return std::fread(out, 1, size, f) == size;
}

// Adds delta to a counter that never goes below 0 nor wraps past the top.
void Step(std::uint32_t& counter, int delta) {
  if (delta > 0 && counter < 0xFFFFFFFFu) ++counter;
  if (delta < 0 && counter > 0) --counter;
}

}  // namespace

std::size_t KeyRecordSize(KeyPart part) {
  switch (part) {
    case KeyPart::kNodes:
      return kKeyNodeSize;
    case KeyPart::kMoves:
      return kKeyMoveSize;
    case KeyPart::kPositions:
      return kPositionRecordSize;
  }
  return 0;
}

std::size_t KeyTemplateOffset(KeyPart part) {
  switch (part) {
    case KeyPart::kNodes:
      return 0;
    case KeyPart::kMoves:
      return kTemplateMoveOffset;
    case KeyPart::kPositions:
      return kTemplatePositionOffset;
  }
  return 0;
}

bool ReadKeyRecord(const std::filesystem::path& file, bool fromTemplate, KeyPart part,
                   std::uint32_t node, std::uint8_t* out) {
  const std::size_t size = KeyRecordSize(part);
  std::memset(out, 0, size);
  // The template holds exactly kKeyNodeCount records per part; a node past
  // them would read the next part. A database's own files are held to the
  // same count.
  if (node >= kKeyNodeCount) return false;
  FileHandle f = OpenFile(file, "rb");
  if (!f) return false;
  const std::uint64_t offset =
      (fromTemplate ? KeyTemplateOffset(part) : 0) + std::uint64_t(node) * size;
  if (ReadAt(f.get(), offset, out, size)) return true;
  std::memset(out, 0, size);
  return false;
}

// ---------------------------------------------------------------------------
// Position index

std::uint64_t KeyPositionIndex::WordTerm(std::uint64_t word, int i) {
  // Each of the eight words of the placement times a constant of its own:
  // the products do not wait on one another, and a move changes one or two
  // terms only.
  constexpr std::uint64_t kFactors[8] = {
      0x9e3779b97f4a7c15ull, 0xc2b2ae3d27d4eb4full, 0x165667b19e3779f9ull, 0xd6e8feb86659fd93ull,
      0xff51afd7ed558ccdull, 0xc4ceb9fe1a85ec53ull, 0xa0761d6478bd642full, 0xe7037ed1a0b428dbull};
  return (word ^ (word >> 31)) * kFactors[i & 7];
}

std::uint64_t KeyPositionIndex::TermSum(const Squares& s) {
  std::uint64_t sum = 0;
  for (int i = 0; i < 8; ++i) {
    std::uint64_t word;
    std::memcpy(&word, s.data() + 8 * i, 8);
    sum += WordTerm(word, i);
  }
  return sum;
}

std::uint64_t KeyPositionIndex::Mix(std::uint64_t sum) {
  sum ^= sum >> 32;
  sum *= 0x9e3779b97f4a7c15ull;
  return sum ^ (sum >> 29);
}

KeyPositionIndex KeyPositionIndex::FromBytes(std::string_view dkp) {
  KeyPositionIndex index;
  index.Assign(dkp);
  return index;
}

std::uint16_t KeyPositionIndex::HomePawns(const Squares& squares) {
  std::uint16_t home = 0;
  for (int i = 0; i < 8; ++i) {
    if (squares[std::size_t(8 + i)] == kWhitePawn) home |= std::uint16_t(1u << i);
    if (squares[std::size_t(48 + i)] == kBlackPawn) home |= std::uint16_t(1u << (8 + i));
  }
  return home;
}

void KeyPositionIndex::Assign(std::string_view dkp) {
  KeyPositionIndex& index = *this;
  index.slots_.clear();
  index.fewestPieces_.clear();
  if (dkp.size() < std::size_t(kKeyNodeCount) * kPositionRecordSize) return;
  // Twice as many slots as nodes, or more, keeps the probes short.
  static_assert(kSlots >= 2 * kKeyNodeCount && kKeyNodeCount < kSlotNodeMask);
  index.squares_.resize(kKeyNodeCount);
  index.slots_.assign(kSlots, 0);
  for (std::uint32_t node = 0; node < kKeyNodeCount; ++node) {
    Squares& squares = index.squares_[node];
    std::memcpy(squares.data(), dkp.data() + std::size_t(node) * kPositionRecordSize, 64);
    const std::uint64_t hash = Mix(TermSum(squares));
    for (std::size_t slot = hash & (kSlots - 1);; slot = (slot + 1) & (kSlots - 1)) {
      const std::uint32_t held = index.slots_[slot];
      if (held == 0) {
        index.slots_[slot] = SlotTag(hash) | (node + 1);
        break;
      }
      // The placement is in already, by a lower node: that one answers.
      if (index.squares_[(held & kSlotNodeMask) - 1] == squares) break;
    }
  }
  // Each key position counts for its own set of home pawns, then for every
  // set that holds it (a pass per pawn over the sets without it).
  index.fewestPieces_.assign(std::size_t(1) << 16, 255);
  for (const Squares& squares : index.squares_) {
    const auto pieces =
        std::uint8_t(64 - std::count(squares.begin(), squares.end(), std::uint8_t(kEmpty)));
    std::uint8_t& fewest = index.fewestPieces_[HomePawns(squares)];
    fewest = std::min(fewest, pieces);
  }
  for (std::size_t bit = 1; bit < (std::size_t(1) << 16); bit <<= 1)
    for (std::size_t set = 0; set < (std::size_t(1) << 16); ++set)
      if (set & bit)
        index.fewestPieces_[set] =
            std::min(index.fewestPieces_[set], index.fewestPieces_[set ^ bit]);
}

KeyPositionIndex::FileStamp KeyPositionIndex::StampOf(const std::filesystem::path& file) {
  // One status call for both size and time: a key path asks before every
  // lookup whether the index still belongs to the file.
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return {};
  return FileStamp{true, std::uintmax_t(info.st_size), info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

KeyPositionIndex KeyPositionIndex::FromFile(const std::filesystem::path& dkp) {
  const FileStamp stamp = StampOf(dkp);
  std::string bytes;
  if (std::ifstream file{dkp, std::ios::binary}) {
    bytes.assign(std::size_t(kKeyNodeCount) * kPositionRecordSize, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(file.gcount()));
  }
  KeyPositionIndex index = FromBytes(bytes);
  index.source_ = dkp;
  index.sourceStamp_ = stamp;
  return index;
}

bool KeyPositionIndex::IsFrom(const std::filesystem::path& dkp) const {
  if (dkp != source_) return false;
  const FileStamp stamp = StampOf(dkp);
  if (!stamp.found) return !sourceStamp_.found && Empty();
  return stamp == sourceStamp_;
}

bool KeyPositionIndex::Find(const Squares& squares, std::uint32_t& node) const {
  return Find(squares, TermSum(squares), node);
}

bool KeyPositionIndex::Find(const Squares& squares, std::uint64_t termSum,
                            std::uint32_t& node) const {
  if (slots_.empty()) return false;
  const std::uint64_t hash = Mix(termSum);
  const std::uint32_t tag = SlotTag(hash);
  for (std::size_t slot = hash & (kSlots - 1);; slot = (slot + 1) & (kSlots - 1)) {
    const std::uint32_t held = slots_[slot];
    if (held == 0) return false;
    // Most look-ups miss: the tag turns nearly every other placement away
    // without reading its 64 bytes.
    if ((held & ~kSlotNodeMask) != tag) continue;
    const std::uint32_t candidate = (held & kSlotNodeMask) - 1;
    if (SamePlacement(squares_[candidate], squares)) {
      node = candidate;
      return true;
    }
  }
}

// ---------------------------------------------------------------------------
// Key path

int FindKeyPath(const KeyPositionIndex& index, std::vector<std::uint32_t>& path, int maxPlies,
                const DbCurrentGame& game, int firstPly) {
  const int plies = static_cast<int>(game.moves.size());
  path.clear();
  if (maxPlies < 0) maxPlies = 0;
  // A position past the game's end does not exist: nothing to look up.
  if (firstPly > plies) return 0;
  const int limit = firstPly > 0 ? firstPly : std::min(maxPlies, plies);
  const int first = firstPly > 0 ? firstPly : 0;
  path.assign(std::size_t(limit) + 1, 0);

  PositionRecord work = game.start;
  bool white = work.side != 0;
  for (int p = 0; p < first; ++p) {
    DbPlayMove(work, game.moves[std::size_t(p)], white);
    white = !white;
  }
  // Once no key position is within the game's reach, none of its later
  // positions is one: the look-ups stop there. A set-up position with a pawn
  // on its first rank could bring one home again, so its game looks at every
  // ply.
  bool cutOff = true;
  for (int file = 0; file < 8; ++file) {
    for (const int q : {file, 56 + file}) {
      const std::uint8_t piece = work.squares[std::size_t(q)];
      if (piece == kWhitePawn || piece == kBlackPawn) cutOff = false;
    }
  }
  // The placement's hash terms, kept up word by word as the moves change it.
  std::uint64_t words[8];
  std::memcpy(words, work.squares.data(), 64);
  std::uint64_t termSum = KeyPositionIndex::TermSum(work.squares);
  std::uint16_t home = KeyPositionIndex::HomePawns(work.squares);
  int pieces = int(64 - std::count(work.squares.begin(), work.squares.end(), std::uint8_t(kEmpty)));
  int result = 0;
  for (int p = first;; ++p) {
    if (cutOff && !index.MayStillReach(home, pieces)) break;
    std::uint32_t node = 0;
    if (!index.Empty() && index.Find(work.squares, termSum, node)) {
      path[std::size_t(p)] = node;
      result = p + 1;
    }
    if (p >= limit) break;
    const std::uint16_t word = game.moves[std::size_t(p)];
    for (const int q : {MoveFrom(word), MoveTo(word)}) {
      if (q >= 8 && q < 16) home &= std::uint16_t(~(1u << (q - 8)));
      if (q >= 48 && q < 56) home &= std::uint16_t(~(1u << (q - 40)));
    }
    pieces -= DbPlayMoveCounting(work, word, white);
    white = !white;
    for (int i = 0; i < 8; ++i) {
      std::uint64_t now;
      std::memcpy(&now, work.squares.data() + 8 * i, 8);
      if (now == words[i]) continue;
      termSum += KeyPositionIndex::WordTerm(now, i) - KeyPositionIndex::WordTerm(words[i], i);
      words[i] = now;
    }
  }
  return result;
}

// ---------------------------------------------------------------------------
// Counters

std::uint32_t RatingValue(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
    ++i;
  std::uint32_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + std::uint32_t(text[i] - '0');
    // No rating comes near this; a longer run of digits is not one.
    if (value > 100000) return 0;
  }
  return value;
}

void UpdateRatingMean(std::uint32_t& mean, std::uint32_t& count, std::uint32_t rating, int delta) {
  if (rating == 0 || delta == 0) return;
  const std::uint64_t n = count;
  if (delta > 0) {
    // Rounded to the nearest whole point.
    mean = std::uint32_t((std::uint64_t(mean) * n + rating + (n + 1) / 2) / (n + 1));
    if (count < kRatedCountMax) ++count;
    return;
  }
  if (n <= 1) {
    // The last rated game goes: no mean is left. With no rated game counted,
    // the mean stems from elsewhere and is left alone.
    if (n == 1) mean = 0, count = 0;
    return;
  }
  const std::int64_t rest = std::int64_t(mean) * std::int64_t(n) - std::int64_t(rating);
  const std::int64_t others = std::int64_t(n) - 1;
  mean = rest <= 0 ? 0 : std::uint32_t((rest + others / 2) / others);
  // A saturated count no longer knows how many games it stands for.
  if (count < kRatedCountMax) --count;
}

void CountGameOnNode(KeyNode& node, int resultCode, std::string_view whiteRating,
                     std::string_view blackRating, int delta) {
  switch (resultCode) {
    case kResultWhiteWon:
      Step(node.whiteWins, delta);
      break;
    case kResultBlackWon:
      Step(node.blackWins, delta);
      break;
    case kResultDraw:
      Step(node.draws, delta);
      break;
    default:
      break;
  }
  std::uint32_t whiteCount = node.reserved & 0xFFFF;
  std::uint32_t blackCount = node.reserved >> 16;
  UpdateRatingMean(node.whiteAverage, whiteCount, RatingValue(whiteRating), delta);
  UpdateRatingMean(node.blackAverage, blackCount, RatingValue(blackRating), delta);
  node.reserved = whiteCount | (blackCount << 16);
  Step(node.gamesThrough, delta);
}

namespace {

// The counter update of one game over node records that read(node, bytes)
// and write(node, bytes) reach, in a file or in memory alike.
template <typename Read, typename Write>
int UpdateKeyCounters(std::uint32_t deepest, int resultCode, std::string_view whiteRating,
                      std::string_view blackRating, int delta, Read read, Write write) {
  if (deepest >= kKeyNodeCount) return -4;
  KeyNode node;
  // Every node on the way must be there before anything is written, so a
  // short or damaged file is left as it was.
  std::vector<std::uint32_t> chain;
  std::vector<std::array<std::uint8_t, kKeyNodeSize>> records;
  std::vector<bool> seen(kKeyNodeCount, false);
  for (std::uint32_t n = deepest;;) {
    records.emplace_back();
    if (!read(n, records.back().data())) return -4;
    chain.push_back(n);
    seen[n] = true;
    if (n == 0) break;
    LoadKeyNode(records.back().data(), node);
    // A parent past the key, or one met before on the way (a circle), is
    // damage.
    if (node.parent >= kKeyNodeCount || seen[node.parent]) return -4;
    n = node.parent;
  }
  for (std::size_t i = 0; i < chain.size(); ++i) {
    std::uint8_t* bytes = records[i].data();
    LoadKeyNode(bytes, node);
    if (i == 0) Step(node.gamesEnding, delta);
    CountGameOnNode(node, resultCode, whiteRating, blackRating, delta);
    StoreKeyNode(bytes, node);
    if (!write(chain[i], bytes)) return -4;
  }
  return 0;
}

}  // namespace

int UpdateKeyCountersInFile(const std::filesystem::path& dki, std::uint32_t deepest, int resultCode,
                            std::string_view whiteRating, std::string_view blackRating, int delta) {
  if (deepest >= kKeyNodeCount) return -4;
  // Plain positioned reads and writes: an import updates a few nodes for
  // every game, and a stream would seek, refill its buffer and flush for
  // each of them.
  const int fd = ::open(dki.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return -4;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  auto transfer = [fd](bool write, std::uint32_t node, std::uint8_t* data) {
    const std::uint64_t offset = std::uint64_t(node) * kKeyNodeSize;
    std::size_t done = 0;
    while (done < kKeyNodeSize) {
      const ssize_t n = write ? ::pwrite(fd, data + done, kKeyNodeSize - done, off_t(offset + done))
                              : ::pread(fd, data + done, kKeyNodeSize - done, off_t(offset + done));
      if (n <= 0) return false;
      done += std::size_t(n);
    }
    return true;
  };
  return UpdateKeyCounters(
      deepest, resultCode, whiteRating, blackRating, delta,
      [&](std::uint32_t n, std::uint8_t* out) { return transfer(false, n, out); },
      [&](std::uint32_t n, std::uint8_t* bytes) { return transfer(true, n, bytes); });
}

int UpdateKeyCountersInMemory(std::vector<std::uint8_t>& dki, std::uint32_t deepest, int resultCode,
                              std::string_view whiteRating, std::string_view blackRating, int delta,
                              std::vector<std::uint32_t>& changed) {
  // A record the bytes hold only in part is missing, as a short read of the
  // file would find it.
  const auto holds = [&](std::uint32_t n) {
    return (std::uint64_t(n) + 1) * kKeyNodeSize <= dki.size();
  };
  return UpdateKeyCounters(
      deepest, resultCode, whiteRating, blackRating, delta,
      [&](std::uint32_t n, std::uint8_t* out) {
        if (!holds(n)) return false;
        std::memcpy(out, dki.data() + std::size_t(n) * kKeyNodeSize, kKeyNodeSize);
        return true;
      },
      [&](std::uint32_t n, const std::uint8_t* bytes) {
        std::memcpy(dki.data() + std::size_t(n) * kKeyNodeSize, bytes, kKeyNodeSize);
        changed.push_back(n);
        return true;
      });
}

// ---------------------------------------------------------------------------
// Move text

std::string KeyMoveSan(const KeyMove& move) {
  if (!move.IsMove()) return {};
  static constexpr char kPieceLetters[] = "PNBRQK";
  const int from = move.From();
  const int to = move.To();
  const int piece = std::min((move.word >> 13) & 7, 5);
  const bool capture = (move.word & 0x1000) != 0;
  const bool ordinary = (move.flags & 1) != 0;
  const int detail = (move.flags >> 2) & 3;
  const auto fileOf = [](int sq) { return char('a' + (sq & 7)); };
  const auto rankOf = [](int sq) { return char('1' + (sq >> 3)); };
  std::string text;
  if (!ordinary && detail <= 1) {
    text = detail == 0 ? "O-O" : "O-O-O";
  } else {
    const bool promotion = !ordinary && detail == 3;
    const bool pawn = promotion || (!ordinary && detail == 2) || piece == 0;
    if (!pawn) {
      text += kPieceLetters[piece];
      if (detail & 1) text += fileOf(from);
      if (detail & 2) text += rankOf(from);
    } else if (capture || (!ordinary && detail == 2)) {
      text += fileOf(from);
    }
    if (capture || (!ordinary && detail == 2)) text += 'x';
    text += fileOf(to);
    text += rankOf(to);
    if (promotion) {
      text += '=';
      text += kPieceLetters[std::max(piece, 1)];
    }
  }
  switch ((move.flags >> 4) & 7) {
    case 1:
    case 2:
      text += '+';
      break;
    case 3:
      text += '#';
      break;
    default:
      break;
  }
  return text;
}

}  // namespace qv::db
