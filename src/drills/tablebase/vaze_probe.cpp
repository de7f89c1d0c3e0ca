#include "drills/tablebase/vaze_probe.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "drills/tablebase/jar_archive.h"
#include "drills/tablebase/jar_codec.h"
#include "drills/tablebase/tablebase_guard.h"

namespace qv::tb {

namespace {

// The creator value 1 of every table this program reads.
constexpr std::uint32_t kTableFormat = 301;

[[noreturn]] void VazeError(const std::string& text) {
  throw TablebaseFailure(text.size() > 255 ? text.substr(0, 255) : text);
}

struct CachedTable {
  std::int32_t signature = 0;
  JarArchive* jar = nullptr;  // null: no folder holds the table
};

// Decoded blocks kept beside the open tables: a search probes the same few
// classes all over their tables, and decoding a block costs far more than a
// probe or an open; 256 blocks are 8 MB. A block outlives its table's place
// among the open tables (a position with promotions and captures reaches more
// tables than are kept open, and each pass over its moves would otherwise
// decode them all again); only a change of folders forgets them.
constexpr std::size_t kBlockCacheSize = 256;

struct CachedBlock {
  std::int32_t signature = 0;
  std::int64_t block = -1;
  std::uint64_t lastUse = 0;
  std::vector<std::uint8_t> bytes;
};

// The prober's state; one for the program, used under ProberLock().
struct Prober {
  std::vector<std::string> folders;
  std::vector<CachedTable> cache;  // most recently used first
  std::vector<CachedBlock> blocks;
  std::uint64_t uses = 0;
  VazeStatistics statistics;

