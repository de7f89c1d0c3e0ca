#include "game/players/rated_games.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "app/common_utils.h"
#include "app/users.h"
#include "game/chess_clock.h"
#include "game/game_cursor.h"
#include "game/personality.h"
#include "game/saved_game.h"
#include "game_fixture.h"
#include "platform/native_path.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

RatedOpponent Opponent(const std::string& name, int rating, std::uint32_t ages = kAge25To40,
                       std::int32_t kind = kKindFictional) {
  return RatedOpponent{name, kind, rating, ages};
}

// Who is offered: a provisional user sees nobody more than 400 points above
// him, from the twentieth rated game on everyone; the kids room offers only
// personalities of a children's age band, and "Pellam" only there.
TEST(RatedOpponents, ProvisionalLimitKidsBandAndPellam) {
  struct Case {
    const char* what;
    RatedOpponent opponent;
    int ratedGames;
    int overall;
    bool kidsRoom;
    bool admitted;
  };
  const Case cases[] = {
      {"400 above, provisional", Opponent("Ann", 1600), 19, 1200, false, true},
      {"401 above, provisional", Opponent("Ann", 1601), 19, 1200, false, false},
      {"far above, provisional", Opponent("Ann", 2700), 19, 1200, false, false},
      {"far above, 20 games", Opponent("Ann", 2700), 20, 1200, false, true},
      {"far above, 60 games", Opponent("Ann", 2700), 60, 1200, false, true},
      {"below, no games", Opponent("Ann", 300), 0, 0, false, true},
      {"kids room, child band", Opponent("Kit", 500, kAge6To8), 0, 400, true, true},
      {"kids room, teen band", Opponent("Kit", 500, kAge15To18), 0, 400, true, true},
      {"kids room, adult band", Opponent("Kit", 500, kAgeOver40 | kAge25To40), 0, 400, true, false},
      {"kids room, child band too strong", Opponent("Kit", 900, kAge9To11), 0, 400, true, false},
      {"Pellam outside the kids room", Opponent("Pellam", 100, kAge6To8), 25, 1500, false, false},
      {"Pellam in the kids room", Opponent("Pellam", 100, kAge6To8), 0, 400, true, true},
      {"a name holding Pellam", Opponent("Young Pellam", 100), 25, 1500, false, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AdmitRatedOpponent(c.opponent, c.ratedGames, c.overall, c.kidsRoom), c.admitted)
        << c.what;
}

TEST(RatedOpponents, SortedByRatingThenNameInByteOrder) {
  std::vector<RatedOpponent> list = {Opponent("b", 1200), Opponent("a", 1200), Opponent("Z", 1200),
                                     Opponent("c", 1500), Opponent("d", 10)};
  SortRatedOpponents(list);
  std::vector<std::string> names;
  for (const RatedOpponent& o : list)
    names.push_back(o.name);
  EXPECT_EQ(names, (std::vector<std::string>{"c", "Z", "a", "b", "d"}));
}

// The random opponent: drawn among famous and fictional personalities within
// 200 points, the draw never runs on forever, and without any fitting entry
// the nearest one is taken.
TEST(RatedOpponents, RandomPickIsBoundedAndFallsBackToTheNearest) {
  const std::vector<RatedOpponent> list = {
      Opponent("Custom", 1500, kAge25To40, kKindCustom),
      Opponent("Far", 2300),
      Opponent("Near", 1850, kAge25To40, kKindFamousPlayer),
      Opponent("Low", 400),
  };
  int draws = 0;
  const auto counting = [&](int n) {
    ++draws;
    return draws % n;
  };
  // 1500: only the custom engine is within 200; the nearest famous or
  // fictional one is "Near" (350 away), not the custom one (0 away).
  EXPECT_EQ(PickRandomRatedOpponent(list, 1500, counting), 2);
  EXPECT_LE(draws, 1000);
  // A fitting entry is found by the draw.
  draws = 0;
  EXPECT_EQ(PickRandomRatedOpponent(list, 1900, counting), 2);
  // The target is held to 500..2500: a user rated 0 plays for 500.
  EXPECT_EQ(PickRandomRatedOpponent(list, 0, [](int) { return 3; }), 3);
  EXPECT_EQ(PickRandomRatedOpponent({}, 1500, counting), -1);
  // Only other kinds: the nearest of any kind.
  const std::vector<RatedOpponent> engines = {Opponent("E1", 2000, kAge25To40, kKindXboardEngine),
                                              Opponent("E2", 1400, kAge25To40, kKindCustom)};
  EXPECT_EQ(PickRandomRatedOpponent(engines, 1500, [](int) { return 0; }), 1);
}

// The preview shows exactly what RatingAfterGame will make of each result.
TEST(RatingPreview, ChangesAreRatingAfterGameLessTheRatingAndTextsCarryTheSign) {
  struct Case {
    int overall;
    int opponent;
    int games;
  };
  const Case cases[] = {{1200, 1600, 0},  {1200, 1600, 19}, {1800, 1600, 20},
                        {1500, 1500, 40}, {100, 2500, 5},   {2500, 100, 30}};
  for (const Case& c : cases) {
    const RatingChanges changes = RatedGameChanges(c.overall, c.opponent, c.games);
    const auto expected = [&](int code) {
      return RatingAfterGame(c.overall, c.opponent, c.games, kProvisionalGames, code) - c.overall;
    };
    EXPECT_EQ(changes.win, expected(kOutcomeWin)) << c.overall << " " << c.opponent;
    EXPECT_EQ(changes.draw, expected(kOutcomeDraw)) << c.overall << " " << c.opponent;
    EXPECT_EQ(changes.loss, expected(kOutcomeLoss)) << c.overall << " " << c.opponent;
  }
  EXPECT_EQ(RatingChangeText(12, false), "+12");
  EXPECT_EQ(RatingChangeText(0, false), "+0");
  EXPECT_EQ(RatingChangeText(-7, false), "-7");
  EXPECT_EQ(RatingChangeText(-7, true), "???");

  UserRecord user;
  OpponentRecord a;
  a.wins = 3;
  a.losses = 2;
  OpponentRecord b;
  b.draws = 4;
  user.opponents = {a, b};
  EXPECT_EQ(OpponentRecordGames(user), 9);
}

TEST(RatedGameSetUp, TimeControlsColoursAndEntryNames) {
  RatedGameChoices c;
  c.minutesPerGame = 15;
  c.moves = 30;
  c.perMinutes = 90;
  c.suddenDeathMinutes = 20;
  c.fischerMinutes = 3;
  c.fischerBonusSeconds = 2;
  c.hourglassSeconds = 45;
  const TimeControl expected[] = {{4, 15 * 60000, 0, 0},
                                  {1, 90 * 60000, 30, 20 * 60000},
                                  {5, 3 * 60000, 2000, 0},
                                  {6, 45000, 0, 0}};
  for (int type = 0; type < 4; ++type) {
    c.timeControlType = type;
    EXPECT_EQ(RatedGameTimeControl(c), expected[type]) << type;
  }

  EXPECT_FALSE(UserPlaysWhite(0, 1));
  EXPECT_TRUE(UserPlaysWhite(1, 0));
  EXPECT_TRUE(UserPlaysWhite(2, 7));
  EXPECT_FALSE(UserPlaysWhite(2, 8));

  EXPECT_EQ(OpponentNameFromEntryText("Saffi Quell (1450)"), "Saffi Quell");
  EXPECT_EQ(OpponentNameFromEntryText("Famous (Old) (2100)"), "Famous (Old)");
  EXPECT_EQ(OpponentNameFromEntryText("Morphy"), "Morphy");
  EXPECT_EQ(RatedOpponentEntryText(Opponent("Morphy", 2600, 0, kKindFamousPlayer)), "Morphy");
  EXPECT_EQ(RatedOpponentEntryText(Opponent("Orlin", 300)), "Orlin (300)");

  GameRecord record;
  c.timeControlType = 2;
  c.opponentName = "Orlin";
  c.opponentRating = 300;
  c.hidden = 1;
  SeatRatedGamePlayers(record, c, "Pat", 1234, false);
  EXPECT_EQ(record.flags, kRatedSingleGameFlags);
  EXPECT_EQ(record.black.name, "Pat");
  EXPECT_EQ(record.black.kind, kHumanPlayer);
  EXPECT_EQ(record.black.rating, 1234);
  EXPECT_EQ(record.white.name, "Orlin");
  EXPECT_EQ(record.white.kind, kEnginePlayer);
  EXPECT_EQ(record.white.rating, 300);
  EXPECT_EQ(record.white.hiddenName, 1);
  EXPECT_EQ(record.white.timeControl, expected[2]);
  EXPECT_EQ(record.black.timeControl, expected[2]);
}

// Adjourned games are named after their players and date, which come from
// files and peers: the name must stay one plain file name in the folder.
TEST(AdjournedGames, TitlesArePlainFileNames) {
  struct Case {
    const char* white;
    const char* black;
    const char* date;
    const char* title;
  };
  const Case cases[] = {
      {"Pat", "Orlin", "12-15-2026", "Pat vs. Orlin, 12-15-2026 (Adjourned)"},
      {"../../etc/x", "B", "d", "-.-etc-x vs. B, d (Adjourned)"},
      {"a\\b:c", "B\x01", "d", "a-b-c vs. B-, d (Adjourned)"},
      {".hidden", "B", "d", "hidden vs. B, d (Adjourned)"},
      {"Dr..", "B", "d", "Dr. vs. B, d (Adjourned)"},
      {"CON.", "B", "d", "Game CON. vs. B, d (Adjourned)"},
  };
  for (const Case& c : cases) {
    const std::string title = AdjournedGameTitle(c.white, c.black, c.date);
    EXPECT_EQ(title, c.title) << c.white;
    EXPECT_TRUE(IsPlainPathComponent(title)) << title;
    EXPECT_EQ(title.find(".."), std::string::npos) << title;
    EXPECT_NE(title[0], '.') << title;
  }
  EXPECT_EQ(AdjournedPlayerName("Orlin", true), "Unknown");
  EXPECT_EQ(AdjournedPlayerName("Orlin", false), "Orlin");
}

class AdjournedGameFiles : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    char pattern[] = "/tmp/qv_adjourned_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    fs::remove_all(dir_);
    GameFixture::TearDown();
  }

  // A running rated game of 1.e4 e5 2.Nf3 with the clocks used.
  GameRecord* RatedGame() {
    GameRecord* game = NewGame(kRatedSingleGameFlags, "", TimeControl{4, 600000, 0, 0});
    game->white.name = "Pat";
    game->black.name = "Orlin";
    game->black.hiddenName = 1;
    game->header.SetDateTag("12-15-2026");
    StartMoveTimer(*game);
    for (const char* move : {"e4", "e5", "Nf3"}) {
      tick_ += 7000;
      Play(game, move);
    }
    return game;
  }

  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

