// The correspondence store's submits committed together: a batch in which
// some submits are refused still lands the others, each refused one's
// changes undone and the others' kept across a reopening of the file; and
// submits from many threads at once, each sent twice, land exactly once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "qvservice/cc_store.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kStart = 1'700'000'000;
constexpr std::int64_t kDaySeconds = 86400;

class CCStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() /
             ("qv_cc_store_" + std::to_string(getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    Reopen();
  }
  void TearDown() override {
    store.reset();
    fs::remove_all(folder);
  }
  void Reopen() {
    store.reset();
    store = std::make_unique<CCStore>();
    std::string error;
    ASSERT_TRUE(store->Open(folder.string(), error)) << error;
  }
  // A game with white to move first, a time per move of tpm days and no bank.
  std::int64_t NewGame(const std::string& white, const std::string& black, int tpm = 3) {
    CCChallengeRequest request;
    request.host = white;
    request.timePerMoveDays = tpm;
    request.timeBankDays = 0;
    const std::int64_t challenge = store->AddChallenge(request, kStart);
    EXPECT_GT(challenge, 0);
    const std::int64_t game = store->Join(challenge, black, kStart);
    EXPECT_GT(game, 0);
    return game;
  }
  std::string Moves(std::int64_t game) {
    std::string moves;
    return store->Moves(game, moves) ? moves : "?";
  }

  fs::path folder;
  std::unique_ptr<CCStore> store;
};

TEST_F(CCStoreTest, ABatchLandsEverySoundSubmitAndRefusesExactlyTheIllegalReplayedAndLateOnes) {
  const std::int64_t a = NewGame("alice", "bob");
  const std::int64_t b = NewGame("alice", "bob");
  const std::int64_t c = NewGame("carol", "dave");
  const std::int64_t late = NewGame("carol", "dave", 1);  // a day a move, no bank
  // c already has its first move, from an earlier transaction.
  CCSubmitOutcome outcome{};
  ASSERT_EQ(store->Submit({"carol", c, "e2-e4", 0, false}, kStart, outcome), 1);

  struct Case {
    const char* what;
    CCSubmit submit;
    int code;
    CCSubmitOutcome outcome;
  } cases[] = {
      {"a first move", {"alice", a, "e2-e4", 0, false}, 1, CCSubmitOutcome::kLanded},
      {"an illegal move", {"alice", b, "e2-e5", 0, false}, kCCIllegalMove, {}},
      {"its answer, after it in the batch",
       {"bob", a, "e7-e5", 1, false},
       1,
       CCSubmitOutcome::kLanded},
      {"the first move sent again in the same batch",
       {"alice", a, "e2-e4", 0, false},
       1,
       CCSubmitOutcome::kAlreadyLanded},
      {"a move landed earlier, sent again",
       {"carol", c, "e2-e4", 0, false},
       1,
       CCSubmitOutcome::kAlreadyLanded},
      {"another move for a ply already played", {"carol", c, "d2-d4", 0, false}, kCCOutOfTurn, {}},
      {"out of turn", {"carol", c, "d2-d4", 1, false}, kCCOutOfTurn, {}},
      {"not a player of the game", {"dave", b, "e7-e5", 1, false}, kCCUnknown, {}},
      {"no such game", {"alice", 99999, "e2-e4", 0, false}, kCCUnknown, {}},
      {"after the time per move", {"carol", late, "e2-e4", 0, false}, kCCOutOfTurn, {}},
      {"an answer with a draw offer", {"dave", c, "e7-e5", 1, true}, 1, CCSubmitOutcome::kLanded},
      {"a sound move after all the refusals",
       {"alice", b, "d2-d4", 0, false},
       1,
       CCSubmitOutcome::kLanded},
  };
  std::vector<CCSubmit> batch;
  for (const Case& c : cases)
    batch.push_back(c.submit);
  const std::vector<CCSubmitResult> results =
      store->SubmitTogether(batch, kStart + 2 * kDaySeconds - 60);
  ASSERT_EQ(results.size(), std::size(cases));
  for (std::size_t i = 0; i < results.size(); ++i) {
    EXPECT_EQ(results[i].code, cases[i].code) << cases[i].what;
    if (cases[i].code > 0) {
      EXPECT_EQ(results[i].outcome, cases[i].outcome) << cases[i].what;
    }
  }

  // Every landed move, and the late game's end on time, are in the file.
  Reopen();
  EXPECT_EQ(Moves(a), "e2-e4;e7-e5");
  EXPECT_EQ(Moves(b), "d2-d4");
  EXPECT_EQ(Moves(c), "e2-e4;e7-e5");
  EXPECT_EQ(Moves(late), "");
  EXPECT_EQ(store->StatusForWhite(late), kCCWhiteOutOfTime);
  EXPECT_EQ(store->StatusForWhite(c), kCCBlackOffersDraw);
  EXPECT_EQ(store->Plies(a), 2);
  // The late game's loss is booked once, with the ratings.
  EXPECT_LT(store->Rating("carol"), kCCStartRating);
  EXPECT_GT(store->Rating("dave"), kCCStartRating);
}

// Thread t's player of a side: "w3", "b3".
std::string PlayerName(char side, int t) {
  std::string name(1, side);
  name += std::to_string(t);
  return name;
}

TEST_F(CCStoreTest, SubmitsFromManyThreadsEachSentTwiceLandExactlyOnce) {
  constexpr int kThreads = 12;
  static const char* const kLine[] = {"e2-e4", "e7-e5", "Ng1-f3", "Nb8-c6", "Bf1-c4", "Ng8-f6"};
  std::vector<std::int64_t> games;
  for (int t = 0; t < kThreads; ++t)
    games.push_back(NewGame(PlayerName('w', t), PlayerName('b', t)));
  // codes[t][2 * ply + k]: the answer to the ply's k-th sending.
  std::vector<std::vector<std::pair<int, CCSubmitOutcome>>> codes(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int ply = 0; ply < static_cast<int>(std::size(kLine)); ++ply) {
        const std::string player = PlayerName(ply % 2 == 0 ? 'w' : 'b', t);
        for (int k = 0; k < 2; ++k) {
          CCSubmitOutcome outcome{};
          const int code =
              store->Submit({player, games[t], kLine[ply], ply, false}, kStart + ply, outcome);
          codes[t].push_back({code, outcome});
        }
      }
    });
  for (std::thread& thread : threads)
    thread.join();
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(codes[t].size(), 2 * std::size(kLine));
    for (std::size_t i = 0; i < codes[t].size(); ++i) {
      EXPECT_EQ(codes[t][i].first, 1) << "thread " << t << ", sending " << i;
      EXPECT_EQ(codes[t][i].second,
                i % 2 == 0 ? CCSubmitOutcome::kLanded : CCSubmitOutcome::kAlreadyLanded)
          << "thread " << t << ", sending " << i;
    }
    EXPECT_EQ(Moves(games[t]), "e2-e4;e7-e5;Ng1-f3;Nb8-c6;Bf1-c4;Ng8-f6");
  }
}

}  // namespace
}  // namespace qv
