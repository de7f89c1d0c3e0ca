// The ordered walk of the position searches: whatever the threads and the
// chunks, the caller sees every game once, in order, on its own thread, and
// a stop or an abort ends the walk at once.
#include "database/engine/game_scan.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace qv::db {
namespace {

std::int32_t Judge(std::uint32_t index) {
  return std::int32_t(index * 7 % 1013);
}

TEST(ScanInOrder, HandsEveryGameOverOnceInOrderOnTheCallersThread) {
  const std::thread::id caller = std::this_thread::get_id();
  for (unsigned threads : {1u, 2u, 3u, 8u}) {
    for (std::uint32_t chunk : {1u, 7u, 64u, kScanChunk}) {
      for (std::uint32_t count : {0u, 1u, 5u, 1000u}) {
        std::vector<std::uint32_t> seen;
        bool wrongValue = false, wrongThread = false;
        EXPECT_TRUE(ScanInOrder(
            count, threads, nullptr, Judge,
            [&](std::uint32_t index, std::int32_t value) {
              seen.push_back(index);
              wrongValue |= value != Judge(index);
              wrongThread |= std::this_thread::get_id() != caller;
              return true;
            },
            chunk));
        ASSERT_EQ(seen.size(), count) << threads << " threads, chunk " << chunk;
        for (std::uint32_t i = 0; i < count; ++i)
          ASSERT_EQ(seen[i], i) << threads << " threads, chunk " << chunk;
        EXPECT_FALSE(wrongValue);
        EXPECT_FALSE(wrongThread);
      }
    }
  }
}

TEST(ScanInOrder, AStopOrAnAbortEndsTheWalkAtOnce) {
  for (unsigned threads : {1u, 4u}) {
    // The caller stops at game 500: nothing after it is handed over.
    std::vector<std::uint32_t> seen;
    EXPECT_FALSE(ScanInOrder(
        5000, threads, nullptr, Judge,
        [&](std::uint32_t index, std::int32_t) {
          seen.push_back(index);
          return index < 500;
        },
        16));
    ASSERT_EQ(seen.size(), 501u) << threads;
    EXPECT_EQ(seen.back(), 500u);
    // Another thread's abort, here set while game 300 is handed over.
    std::atomic<bool> abort{false};
    seen.clear();
    EXPECT_FALSE(ScanInOrder(
        5000, threads, &abort, Judge,
        [&](std::uint32_t index, std::int32_t) {
          seen.push_back(index);
          if (index == 300) abort = true;
          return true;
        },
        16));
    ASSERT_EQ(seen.size(), 301u) << threads;
    // An abort set before the walk hands nothing over.
    seen.clear();
    EXPECT_FALSE(ScanInOrder(
        5000, threads, &abort, Judge,
        [&](std::uint32_t index, std::int32_t) {
          seen.push_back(index);
          return true;
        },
        16));
    EXPECT_TRUE(seen.empty());
  }
}

TEST(ScanInOrder, AutomaticThreadsOnlyForALargeDatabase) {
  EXPECT_EQ(ScanThreads(kParallelScanGames - 1, 0), 1u);
  EXPECT_GE(ScanThreads(kParallelScanGames, 0), 1u);
  EXPECT_EQ(ScanThreads(10, 3), 3u);
}

}  // namespace
}  // namespace qv::db