// Adjourning and loading back gives the same position, players and clocks; a
// second adjournment of the pairing on the same day gets "(2)"; the hidden
// opponent is "Unknown" in the name.
TEST_F(AdjournedGameFiles, AdjournThenLoadGivesTheSameGameAndClocks) {
  GameRecord* game = RatedGame();
  const int whiteUsed = ClockUsedTime(*game, 1);
  const int blackUsed = ClockUsedTime(*game, 0);
  ASSERT_GT(whiteUsed, 0);
  int error = -1;
  const std::string first = WriteAdjournedGame(game, (dir_ / "Adjourned Games").string(), error);
  EXPECT_EQ(error, 0);
  const std::string second = WriteAdjournedGame(game, (dir_ / "Adjourned Games").string(), error);
  EXPECT_EQ(fs::path(first).filename(), "Pat vs. Unknown, 12-15-2026 (Adjourned).QVG");
  EXPECT_EQ(fs::path(second).filename(), "Pat vs. Unknown, 12-15-2026 (Adjourned) (2).QVG");
  EXPECT_EQ(AdjournedGameTitles((dir_ / "Adjourned Games").string()),
            (std::vector<std::string>{"Pat vs. Unknown, 12-15-2026 (Adjourned)",
                                      "Pat vs. Unknown, 12-15-2026 (Adjourned) (2)"}));

  GameRecord* loaded =
      CreateGame(kPlainGame, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
  loose_.push_back(loaded);
  ASSERT_EQ(OpenSavedGame(first, loaded), 1);
  EXPECT_TRUE(IsRatedSingleGame(*loaded));
  EXPECT_EQ(loaded->board, game->board);
  EXPECT_EQ(CurrentPly(loaded), 3);
  EXPECT_EQ(loaded->white.name, "Pat");
  EXPECT_EQ(loaded->black.name, "Orlin");
  EXPECT_EQ(loaded->black.hiddenName, 1);
  EXPECT_EQ(loaded->white.timeControl, game->white.timeControl);
  ResetClocks(*loaded);
  EXPECT_EQ(ClockUsedTime(*loaded, 1), whiteUsed);
  EXPECT_EQ(ClockUsedTime(*loaded, 0), blackUsed);
}

TEST_F(AdjournedGameFiles, FailedWriteLeavesNothingAndSaysWhy) {
  GameRecord* game = RatedGame();
  // The folder's place is taken by a file: nothing can be written there.
  const std::string blocked = (dir_ / "blocked").string();
  std::ofstream(blocked) << "x";
  int error = 0;
  EXPECT_EQ(WriteAdjournedGame(game, blocked, error), "");
  EXPECT_NE(error, 0);
  EXPECT_EQ(Files(), (std::vector<std::string>{"blocked"}));
  // The game itself is untouched and still running.
  EXPECT_EQ(game->result, 0);
  EXPECT_EQ(CurrentPly(game), 3);
  // Names without ".QVG", hidden files and folders are no adjourned games.
  fs::create_directories(dir_ / "list" / "sub.QVG");
  std::ofstream((dir_ / "list" / ".old.QVG").string()) << "x";
  std::ofstream((dir_ / "list" / "notes.txt").string()) << "x";
  std::ofstream((dir_ / "list" / "Game.qvg").string()) << "x";
  EXPECT_EQ(AdjournedGameTitles((dir_ / "list").string()), (std::vector<std::string>{"Game"}));
  EXPECT_EQ(AdjournedGamePath("/f", "Game"), "/f/Game.QVG");
  EXPECT_EQ(AdjournedGamePath("/f", "../x"), "");
}

// The online account dialogs' field checks.
TEST(AccountFields, PasswordsNamesAndPersonNames) {
  struct PasswordCase {
    const char* text;
    const char* name;
    bool valid;
  };
  const PasswordCase passwords[] = {
      {"abc123", "pat", true},
      {"abcdef", "pat", false},           // letters alone
      {"123456", "pat", false},           // digits alone
      {"a_b-c.1", "pat", true},           // '_', '-' and '.' may be mixed in
      {"abc 123", "pat", false},          // a blank
      {"ab123", "pat", false},            // five characters
      {"abcdefgh12345678", "x", true},    // sixteen
      {"abcdefgh123456789", "x", false},  // seventeen
      {"xpat123", "pat", false},          // holds the account name
      {"xPat123", "pat", true},           // case-sensitive
      {"abc12\xc3\xa9", "pat", false},    // not ASCII
      {"abc123", "", true},
  };
  for (const PasswordCase& c : passwords)
    EXPECT_EQ(IsValidPassword(c.text, c.name), c.valid) << c.text;

  struct NameCase {
    const char* text;
    bool account;
    bool person;
  };
  const NameCase names[] = {
      {"Pat", true, true},
      {"Pa", false, true},
      {"1Pat", false, true},
      {"Pat_o.Neil-2", true, true},
      {"Pat O", false, true},
      {"abcdefghijklmno", true, true},
      {"abcdefghijklmnop", false, true},
      {"", false, false},
      {"Pat@home", false, false},
      {"A<B", false, false},
      {"A&B", false, false},
      {"Jos\xc3\xa9", false, false},
  };
  for (const NameCase& c : names) {
    EXPECT_EQ(IsValidAccountName(c.text), c.account) << c.text;
    EXPECT_EQ(IsValidPersonName(c.text), c.person) << c.text;
  }
  EXPECT_TRUE(IsValidEmailText("anything at all"));
}

}  // namespace
}  // namespace qv
