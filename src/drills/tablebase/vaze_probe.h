// The endgame-database probe: how a position of up to 7 men stands according
// to the tables, as bounds [lo, hi] on its value from White's point of view
// (10000 - plies to mate for a White win, the negative for a Black win, 0 a
// draw, +-11000 an open bound where a table is missing).
//
// One table per material class and side to move holds a byte per canonical
// position (vaze_index.h): 255 "the upper-case side does not win", n "it
// mates in n of its own moves". The probe reads the position's table and the
// table of its colour swap and combines the two answers.
//
// The prober is one object for the whole program: the list of database
// folders (up to 5, searched in order), the 10 most recently used tables kept
// open, and the probe statistics. One thread at a time: the search driver
// (tablebase_search.h) takes ProberLock() around every step. Errors throw
// TablebaseFailure with the routine's name at the front of the text.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "drills/tablebase/ccc_position.h"
#include "drills/tablebase/vaze_index.h"

namespace qv::tb {

struct JarArchive;

inline constexpr int kMaxTablebaseFolders = 5;
inline constexpr int kTableCacheSize = 10;
inline constexpr std::size_t kMaxFolderLength = 259;
inline constexpr std::int32_t kWinValue = 10000;
inline constexpr std::int32_t kOpenBound = 11000;

struct VazeBounds {
  std::int32_t lo = -kOpenBound;
  std::int32_t hi = kOpenBound;
  bool operator==(const VazeBounds&) const = default;
};

// What the search's trace would show; nothing else reads them.
struct VazeStatistics {
  int probes = 0;
  int lookups = 0;
  int opens = 0;
  int reads = 0;
  int blockChanges = 0;
};

// The lock every user of the prober holds while it works.
std::mutex& ProberLock();

// Null empties the list (and closes the open tables, which came from it);
// otherwise appends the folder (ending in a separator) while fewer than 5 are
// listed. 1, or 0 when the list is full or the folder text too long.
int AddTablebaseFolder(const char* folder);
int TablebaseFolderCount();

void VazeConvertCccp(const CccPosition& ccc, VazePosition& position);
VazeBounds VazeProbe(const CccPosition& ccc);
// The value byte of a table at an offset, or -1 when no folder holds it. The
// prober keeps the last 256 blocks it decoded, whether or not their tables are
// still open.
int VazeCachedByte(std::int32_t signature, std::uint64_t offset);
// The table's archive in the first folder that holds it, or null.
JarArchive* VazeJileOpen(std::int32_t signature);
int VazeJileGetc(JarArchive* jar, std::uint64_t offset);
void VazeJileClose(JarArchive* jar);

// The bounds a value byte gives, for the upper-case side to move or not.
VazeBounds VazeByteBounds(int value, bool upperToMove);

VazeStatistics& TheVazeStatistics();
// Tables open (or known missing) in the cache, most recently used first.
int VazeCachedTableCount();
std::int32_t VazeCachedSignature(int index);

}  // namespace qv::tb
