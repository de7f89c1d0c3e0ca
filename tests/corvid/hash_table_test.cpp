// The transposition table's buckets: a key's low bits pick a bucket of four
// slots, so keys that differ only in their high bits share one. Four such
// positions must all be found again, and a fifth must take the slot least
// worth keeping (empty, else lowest depth less eight per search of age).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "corvid/position.h"
#include "corvid/search.h"

namespace corvid {
namespace {

// The i-th key of bucket b: the same low bits, different high bits.
uint64_t KeyIn(uint64_t bucket, int i) {
  return bucket | (uint64_t(i + 1) << 40);
}

Move MoveFor(int i) {
  return EncodeMove(8 + i, 16 + i);
}

TEST(CorvidHashTable, FourPositionsInOneBucketAreAllFoundAgain) {
  HashTable table;
  table.Resize(1 << 20);
  const HashTable::Bound bounds[] = {HashTable::kExact, HashTable::kLower, HashTable::kUpper,
                                     HashTable::kExact};
  for (int i = 0; i < 4; ++i)
    table.Store(KeyIn(42, i), MoveFor(i), -300 + 200 * i, 3 + 5 * i, bounds[i]);
  for (int i = 0; i < 4; ++i) {
    HashTable::Entry e;
    ASSERT_TRUE(table.Probe(KeyIn(42, i), e)) << i;
    EXPECT_EQ(e.move, MoveFor(i)) << i;
    EXPECT_EQ(e.score, -300 + 200 * i) << i;
    EXPECT_EQ(e.depth, 3 + 5 * i) << i;
    EXPECT_EQ(e.flags & 3, bounds[i]) << i;
  }
  HashTable::Entry e;
  EXPECT_FALSE(table.Probe(KeyIn(42, 4), e));  // the bucket's fifth key was never stored
  EXPECT_FALSE(table.Probe(KeyIn(43, 0), e));  // nor the next bucket's first
  table.Clear();
  for (int i = 0; i < 4; ++i)
    EXPECT_FALSE(table.Probe(KeyIn(42, i), e)) << i;
}

struct Stored {
  int depth;
  int searchesAgo;
};

struct EvictionCase {
  const char* what;
  int startSearches;  // NewSearch calls before the first entry (to wrap the age counter)
  std::vector<Stored> entries;
  int newDepth;
  int evicted;  // index into entries, -1 none
};

TEST(CorvidHashTable, ANewPositionTakesTheSlotLeastWorthKeeping) {
  const EvictionCase cases[] = {
      {"the shallowest of the current search", 0, {{10, 0}, {3, 0}, {12, 0}, {8, 0}}, 1, 1},
      {"an old deep entry before current shallow ones", 0, {{20, 3}, {5, 0}, {6, 0}, {7, 0}}, 2, 0},
      {"a deep entry one search old outweighs a shallow current one",
       0,
       {{20, 1}, {5, 0}, {6, 0}, {7, 0}},
       2,
       1},
      {"the age counts across its wrap", 62, {{20, 2}, {5, 0}, {6, 0}, {7, 0}}, 2, 0},
      {"an empty slot before a stale shallow entry", 0, {{0, 10}, {9, 0}, {9, 0}}, 1, -1},
  };
  for (const EvictionCase& c : cases) {
    HashTable table;
    table.Resize(1 << 16);
    for (int i = 0; i < c.startSearches; ++i)
      table.NewSearch();
    int oldest = 0;
    for (const Stored& s : c.entries)
      oldest = std::max(oldest, s.searchesAgo);
    for (int ago = oldest; ago >= 0; --ago) {
      for (size_t i = 0; i < c.entries.size(); ++i)
        if (c.entries[i].searchesAgo == ago)
          table.Store(KeyIn(7, int(i)), MoveFor(int(i)), 0, c.entries[i].depth, HashTable::kLower);
      if (ago > 0) table.NewSearch();
    }
    table.Store(KeyIn(7, 9), MoveFor(9), 0, c.newDepth, HashTable::kUpper);
    HashTable::Entry e;
    EXPECT_TRUE(table.Probe(KeyIn(7, 9), e)) << c.what;
    for (size_t i = 0; i < c.entries.size(); ++i)
      EXPECT_EQ(table.Probe(KeyIn(7, int(i)), e), int(i) != c.evicted) << c.what << ", entry " << i;
  }
}

TEST(CorvidHashTable, APositionStoredAgainKeepsItsSlotAndItsMove) {
  HashTable table;
  table.Resize(1 << 16);
  for (int i = 0; i < 4; ++i)
    table.Store(KeyIn(5, i), MoveFor(i), 10 * i, 6, HashTable::kLower);
  table.Store(KeyIn(5, 2), kNoMove, -55, 9, HashTable::kUpper);
  HashTable::Entry e;
  for (int i = 0; i < 4; ++i)
    ASSERT_TRUE(table.Probe(KeyIn(5, i), e)) << i;  // no other slot was given up
  ASSERT_TRUE(table.Probe(KeyIn(5, 2), e));
  EXPECT_EQ(e.move, MoveFor(2));
  EXPECT_EQ(e.score, -55);
  EXPECT_EQ(e.depth, 9);
  EXPECT_EQ(e.flags & 3, HashTable::kUpper);
  table.Store(KeyIn(5, 2), MoveFor(7), 0, 3, HashTable::kExact);
  ASSERT_TRUE(table.Probe(KeyIn(5, 2), e));
  EXPECT_EQ(e.move, MoveFor(7));
  EXPECT_EQ(e.depth, 3);
}

// The size in bytes gives the number of 64-byte buckets, the largest power of
// two that fits (64 at least): every bucket holds four positions, and the key
// of the first bucket past the end falls into the first one.
TEST(CorvidHashTable, TheSizeGivesThePowerOfTwoBucketsThatFit) {
  struct SizeCase {
    size_t bytes;
    uint64_t buckets;
  };
  for (const SizeCase& c : {SizeCase{4096, 64}, SizeCase{100, 64}, SizeCase{(1 << 16) - 1, 512},
                            SizeCase{(1 << 20) + 100, 16384}}) {
    HashTable table;
    table.Resize(c.bytes);
    for (uint64_t b = 0; b < c.buckets; ++b)
      for (int i = 0; i < 4; ++i)
        table.Store(KeyIn(b, i), MoveFor(i), 0, 5, HashTable::kExact);
    HashTable::Entry e;
    uint64_t found = 0;
    for (uint64_t b = 0; b < c.buckets; ++b)
      for (int i = 0; i < 4; ++i)
        found += table.Probe(KeyIn(b, i), e);
    EXPECT_EQ(found, 4 * c.buckets) << c.bytes << " bytes";
    table.Store(KeyIn(c.buckets, 0), MoveFor(0), 0, 5, HashTable::kExact);
    int left = 0;
    for (int i = 0; i < 4; ++i)
      left += table.Probe(KeyIn(0, i), e);
    EXPECT_EQ(left, 3) << c.bytes << " bytes";
  }
}

}  // namespace
}  // namespace corvid
