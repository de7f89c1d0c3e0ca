// The ordered walk of the position searches: whatever the threads and the
// chunks, the caller sees every game once, in order, on its own thread, and
// a stop or an abort ends the walk at once.
#include "database/engine/game_scan.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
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

// With the threads left to it, a large walk starts on the caller's thread
// and goes on alone or on every core as the first games' pace says: quick
// judgements and slow ones alike arrive once each, in order, and a stop
// within the first games or after them ends the walk there.
TEST(ScanInOrder, AutomaticThreadsHandEveryGameOverInOrderAtAnyPace) {
  const std::uint32_t count = kScanProbeGames + 3 * kScanChunk + 5;
  std::atomic<std::uint64_t> sink{0};
  auto slow = [&](std::uint32_t index) {
    // Work enough that the rest of the walk would take long alone.
    std::uint64_t x = index;
    for (int k = 0; k < 4000; ++k)
      x = x * 6364136223846793005ull + 1442695040888963407ull;
    sink += x;
    return Judge(index);
  };
  const std::function<std::int32_t(std::uint32_t)> paces[] = {Judge, slow};
  for (const auto& judge : paces) {
    for (std::uint32_t stopAt : {count, kScanProbeGames / 2, kScanProbeGames + 100}) {
      std::vector<std::uint32_t> seen;
      bool wrongValue = false;
      const bool whole =
          ScanInOrder(count, 0, nullptr, judge, [&](std::uint32_t index, std::int32_t value) {
            seen.push_back(index);
            wrongValue |= value != Judge(index);
            return stopAt == count || index + 1 < stopAt;
          });
      EXPECT_EQ(whole, stopAt == count);
      ASSERT_EQ(seen.size(), stopAt);
      for (std::uint32_t i = 0; i < stopAt; ++i)
        ASSERT_EQ(seen[i], i);
      EXPECT_FALSE(wrongValue);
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
