// The web store's points reports under many request threads at once: each
// live game counted once, from both players' agreeing reports, whatever the
// order and the repeats; what was answered is on disk for the next store.
#include "qvservice/web_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace qv {
namespace {

class WebStoreTest : public testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() /
             ("qv_web_store_" + std::to_string(::getpid()) + "_" +
              testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  std::filesystem::path folder;
};

TEST_F(WebStoreTest, ReportsFromManyThreadsCountEachGameOnceAndStayOnDisk) {
  constexpr int kGames = 24;
  const auto white = [](int g) { return "w" + std::to_string(g); };
  const auto black = [](int g) { return "b" + std::to_string(g); };
  // Every fourth game's players disagree: nothing is counted.
  const auto resultOf = [](int g, bool isWhite) { return g % 4 == 3 && !isWhite ? 10 : 11; };
  std::vector<std::atomic<int>> counted(kGames), disputed(kGames);
  {
    WebStore store;
    std::string error;
    ASSERT_TRUE(store.Open(folder.string(), error)) << error;
    for (int g = 0; g < kGames; ++g)
      ASSERT_TRUE(store.StartLiveGame(static_cast<std::uint32_t>(g + 1), white(g), black(g), ""));
    // Each player reports three times (a client sending again), all at once.
    std::vector<std::thread> threads;
    for (int g = 0; g < kGames; ++g) {
      for (const bool isWhite : {true, false}) {
        threads.emplace_back([&, g, isWhite] {
          for (int repeat = 0; repeat < 3; ++repeat) {
            PointsReport report;
            report.reporter = isWhite ? white(g) : black(g);
            report.white = white(g);
            report.black = black(g);
            report.result = resultOf(g, isWhite);
            report.rated = true;
            int wr = 0;
            int br = 0;
            switch (store.ReportPoints(report, wr, br)) {
              case PointsOutcome::kCounted:
                ++counted[static_cast<std::size_t>(g)];
                EXPECT_EQ(wr, 1216);
                EXPECT_EQ(br, 1184);
                break;
              case PointsOutcome::kDisputed:
                ++disputed[static_cast<std::size_t>(g)];
                break;
              case PointsOutcome::kRefused:  // after the count: no open game
                break;
              case PointsOutcome::kWaiting:
                EXPECT_EQ(wr, 1200);
                break;
            }
          }
        });
      }
    }
    for (std::thread& t : threads)
      t.join();
    // A stranger's report is refused and books nothing.
    PointsReport stranger{"carol", white(0), black(0), 11, true};
    int wr = 0;
    int br = 0;
    EXPECT_EQ(store.ReportPoints(stranger, wr, br), PointsOutcome::kRefused);
  }
  WebStore again;
  std::string error;
  ASSERT_TRUE(again.Open(folder.string(), error)) << error;
  for (int g = 0; g < kGames; ++g) {
    const auto at = static_cast<std::size_t>(g);
    if (g % 4 == 3) {
      EXPECT_EQ(counted[at].load(), 0) << g;
      EXPECT_EQ(disputed[at].load(), 1) << g;
      EXPECT_EQ(again.Rating(white(g)), 1200) << g;
    } else {
      EXPECT_EQ(counted[at].load(), 1) << g;
      EXPECT_EQ(disputed[at].load(), 0) << g;
      EXPECT_EQ(again.Rating(white(g)), 1216) << g;
      EXPECT_EQ(again.Rating(black(g)), 1184) << g;
    }
  }
}

}  // namespace
}  // namespace qv