  void CloseAll() {
    for (CachedTable& table : cache)
      if (table.jar != nullptr) JarClose(table.jar);
    cache.clear();
    blocks.clear();
  }
  ~Prober() { CloseAll(); }
};

// The decoded block of an open table, read on first use.
const std::vector<std::uint8_t>& BlockOf(Prober& prober, const CachedTable& table,
                                         std::int64_t block) {
  ++prober.uses;
  for (CachedBlock& cached : prober.blocks) {
    if (cached.signature != table.signature || cached.block != block) continue;
    cached.lastUse = prober.uses;
    return cached.bytes;
  }
  ++prober.statistics.blockChanges;
  const std::int64_t start = block * kJarBlockSize;
  const std::int64_t size = JarSize(table.jar);
  if (start >= size || JarSeek(table.jar, start) != 0) VazeError("VazeJileGetc: seek failed");
  CachedBlock fresh;
  fresh.signature = table.signature;
  fresh.block = block;
  fresh.lastUse = prober.uses;
  fresh.bytes.resize(static_cast<std::size_t>(std::min<std::int64_t>(kJarBlockSize, size - start)));
  const auto wanted = static_cast<std::int64_t>(fresh.bytes.size());
  if (JarRead(fresh.bytes.data(), wanted, table.jar) != wanted)
    VazeError("VazeJileGetc: getc failed");
  if (prober.blocks.size() >= kBlockCacheSize) {
    auto oldest = std::min_element(
        prober.blocks.begin(), prober.blocks.end(),
        [](const CachedBlock& a, const CachedBlock& b) { return a.lastUse < b.lastUse; });
    *oldest = std::move(fresh);
    return oldest->bytes;
  }
  prober.blocks.push_back(std::move(fresh));
  return prober.blocks.back().bytes;
}

Prober& TheProber() {
  static Prober prober;
  return prober;
}

int ProbeSide(const VazePosition& position) {
  const std::int32_t signature = VazeSignature(position);
  // A side with nothing but its king never wins: no table is asked.
  if ((signature & kUpperMaterialMask) == 0) return 255;
  ++TheVazeStatistics().lookups;
  VazePosition canonical = position;
  VazeIndex(canonical);
  const int value = VazeCachedByte(signature, canonical.offset);
  // The side to move needs at least one move to mate: 0 is no value a table
  // holds but a damaged table's byte, which would read as a mate nearer than
  // mate in one.
  if (value == 0 && position.upperToMove != 0) VazeError("VazeProbe: bad value");
  return value;
}

}  // namespace

std::mutex& ProberLock() {
  static std::mutex lock;
  return lock;
}

int AddTablebaseFolder(const char* folder) {
  Prober& prober = TheProber();
  if (folder == nullptr) {
    prober.folders.clear();
    prober.CloseAll();
    return 1;
  }
  if (prober.folders.size() >= kMaxTablebaseFolders) return 0;
  if (std::strlen(folder) > kMaxFolderLength) return 0;
  prober.folders.emplace_back(folder);
  return 1;
}

int TablebaseFolderCount() {
  return static_cast<int>(TheProber().folders.size());
}

VazeStatistics& TheVazeStatistics() {
  return TheProber().statistics;
}

void VazeConvertCccp(const CccPosition& ccc, VazePosition& position) {
  static constexpr char kLetters[] = "PpNnBbRrQqKk";
  position = VazePosition{};
  int n = 0;
  for (int square = 0; square < 64; ++square) {
    const std::uint8_t code = ccc.board[CccCell(CccSquare(square >> 3, square & 7))];
    if (!CccHoldsPiece(code)) continue;
    if ((code & 0x0F) >= 12) VazeError("VazeConvertCccp: bad piece");
    if (n >= kMaxVazeMen) VazeError("VazeConvertCccp: too many pieces");
    position.pieces[n] = kLetters[code & 0x0F];
    position.squares[n] = static_cast<std::uint8_t>(square);
    ++n;
  }
  position.enPassant = -1;
  if (ccc.epSquare != 0 && CccIsSquare(ccc.epSquare))
    position.enPassant = 8 * CccRankOf(ccc.epSquare) + CccFileOf(ccc.epSquare);
  position.upperToMove = ccc.whiteToMove != 0 ? 1 : 0;
}

VazeBounds VazeByteBounds(int value, bool upperToMove) {
  if (value < 0) return {-kOpenBound, kOpenBound};
  if (value == 255) return {-kOpenBound, 0};
  const std::int32_t x = (upperToMove ? kWinValue + 1 : kWinValue) - 2 * value;
  return {x, x};
}

VazeBounds VazeProbe(const CccPosition& ccc) {
  ++TheVazeStatistics().probes;
  VazePosition position;
  VazeConvertCccp(ccc, position);
  const VazePosition swapped = VazeSwapColours(position);
  const VazeBounds own = VazeByteBounds(ProbeSide(position), position.upperToMove != 0);
  const VazeBounds other = VazeByteBounds(ProbeSide(swapped), swapped.upperToMove != 0);
  const VazeBounds bounds{std::max(own.lo, -other.hi), std::min(own.hi, -other.lo)};
  if (bounds.lo > bounds.hi) VazeError("VazeProbe: lo > hi (BUG)");
  return bounds;
}

int VazeCachedByte(std::int32_t signature, std::uint64_t offset) {
  Prober& prober = TheProber();
  auto found = std::find_if(prober.cache.begin(), prober.cache.end(),
                            [&](const CachedTable& t) { return t.signature == signature; });
  if (found == prober.cache.end()) {
    if (static_cast<int>(prober.cache.size()) >= kTableCacheSize) {
      const CachedTable dropped = prober.cache.back();
      prober.cache.pop_back();
      if (dropped.jar != nullptr) VazeJileClose(dropped.jar);
    }
    CachedTable table;
    table.signature = signature;
    table.jar = VazeJileOpen(signature);
    prober.cache.insert(prober.cache.begin(), table);
  } else if (found != prober.cache.begin()) {
    std::rotate(prober.cache.begin(), found, found + 1);
  }
  const CachedTable& table = prober.cache.front();
  if (table.jar == nullptr) return -1;
  ++prober.statistics.reads;
  const std::vector<std::uint8_t>& bytes =
      BlockOf(prober, table, static_cast<std::int64_t>(offset / kJarBlockSize));
  const std::uint64_t within = offset % kJarBlockSize;
  if (within >= bytes.size()) VazeError("VazeJileGetc: getc failed");
  return bytes[within];
}

JarArchive* VazeJileOpen(std::int32_t signature) {
  const std::string name = TablebaseFileName(signature);
  if (name.empty()) return nullptr;
  for (const std::string& folder : TheProber().folders) {
    const std::string base = folder + name;
    if (JarExists(base) == 0) continue;
    ++TheVazeStatistics().opens;
    JarArchive* jar = JarRopen(base);
    if (jar == nullptr) VazeError("VazeJileOpen: open [" + base + "] failed");
    std::string creator;
    std::uint32_t value1 = 0;
    std::uint32_t value2 = 0;
    std::uint32_t value3 = 0;
    const char* fault = nullptr;
    if (JarGetCreator(jar, &creator, &value1, &value2, &value3) != 0)
      fault = "VazeJileOpen: creator failed";
    else if (value1 != kTableFormat)
      fault = "VazeJileOpen: bad format";
    else if (value3 != static_cast<std::uint32_t>(signature))
      fault = "VazeJileOpen: bad content";
    if (fault != nullptr) {
      JarClose(jar);
      VazeError(fault);
    }
    return jar;
  }
  return nullptr;
}

int VazeJileGetc(JarArchive* jar, std::uint64_t offset) {
  ++TheVazeStatistics().reads;
  if (JarSeek(jar, static_cast<std::int64_t>(offset)) != 0) VazeError("VazeJileGetc: seek failed");
  const int byte = JarGetc(jar);
  if (byte < 0) VazeError("VazeJileGetc: getc failed");
  return byte;
}

void VazeJileClose(JarArchive* jar) {
  if (JarClose(jar) != 0) VazeError("VazeJileClose: close failed");
}

int VazeCachedTableCount() {
  return static_cast<int>(TheProber().cache.size());
}

std::int32_t VazeCachedSignature(int index) {
  const Prober& prober = TheProber();
  if (index < 0 || index >= static_cast<int>(prober.cache.size())) return 0;
  return prober.cache[static_cast<std::size_t>(index)].signature;
}

}  // namespace qv::tb
