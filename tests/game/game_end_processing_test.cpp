// Rated and casual game ends: the rating formulas, the time-control
// categories, the counters in the user's record and its file, the rated-game
// archive and the report the user reads.
#include "game/players/game_end_processing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "../app/app_fixture.h"
#include "app/window_table.h"
#include "game/chess_clock.h"
#include "game/game_cursor.h"
#include "game/game_events.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/game_services.h"
#include "game/personality.h"
#include "game/pgn_writer.h"
#include "game/players/result_recording.h"
#include "platform/profile_ini.h"

namespace qv {
namespace {

// Codes are 1 for a win, 0 for a loss and 2 for a draw. The player's own game count picks the
// formula: 19 games still take the average, 20 take the Elo step. Results are cut, not rounded, so
// 1801.9 gives 1801 and 1518.2 gives 1518. Equal players at K 32 move by 16, hence 1484 after a
// loss.
TEST(RatingAfterGame, MatchesHandComputedValues) {
  struct Case {
    unsigned rating, opponent, games, opponentGames;
    int code;
    int expected;
  } cases[] = {
      // Provisional: (R*n + Ro + 400*(2s-1)) / (n+1), n at least 3.
      {1500, 1500, 0, 0, 1, 1600},    // (4500 + 1500 + 400) / 4
      {1500, 1500, 3, 20, 0, 1400},   // (4500 + 1500 - 400) / 4
      {1500, 1700, 10, 0, 2, 1518},   // (15000 + 1700) / 11 = 1518.2
      {1500, 1600, 19, 20, 1, 1525},  // (28500 + 2000) / 20
      {10, 10, 0, 0, 0, 1},           // -90 is raised to 1
      // Elo step from 20 games: K = 32 * k / 20 with k in 3..20.
      {1500, 1500, 25, 25, 2, 1500},
      {1800, 1600, 20, 5, 1, 1801},  // K 8, 1800 + 8 * 0.2403 = 1801.9
      {1500, 1500, 20, 20, 0, 1484},
      {1500, 1500, 20, 0, 1, 1502},  // k counts as 3: K 4.8
      {1, 3000, 40, 20, 0, 1},       // stays at the floor
      // A code that is no result leaves the rating as it was.
      {1500, 1500, 0, 0, 3, 1500},
      {1500, 1500, 25, 25, -1, 1500},
      {1234, 1500, 25, 25, 15, 1234},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RatingAfterGame(c.rating, c.opponent, c.games, c.opponentGames, c.code), c.expected)
        << c.rating << " vs " << c.opponent << " n=" << c.games << " k=" << c.opponentGames
        << " code " << c.code;
  }
}

// The limits belong to the faster category: 180 s is still Bullet and 181 s is Blitz, 900 s is
// still Blitz and 901 s is Standard. The 60 + 3 Fischer row lands exactly on 180 s through its
// increment, 60 + 40 * 3.
TEST(TimeControlCategory, ClassifiesByTheTimeForFortyMoves) {
  struct Case {
    // Times are in milliseconds. The third value depends on the type: for Fischer it is the
    // increment, so 3000 adds 3 s a move, and for the moves-in-minutes types it is the number of
    // moves in the period.
    int type, base, third;
    int expected;
  } cases[] = {
      {kTimeFischer, 120000, 3000, kCategoryBlitz},  // 120 + 120 s
      {kTimeFischer, 60000, 3000, kCategoryBullet},  // 60 + 120 s
      {kTimeMovesInMinutesB, 1200000, 40, kCategoryStandard},
      {kTimeMovesInMinutes, 300000, 80, kCategoryBullet},  // 300 * 40 / 80 = 150 s
      {kTimeMinutesPerGameB, 180000, 0, kCategoryBullet},
      {kTimeMinutesPerGameB, 181000, 0, kCategoryBlitz},
      {kTimeMinutesPerGame, 900000, 0, kCategoryBlitz},
      {kTimeMinutesPerGame, 901000, 0, kCategoryStandard},
      {kTimeHourglass, 4000, 0, kCategoryBullet},     // 160 s
      {kTimeHourglass, 30000, 0, kCategoryStandard},  // 1200 s
      {kTimeSecondsPerMove, 600000, 0, kCategoryBullet},
      {kTimeInfiniteAnalysis, 600000, 0, kCategoryBullet},
      // A period of 0 moves is the whole game, counted as one move.
      {kTimeMovesInMinutes, 600000, 0, kCategoryStandard},
      {kTimeMovesInMinutesB, 4000, 0, kCategoryBullet},  // 4 * 40 = 160 s
      {kTimeMovesInMinutes, 600000, -5, kCategoryStandard},
      // Long controls do not overflow.
      {kTimeHourglass, INT_MAX, 0, kCategoryStandard},
      {kTimeFischer, INT_MAX, INT_MAX, kCategoryStandard},
  };
  for (const Case& c : cases) {
    // The rows with INT_MAX need arithmetic wider than 32 bits, since forty times that value no
    // longer fits an int. A wrapped product could turn negative and come out as Bullet instead of
    // Standard.
    EXPECT_EQ(TimeControlCategory(c.type, c.base, c.third), c.expected)
        << "type " << c.type << " base " << c.base << " third " << c.third;
  }
}

// The scale here is 1 for a win, -1 for a loss, 0 for a draw and 2 for undecided. It is not the
// scale RatingAfterGame takes, where 0 is a loss and 2 a draw, so a value has to be translated
// before it goes from one to the other.
TEST(GameOutcomeForSide, WinLossDrawOrUndecided) {
  GameRecord* game =
      CreateGame(kPlainGame, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
  ASSERT_NE(game, nullptr);
  struct Case {
    int result, white, black;
  } cases[] = {{kWhiteCheckmated, -1, 1}, {kWhiteResigned, -1, 1},
               {kWhiteLostOnTime, -1, 1}, {kBlackCheckmated, 1, -1},
               {kBlackLostOnTime, 1, -1}, {kDrawStalemate, 0, 0},
               {kDrawAgreement, 0, 0},    {14, 0, 0},
               {kGameAdjourned, 2, 2},    {kResultRunning, 2, 2},
               {kGameAborted, 2, 2}};
  for (const Case& c : cases) {
    // One game serves all rows, because the outcome follows from the result field alone; no moves
    // or player names are set.
    game->result = c.result;
    EXPECT_EQ(GameOutcomeForSide(game, kRecordWhitePlayer), c.white) << c.result;
    EXPECT_EQ(GameOutcomeForSide(game, kRecordBlackPlayer), c.black) << c.result;
  }
  DestroyGame(game);
}

// The two rounding directions show on the same 2.5 s of thinking: 57.5 s left reads as 58, so a
// clock shows 0 only when no time remains, while 2.5 s used reads as 2.
TEST(StatusClockSeconds, TimeLeftRoundsUpOtherControlsShowTimeUsed) {
  std::uint32_t tick = 1000;
  // The lambda reads a local variable by reference, so the tick source is cleared again at the end
  // of the test, before that variable goes away.
  SetGameTickSource([&] { return tick; });
  GameRecord* game =
      CreateGame(kPlainGame, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
  ASSERT_NE(game, nullptr);
  game->white.timeControl = {kTimeMinutesPerGameB, 60000, 0, 0};
  game->black.timeControl = {kTimeMinutesPerGame, 60000, 0, 0};
  // The timer has to run before the update, since UpdateClocks charges the time between the two.
  // The tick variable itself stays at 1000 and the later moment is passed in, which makes the 2500
  // ms exact.
  StartMoveTimer(*game);
  UpdateClocks(game, tick + 2500);  // White has used 2.5 s
  ASSERT_EQ(ClockTimeLeft(*game, 1), 57500);
  EXPECT_EQ(StatusClockSeconds(game, kWhite), 58);
  // Only the type changes, not the clock, so the next value comes from the same 2500 ms and shows
  // the switch from time left to time used.
  game->white.timeControl.type = kTimeMinutesPerGame;
  EXPECT_EQ(StatusClockSeconds(game, kWhite), 2);
  EXPECT_EQ(StatusClockSeconds(game, kBlack), 0);

  // A Memo Board copy shows its base game's clocks.
  GameRecord* memo =
      CreateGame(kPlainGame, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
  ASSERT_NE(memo, nullptr);
  // The copy was given no time control or moves of its own. The 2 seconds can therefore come only
  // through linkedGame, and so does the 0 after the base game's clocks are stopped.
  memo->isMemoCopy = 1;
  memo->linkedGame = game;
  EXPECT_EQ(StatusClockSeconds(memo, kWhite), 2);
  game->flags |= kClocksStopped;
  EXPECT_EQ(StatusClockSeconds(memo, kWhite), 0);
  DestroyGame(memo);
  DestroyGame(game);
  SetGameTickSource({});
}

// A program folder with the user "Ann" (1500) logged in, and recorders for
// the boxes, the panels' game events and the end-of-game services.
class GameEndTest : public AppFixture {
 protected:
  // The base fixture goes first because the users are created in the folder it prepares. The
  // resets come before the recorders are installed, otherwise they would wipe them, and Ann must
  // exist on disk before LogIn can load her.
  void SetUp() override {
    AppFixture::SetUp();
    // These accessors hand out references to state shared by the whole process. Starting from
    // defaults keeps one test's hooks, room number or rating choices out of the next.
    Services() = GameServices{};
    PlayOptions() = GamePlayOptions{};
    GameEndHooks() = GameEndServices{};
    LastRatedGameChoices() = RatedGameChoices{};
    // Boxes are recorded in the order they appear and answered at once with OK, so code that asks
    // the user something goes on without waiting. A test that needs another answer replaces this
    // function.
    Services().ShowMessageBox = [this](const std::string& text, unsigned) {
      boxes_.push_back(text);
      return kIdOk;
    };
    recorder_ =
        SubscribeToGameEvents([this](GameRecord*, GameEvent event) { events_.push_back(event); });
    GameEndHooks().AppendGameStatistics = [this](GameRecord*, UserRecord* user, int outcome,
                                                 int change) {
      statistics_.push_back({FixedText(user->name), outcome, change});
    };
    MakeUser("Ann", 1500);
    LogIn("Ann");
  }

  // The recorders capture this fixture, so the subscription and the hooks are dropped before the
  // object dies. The games go first, while the services are still in place.
  void TearDown() override {
    for (GameRecord* game : games_)
      DestroyGame(game);
    recorder_.Reset();
    GameEndHooks() = GameEndServices{};
    Services() = GameServices{};
    PlayOptions() = GamePlayOptions{};
    LastRatedGameChoices() = RatedGameChoices{};
    AppFixture::TearDown();
  }

  // Loading reports success with 0, whereas SaveUserRecord in Store below reports it with 1. The
  // record is taken from the file, so the user must have been made beforehand.
  void LogIn(const std::string& name) {
    UserRecord record;
    ASSERT_EQ(LoadUserRecord(name, record), 0) << name;
    SetUserRecord(&record);
  }

  // The record as its file holds it.
  UserRecord FileRecord(const std::string& name) {
    // The bytes are read and decoded straight from disk, so a change that was made in memory but
    // not saved shows up as a difference. EXPECT is used because the ASSERT macros cannot stand in
    // a function that returns a value.
    UserRecord record;
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(Path("Data/Users/" + name + "/" + name + ".usr"), bytes));
    EXPECT_TRUE(DecodeUserRecord(bytes, record));
    return record;
  }

  void Store(const UserRecord& record) { ASSERT_EQ(SaveUserRecord(record), 1); }

  // This is the live record, not a copy: tests change it in place to prepare a case and see the
  // code's updates through the same reference. It needs a logged-in user, which SetUp provides.
  UserRecord& Current() { return *CurrentUserRecord(); }

  struct Player {
    std::string name;
    int kind;
    int rating;
  };

  // A finished game with two moves; both slots play the given time control.
  GameRecord* FinishedGame(const Player& white, const Player& black, int result,
                           std::uint32_t flags = kRatedGame,
                           TimeControl control = {kTimeFischer, 120000, 3000, 0}) {
    GameRecord* game =
        CreateGame(flags, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
    EXPECT_NE(game, nullptr);
    // The fixture owns the game from here on and TearDown destroys it, so tests must not do so
    // themselves.
    games_.push_back(game);
    // The slots are filled in place: no personality file stands behind them.
    for (auto [slot, p] : {std::pair{&game->white, &white}, std::pair{&game->black, &black}}) {
      slot->name = p->name;
      slot->kind = p->kind;
      slot->rating = p->rating;
      slot->timeControl = control;
    }
    // Each move is checked against the board as it stands, so e4 has to be added before e5 can be
    // read as Black's legal reply.
    for (const char* text : {"e4", "e5"}) {
      MoveRecord move;
      EXPECT_TRUE(LegalMoveFromText(move, text, game->board, game->sideToMove));
      AddMove(game, &move);
    }
    // The result is written directly, without FinishGame, so no end-of-game work has run yet and
    // the test decides which entry point does it. With the default control, 120 s plus 40 * 3 s
    // gives 240 s, and the game counts as Blitz.
    game->result = result;
    return game;
  }

  struct Statistic {
    std::string user;
    int outcome, change;
    // The defaulted comparison covers all three fields and lets whole vectors of statistics be
    // compared at once.
    bool operator==(const Statistic&) const = default;
  };

  std::vector<std::string> boxes_;
  std::vector<GameEvent> events_;
  GameEventSubscription recorder_;
  std::vector<Statistic> statistics_;
  std::vector<GameRecord*> games_;
};

const OpponentRecord* FindOpponent(const UserRecord& user, const std::string& name) {
  // The comparison is exact, so names that differ in case are different opponents. The returned
  // pointer refers into the user's own list and holds only until that list changes; an absent name
  // gives null.
  for (const OpponentRecord& o : user.opponents)
    if (FixedText(o.name) == name) return &o;
  return nullptr;
}

// --- per-opponent counters ---

TEST_F(GameEndTest, OpponentCountersByOutcomeCategoryAndKindAndSaved) {
  // The list is keyed by the exact name and keeps the order of first appearance. Totals and
  // per-category arrays are separate counts: an unknown category still raises the total, while an
  // undecided outcome raises nothing yet the call still returns 1.
  UserRecord& ann = Current();
  struct Step {
    const char* name;
    int outcome, category, rated;
  } steps[] = {
      {"Pellam", kOutcomeWin, kCategoryBullet, 1},     // Bullet is the second slot
      {"Pellam", kOutcomeWin, kCategoryBlitz, 1},      // Blitz the first
      {"Pellam", kOutcomeLoss, kCategoryStandard, 0},  // Standard the third
      {"Pellam", kOutcomeDraw, kCategoryBlitz, 0},
      {"Pellam", kOutcomeDraw, 7, 1},                 // no category: the totals only
      {"Pellam", kGameAdjourned, kCategoryBlitz, 1},  // no result: nothing
      {"pellam", kOutcomeLoss, kCategoryBullet, 1},   // names are case-sensitive
  };
  for (const Step& s : steps)
    EXPECT_EQ(RecordOpponentResult(&ann, s.name, s.outcome, s.category, s.rated), 1);

  ASSERT_EQ(ann.opponents.size(), 2u);
  OpponentRecord pellam;
  SetFixedText(pellam.name, "Pellam");
  pellam.wins = 2;
  pellam.losses = 1;
  pellam.draws = 2;
  // The slots are Blitz, Bullet, Standard. The two rated wins fall in the first two, and the draw
  // with category 7 appears in draws but in no array, which is why draws is 2 while casualDraws
  // adds up to 1.
  pellam.ratedWins = {1, 1, 0};
  pellam.casualLosses = {0, 0, 1};
  pellam.casualDraws = {1, 0, 0};
  OpponentRecord lower;
  SetFixedText(lower.name, "pellam");
  lower.losses = 1;
  lower.ratedLosses = {0, 1, 0};
  EXPECT_EQ(ann.opponents[0], pellam);
  EXPECT_EQ(ann.opponents[1], lower);
  // Each call saved the record; the file reads back the same list.
  EXPECT_EQ(FileRecord("Ann").opponents, ann.opponents);
}

TEST_F(GameEndTest, LongOpponentNameFindsItsRecordAgain) {
  // The name has 47 characters and the field keeps 31. The lookup must therefore compare the cut
  // form; with the full name the second call would find nothing and add a second record with one
  // win each.
  const std::string name = "An Opponent Whose Name Is Longer Than The Field";
  RecordOpponentResult(&Current(), name.c_str(), kOutcomeWin, kCategoryBlitz, 0);
  RecordOpponentResult(&Current(), name.c_str(), kOutcomeWin, kCategoryBlitz, 0);
  ASSERT_EQ(Current().opponents.size(), 1u);
  EXPECT_EQ(Current().opponents[0].wins, 2);
  EXPECT_EQ(FixedText(Current().opponents[0].name), name.substr(0, 31));
}

// --- single rated games ---

TEST_F(GameEndTest, RatedWinUpdatesRecordFileArchiveAndReport) {
  // The overall rating of an ordinary rated game moves by this preset amount, while the category
  // rating is calculated by formula. That is why one game gives +25 overall and +125 in Blitz.
  LastRatedGameChoices().winChange = 25;
  GameRecord* game =
      FinishedGame({"Ann", kHumanPlayer, 1500}, {"Pellam", kEnginePlayer, 1600}, kBlackResigned);
  EndOfGame(game, 0, -1);

  // Blitz (2 min + 3 s): (1500 * 3 + 1600 + 400) / 4 = 1625 in its first game.
  const std::string report =
      "You defeated Pellam.\r\n"
      "Your overall rating increased by 25 point(s) and is now 1525.\r\n"
      "Your rating is still provisional, since you have played only 1 rated game(s). Your rating "
      "will become non-provisional after completing 20 rated games.\r\n"
      "Your Blitz rating increased by 125 point(s) and is now 1625.";
  EXPECT_EQ(boxes_, std::vector<std::string>{report});

  UserRecord file = FileRecord("Ann");
  // The same expectations run on the record in memory and on the one read back, so an update made
  // after the save would fail on the second pass.
  for (const UserRecord* r : {&Current(), &file}) {
    // The report tells what is stored.
    EXPECT_EQ(r->overallRating, 1525);
    EXPECT_EQ(r->ratedGames, 1);
    const RatingCategory& blitz = r->categories[kCategoryBlitz];
    EXPECT_EQ(blitz.rating, 1625);
    EXPECT_EQ(blitz.bestRating, 1625);
    EXPECT_EQ(blitz.winsAsWhite, 1);
    EXPECT_EQ(blitz.winsAsBlack + blitz.lossesAsWhite + blitz.drawsAsWhite, 0);
    EXPECT_EQ(r->categories[kCategoryBullet].rating, 1500);
    EXPECT_EQ(FixedText(r->bestWinName), "Pellam");
    EXPECT_EQ(r->bestWinRating, 1600);
    // A win is no loss: the worst-loss fields stay empty.
    EXPECT_EQ(r->worstLossRating, -1);
    EXPECT_EQ(FixedText(r->worstLossName), "");
    // The last rated win reaches the file with this game's save.
    EXPECT_EQ(FixedText(r->lastRatedWinName), "Pellam");
    EXPECT_EQ(r->lastRatedWinCount, 1);
    EXPECT_EQ(r->lastRatedWinRating, 1600);
    // The last history entry, index 99, holds the newest game: 1 for a win, -1 for a loss and 0
    // for a draw.
    EXPECT_EQ(r->resultHistory[99], 1);
    const OpponentRecord* pellam = FindOpponent(*r, "Pellam");
    ASSERT_NE(pellam, nullptr);
    EXPECT_EQ(pellam->wins, 1);
    EXPECT_EQ(pellam->ratedWins, (std::array<std::int32_t, 3>{1, 0, 0}));
  }
  // "mm/dd/yy hh:mm:ss"
  EXPECT_EQ(FixedText(Current().categories[kCategoryBlitz].bestRatingDate).size(), 17u);
  // The statistics receive the overall change of 25, not the Blitz change of 125.
  EXPECT_EQ(statistics_, (std::vector<Statistic>{{"Ann", kOutcomeWin, 25}}));

  const std::string archive = Path("Data/Users/Ann/Ann's Rated Games.PGN");
  std::string text = SlurpFile(archive);
  EXPECT_NE(text.find("[Event \"Quorvane: Tidewater Edition Rated Game\"]"), std::string::npos);
  EXPECT_NE(text.find("1-0"), std::string::npos);

  // A second game against the same opponent: the archive grows, the win row
  // goes on, and a loss later fills the worst-loss fields.
  GameRecord* second =
      FinishedGame({"Ann", kHumanPlayer, 1525}, {"Pellam", kEnginePlayer, 1600}, kBlackCheckmated);
  EndOfGame(second, 0, -1);
  EXPECT_EQ(Current().lastRatedWinCount, 2);
  // The change is signed and added as it stands. The win choice of 25 is still set from the start
  // of the test, so the second game brought 1550 and this loss leads to 1538.
  LastRatedGameChoices().lossChange = -12;
  GameRecord* third =
      FinishedGame({"Ann", kHumanPlayer, 1550}, {"Orlin", kEnginePlayer, 2100}, kWhiteResigned);
  EndOfGame(third, 0, -1);
  // A loss neither raises nor resets the row of wins; it stays at 2 from the two games against
  // Pellam.
  EXPECT_EQ(Current().lastRatedWinCount, 2);
  EXPECT_EQ(FixedText(Current().worstLossName), "Orlin");
  EXPECT_EQ(Current().worstLossRating, 2100);
  EXPECT_EQ(Current().overallRating, 1525 + 25 - 12);
  EXPECT_EQ(FileRecord("Ann").overallRating, 1538);
  ASSERT_EQ(boxes_.size(), 3u);
  EXPECT_EQ(boxes_[2].substr(0, boxes_[2].find("\r\n")), "Orlin defeated you.");
  EXPECT_NE(boxes_[2].find("Your overall rating decreased by 12 point(s) and is now 1538."),
            std::string::npos);

  text = SlurpFile(archive);
  int games = 0;
  // Stepping one character past each match keeps the search from finding the same tag again. Three
  // tags mean that the games were appended and none overwrote the file.
  for (std::size_t at = 0; (at = text.find("[Event ", at)) != std::string::npos; ++at)
    ++games;
  EXPECT_EQ(games, 3);
}

// Two different counts are at work. The provisional line follows the user's total of rated games
// after this one, while the formula follows the games in the category before it. With 19 before,
// the total reaches 20 and the line disappears, yet the category still uses the average.
TEST_F(GameEndTest, ProvisionalLineUntilTwentyGamesAndEloStepAfter) {
  struct Case {
    int gamesBefore;
    bool provisional;
    int categoryGames;   // games already counted in the Standard category
    int categoryRating;  // expected after a win against 1500
  } cases[] = {
      {18, true, 0, 1600},    // first category game counts with n = 3
      {19, false, 19, 1520},  // still the average: (1500 * 20 + 400) / 20
      {20, false, 20, 1516},  // Elo, K 32: 1500 + 16
  };
  for (const Case& c : cases) {
    boxes_.clear();
    UserRecord& ann = Current();
    ann.ratedGames = c.gamesBefore;
    ann.categories[kCategoryStandard] = RatingCategory{};
    ann.categories[kCategoryStandard].rating = 1500;
    // Draws stand in for all earlier games of the category, since they count towards its number of
    // games. With 0 the formula uses 3: (4500 + 1500 + 400) / 4 = 1600.
    ann.categories[kCategoryStandard].drawsAsWhite = c.categoryGames;
    // An hour for the game is 3600 s, above the 900 s limit, so the result goes to the Standard
    // category set up above.
    GameRecord* game = FinishedGame({"Ann", kHumanPlayer, 1500}, {"Pellam", kEnginePlayer, 1500},
                                    kBlackResigned, kRatedGame, {kTimeMinutesPerGame, 3600000});
    EndOfGame(game, 0, -1);
    EXPECT_EQ(ann.ratedGames, c.gamesBefore + 1);
    EXPECT_EQ(ann.categories[kCategoryStandard].rating, c.categoryRating) << c.gamesBefore;
    ASSERT_EQ(boxes_.size(), 1u);
    const bool shown = boxes_[0].find("provisional") != std::string::npos;
    EXPECT_EQ(shown, c.provisional) << c.gamesBefore;
    if (c.provisional) {
      EXPECT_NE(boxes_[0].find("only 19 rated game(s)"), std::string::npos);
    }
  }
}

// With an analysis hook and an evaluation list on the game, the analysis takes the place of the
// message box and receives the category line instead. The list may be empty here; being present is
// enough.
TEST_F(GameEndTest, BlackUserAgainstEngineAndPostGameAnalysis) {
  std::vector<std::string> analysis;
  GameEndHooks().ShowPostGameAnalysis = [&](GameRecord*, UserRecord*, int outcome, int change,
                                            std::string&, int rated,
                                            const std::string& categoryLine) {
    analysis.push_back(std::to_string(outcome) + " " + std::to_string(change) + " " +
                       std::to_string(rated) + " " + categoryLine);
  };
  LastRatedGameChoices().drawChange = 0;
  GameRecord* game =
      FinishedGame({"Pellam", kEnginePlayer, 1500}, {"Ann", kHumanPlayer, 1500}, kDrawRepetition);
  game->pgaList = std::make_unique<std::vector<MoveEvaluation>>();
  EndOfGame(game, 0, -1);
  EXPECT_TRUE(boxes_.empty());
  // The first number is the outcome code, where 2 is a draw, then come the rating change and the
  // rated flag. Equal ratings leave the average where it was: (4500 + 1500) / 4 = 1500.
  EXPECT_EQ(analysis, std::vector<std::string>{
                          "2 0 1 Your Blitz rating was not affected and is still 1500."});
  EXPECT_EQ(Current().categories[kCategoryBlitz].drawsAsBlack, 1);
  EXPECT_EQ(Current().overallRating, 1500);
  EXPECT_EQ(Current().resultHistory[99], 0);
}

TEST_F(GameEndTest, KidsRoomGameBecomesAPlainGame) {
  PlayOptions().currentRoom = 2;
  std::vector<std::string> calls;
  GameEndHooks().SetBoardInputBlocked = [&](bool on) { calls.push_back(on ? "block" : "unblock"); };
  GameEndHooks().SetKidsRoomMenus = [&](int mode) {
    calls.push_back("menus " + std::to_string(mode));
  };
  GameEndHooks().EnableMoveNavigation = [&](bool on) { calls.push_back(on ? "nav" : "no nav"); };
  GameRecord* game = FinishedGame({"Ann", kHumanPlayer, 1500}, {"Pellam", kEnginePlayer, 1500},
                                  kWhiteLostOnTime, kRatedGame | kBindingClock);
  // Setting up the game may already have raised events, so the list is emptied to leave those of
  // EndOfGame alone.
  events_.clear();
  EndOfGame(game, 0, -1);
  EXPECT_EQ(game->flags, kPlainGame);
  EXPECT_EQ(events_, std::vector<GameEvent>{kEventGameReplaced});
  // The order matters: board input is blocked while the menus change and freed afterwards, and
  // move navigation is enabled last.
  EXPECT_EQ(calls, (std::vector<std::string>{"block", "menus 1", "unblock", "nav"}));
}

TEST_F(GameEndTest, GamesThatAreNotRatedChangeNothing) {
  struct Case {
    int result;
    std::uint32_t sandbox;
    std::uint8_t sandboxSide;
  } cases[] = {
      {kBlackLostOnTime, 1, kWhite},  // the sandbox's own side did not lose
      {kWhiteLostOnTime, 1, kBlack},
      {kResultRunning, 0, kBlack},  // no decided result
      {kGameAborted, 0, kBlack},
  };
  // This is a copy taken before the first game. All four cases are compared with it once at the
  // end, as none of them may leave a trace in the record.
  const UserRecord before = Current();
  for (const Case& c : cases) {
    GameRecord* game =
        FinishedGame({"Ann", kHumanPlayer, 1500}, {"Pellam", kEnginePlayer, 1500}, c.result);
    game->sandbox = c.sandbox;
    // The first row has White as the sandbox side and Black losing on time, the second is its
    // mirror. The other two rows have no sandbox and fail on the undecided result alone.
    game->sandboxSide = c.sandboxSide;
    EndOfGame(game, 0, -1);
  }
  EXPECT_EQ(Current().ratedGames, before.ratedGames);
  EXPECT_EQ(Current().overallRating, before.overallRating);
  EXPECT_EQ(Current().categories, before.categories);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_TRUE(statistics_.empty());
}

TEST_F(GameEndTest, ScriptModeWritesTheResultAndStepsOn) {
  const std::string script = Path("Data/Users/Ann/tournamentroom2.CSC");
  int steps = 0;
  GameEndHooks().RoomInScriptMode = [] { return true; };
  GameEndHooks().ScriptFilePath = [&] { return script; };
  GameEndHooks().ScriptStep = [&] { ++steps; };
  GameRecord* game =
      FinishedGame({"Ann", kHumanPlayer, 1500}, {"Pellam", kEnginePlayer, 1500}, kBlackCheckmated);
  // The number selects the section of the script file, so 3 leads to Game3. The default for the
  // read below is an empty string, so a result that was not written cannot pass as 2.
  game->scriptGameNumber = 3;
  EndOfGame(game, 0, -1);
  EXPECT_EQ(GetProfileString(script, "Game3", "Result", "", 16), "2");
  EXPECT_EQ(steps, 1);
}

TEST_F(GameEndTest, CertificateOfferedForBeatingTheQuorvaneInATournamentRoom) {
  PlayOptions().currentRoom = 9;
  std::vector<std::string> printed;
  GameEndHooks().DefaultPrinterExists = [] { return true; };
  GameEndHooks().PrintCertificate = [&](const std::string& name) { printed.push_back(name); };
  // The fixture's recorder answers OK, but the certificate offer is a yes-or-no question, so this
  // test answers Yes. The offer is the first of the two boxes, ahead of the other one.
  Services().ShowMessageBox = [this](const std::string& text, unsigned) {
    boxes_.push_back(text);
    return kIdYes;
  };
  GameRecord* game =
      FinishedGame({"Ann", kHumanPlayer, 1500}, {"Quorvane", kEnginePlayer, 2800}, kBlackResigned);
  EndOfGame(game, 0, -1);
  EXPECT_EQ(printed, std::vector<std::string>{"Ann"});
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_NE(boxes_[0].find("Certificate"), std::string::npos);
}

TEST_F(GameEndTest, UnlockedSetIsAnnouncedAfterAWin) {
  std::vector<int> totals;
  // The hook is asked once, with the number of wins including this game, and returns the name of
  // the set unlocked at that total. An empty name means that nothing was unlocked.
  GameEndHooks().UnlockedSetAtTotal = [&](int total) {
    totals.push_back(total);
    return std::string(total == 1 ? "Glass" : "");
  };
  GameRecord* game =
      FinishedGame({"Ann", kHumanPlayer, 1500}, {"Pellam", kEnginePlayer, 1500}, kBlackResigned);
  EndOfGame(game, 0, -1);
  EXPECT_EQ(totals, std::vector<int>{1});
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[1], "Congratulations!\n You just unlocked the \"Glass\" chess set!");
}

// --- rated tournament games ---

TEST_F(GameEndTest, TournamentGameOfAnotherUserUpdatesThatUsersFile) {
  MakeUser("Bob", 1600);
  UserRecord bob = FileRecord("Bob");
  // With 25 games Bob is past the provisional stage, so his rating takes the Elo step. He is not
  // the logged-in user, so the change has to be stored in his file to count.
  bob.ratedGames = 25;
  Store(bob);
  // The count is set in memory and saved, so both copies agree on 5. It scales the factor: 32 * 5
  // / 20 = 8, and 8 * 0.7597 = 6.08 turns 1600 into 1606.
  Current().ratedGames = 5;  // Ann, Bob's opponent
  Store(Current());

  // Both players human; Bob has Black and wins. Against a user with 5 rated
  // games the Elo factor is 8: 1600 + 8 * (1 - 0.2403) = 1606.
  GameRecord* game = FinishedGame({"Ann", kHumanPlayer, 1800}, {"Bob", kHumanPlayer, 1600},
                                  kWhiteResigned, kRatedGame | kTournamentGame);
  EndOfGame(game, 1, 0);
  // Bob's update exists only in his file, so he is read again. Ann stays logged in, and her own
  // side of the game is not counted here although she took part.
  bob = FileRecord("Bob");
  EXPECT_EQ(bob.overallRating, 1606);
  EXPECT_EQ(bob.ratedGames, 26);
  // Counted as Black, the colour Bob played.
  EXPECT_EQ(bob.categories[kCategoryBlitz].winsAsBlack, 1);
  EXPECT_EQ(bob.categories[kCategoryBlitz].winsAsWhite, 0);
  ASSERT_NE(FindOpponent(bob, "Ann"), nullptr);
  EXPECT_EQ(FindOpponent(bob, "Ann")->ratedWins[0], 1);
  EXPECT_EQ(Current().ratedGames, 5);  // the current user is untouched
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].substr(0, boxes_[0].find("\r\n")),
            "Bob won a rated tournament game against Ann.");
  EXPECT_NE(boxes_[0].find("This caused an overall rating increase of 6 point(s) to 1606."),
            std::string::npos);

  // Against a computer opponent the factor is the full 32: 1600 + 24.3.
  GameRecord* engineGame =
      FinishedGame({"Pellam", kEnginePlayer, 1800}, {"Bob", kHumanPlayer, 1600}, kWhiteResigned,
                   kRatedGame | kTournamentGame);
  EndOfGame(engineGame, 1, 0);
  // The gain is added to the stored 1606 although the game's slot still says 1600, which gives
  // 1630. The next game starts from that figure.
  EXPECT_EQ(FileRecord("Bob").overallRating, 1606 + 24);

  // A loss reads in the tournament's own words.
  boxes_.clear();
  GameRecord* lost = FinishedGame({"Pellam", kEnginePlayer, 1500}, {"Bob", kHumanPlayer, 1630},
                                  kBlackResigned, kRatedGame | kTournamentGame);
  EndOfGame(lost, 1, 0);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_NE(boxes_[0].find("Bob lost a rated tournament game against Pellam.\r\n"
                           "This caused an overall rating decrease of "),
            std::string::npos);
  EXPECT_NE(boxes_[0].find("This player's Blitz rating decreased by "), std::string::npos);
}

// A name without a record must neither fall back to the logged-in user nor create a folder, so
// Ann's count stays at 0 and no box appears.
TEST_F(GameEndTest, TournamentPlayerWithoutUserRecordChangesNothing) {
  GameRecord* game = FinishedGame({"Nobody", kHumanPlayer, 1500}, {"Pellam", kEnginePlayer, 1500},
                                  kBlackResigned, kRatedGame | kTournamentGame);
  EndOfGame(game, 1, 1);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(Current().ratedGames, 0);
  EXPECT_FALSE(PathExists(Path("Data/Users/Nobody")));
}

// --- archive path, ratings of entrants ---

TEST_F(GameEndTest, ArchiveNeedsAUserNameThatIsAPlainFileName) {
  // Only the record in memory gets this name. As it contains path parts, the archive path comes
  // back empty, and the save then reports that the file was not opened instead of writing outside
  // the user's folder.
  UserRecord odd = Current();
  SetFixedText(odd.name, "../../Escaped");
  SetUserRecord(&odd);
  GameRecord* game =
      FinishedGame({"Ann", kHumanPlayer, 1500}, {"Pellam", kEnginePlayer, 1500}, kBlackResigned);
  EXPECT_EQ(RatedGamesPgnPath(), "");
  EXPECT_EQ(SaveRatedGamePgn(game), kPgnFileNotOpened);
  EXPECT_FALSE(PathExists(Path("Escaped's Rated Games.PGN")));
}

TEST_F(GameEndTest, CompetitorRatingOfPersonalitiesAndUsers) {
  MakeUser("Bob", 1750);
  const std::string folder = PersonalitiesFolder();
  ::mkdir(folder.c_str(), 0755);
  Personality tester;
  // The defaults come first because filling them in later would overwrite the kind and the rating
  // set below.
  FillDefaultPersonality(tester);
  tester.kind = kKindCustom;
  tester.baseRating = 1234;
  ASSERT_TRUE(WritePersonalityFile(PersonalityPath(folder, "Tester"), tester));
  // The second argument chooses where the name is looked up: 1 for personalities, 0 for users. In
  // both cases 0 is the answer for a name that cannot be found, and a name with path parts is
  // refused in the same way.
  EXPECT_EQ(CompetitorRating("Tester", 1), 1234);
  EXPECT_EQ(CompetitorRating("Missing", 1), 0);
  EXPECT_EQ(CompetitorRating("../Tester", 1), 0);
  EXPECT_EQ(CompetitorRating("Bob", 0), 1750);
  EXPECT_EQ(CompetitorRating("Ann", 0), 1500);
  EXPECT_EQ(CompetitorRating("Nobody", 0), 0);  // not the current user's rating
}

// --- casual games against personalities ---

TEST_F(GameEndTest, CasualWinsCountInARowPerPersonality) {
  std::vector<int> analysed;
  GameEndHooks().ShowPostGameAnalysis = [&](GameRecord*, UserRecord*, int outcome, int,
                                            std::string&, int rated, const std::string&) {
    // Outcome and rated flag are packed into one number: a casual win gives 1 * 10 + 0 = 10, and
    // the final casual loss gives 0.
    analysed.push_back(outcome * 10 + rated);
  };
  struct Step {
    const char* opponent;
    int result;
    int count;  // consecutive wins afterwards
    const char* lastBeaten;
  } steps[] = {
      {"Pellam", kBlackCheckmated, 1, "Pellam"},
      {"PELLAM", kBlackResigned, 2, "Pellam"},  // the same, without regard to case
      {"Orlin", kBlackCheckmated, 1, "Orlin"},
      {"Pellam", kWhiteCheckmated, 1, "Orlin"},  // a loss leaves the row alone
  };
  for (const Step& s : steps) {
    GameRecord* game = FinishedGame({"Ann", kHumanPlayer, 1500}, {s.opponent, kEnginePlayer, 1700},
                                    s.result, kPlainGame);
    game->pgaList = std::make_unique<std::vector<MoveEvaluation>>(1);
    EXPECT_TRUE(UpdatePlayerRecordAfterGame(game));
    EXPECT_EQ(Current().lastCasualWinCount, s.count) << s.opponent;
    EXPECT_EQ(FixedText(Current().lastCasualWinName), s.lastBeaten);
  }
  EXPECT_EQ(Current().lastCasualWinRating, 1700);
  EXPECT_EQ(analysed, (std::vector<int>{10, 10, 10, 0}));
  EXPECT_EQ(statistics_.size(), 4u);
  EXPECT_EQ(statistics_[3], (Statistic{"Ann", kOutcomeLoss, 0}));
  // Casual counters (Blitz first), rated ones untouched; the file holds them.
  const UserRecord file = FileRecord("Ann");
  const OpponentRecord* pellam = FindOpponent(file, "Pellam");
  ASSERT_NE(pellam, nullptr);
  // Pellam won once here and lost once to Ann's side of the list: the second win went to the
  // PELLAM record, so this one holds 1 win and 1 loss.
  EXPECT_EQ(pellam->wins, 1);
  EXPECT_EQ(pellam->losses, 1);
  EXPECT_EQ(pellam->casualWins, (std::array<std::int32_t, 3>{1, 0, 0}));
  EXPECT_EQ(pellam->casualLosses, (std::array<std::int32_t, 3>{1, 0, 0}));
  EXPECT_EQ(pellam->ratedWins, (std::array<std::int32_t, 3>{0, 0, 0}));
  EXPECT_NE(FindOpponent(file, "PELLAM"), nullptr);
  EXPECT_EQ(file.lastCasualWinCount, 1);
  EXPECT_EQ(file.resultHistory[99], -1);
  EXPECT_EQ(file.ratedGames, 0);
}

TEST_F(GameEndTest, FinishedCasualGameIsRecordedThroughFinishGame) {
  int analyses = 0;
  GameEndHooks().ShowPostGameAnalysis = [&](GameRecord*, UserRecord*, int, int, std::string&, int,
                                            const std::string&) { ++analyses; };
  // Results from FinishGame may come through this timed box, so it records into the same list as
  // the ordinary one; otherwise an empty list would prove little.
  Services().ShowModelessMessageBoxTimed = [this](const std::string& text, unsigned, int) {
    boxes_.push_back(text);
  };
  GameRecord* game = FinishedGame({"Pellam", kEnginePlayer, 1700}, {"Ann", kHumanPlayer, 1500},
                                  kResultRunning, kPlainGame);
  game->pgaList = std::make_unique<std::vector<MoveEvaluation>>(2);
  // The game is still running at this point, so FinishGame itself sets the result and starts the
  // recording. Ann has Black, so White's resignation is her win.
  FinishGame(game, kWhiteResigned);
  EXPECT_EQ(analyses, 1);
  EXPECT_TRUE(boxes_.empty());  // the analysis shows the result
  EXPECT_EQ(Current().opponents.size(), 1u);
  EXPECT_EQ(Current().lastCasualWinCount, 1);

  // Without the analysis window the result box still appears.
  GameEndHooks().ShowPostGameAnalysis = nullptr;
  GameRecord* again = FinishedGame({"Pellam", kEnginePlayer, 1700}, {"Ann", kHumanPlayer, 1500},
                                   kResultRunning, kPlainGame);
  again->pgaList = std::make_unique<std::vector<MoveEvaluation>>(2);
  FinishGame(again, kWhiteResigned);
  // The win is recorded whether or not there is an analysis window; the missing hook changes only
  // how the result is shown.
  EXPECT_EQ(Current().lastCasualWinCount, 2);
  EXPECT_EQ(boxes_.size(), 1u);
}

// Each row breaks one condition of a recordable game. Rooms 2 and 15 are turned down here although
// IsEvaluatedGame accepts them, so being evaluated is not enough to be recorded.
TEST_F(GameEndTest, GamesThatAreNotRecordedAgainstPersonalities) {
  GameEndHooks().ShowPostGameAnalysis = [](GameRecord*, UserRecord*, int, int, std::string&, int,
                                           const std::string&) {};
  struct Case {
    const char* what;
    int room;
    Player white, black;
    bool withList;
  } cases[] = {
      {"two humans", 1, {"Ann", kHumanPlayer, 0}, {"Bob", kHumanPlayer, 0}, true},
      {"two engines", 1, {"Orlin", kEnginePlayer, 0}, {"Pellam", kEnginePlayer, 0}, true},
      {"kids room", 2, {"Ann", kHumanPlayer, 0}, {"Pellam", kEnginePlayer, 0}, true},
      {"set-up board room", 15, {"Ann", kHumanPlayer, 0}, {"Pellam", kEnginePlayer, 0}, true},
      {"no evaluation list", 1, {"Ann", kHumanPlayer, 0}, {"Pellam", kEnginePlayer, 0}, false},
      {"player without record", 1, {"Zed", kHumanPlayer, 0}, {"Pellam", kEnginePlayer, 0}, true},
  };
  for (const Case& c : cases) {
    PlayOptions().currentRoom = c.room;
    GameRecord* game = FinishedGame(c.white, c.black, kBlackCheckmated, kPlainGame);
    if (c.withList) game->pgaList = std::make_unique<std::vector<MoveEvaluation>>(1);
    EXPECT_FALSE(UpdatePlayerRecordAfterGame(game)) << c.what;
  }
  EXPECT_TRUE(Current().opponents.empty());
  EXPECT_EQ(Current().lastCasualWinCount, 0);
  EXPECT_TRUE(statistics_.empty());
}

// An adjourned game still makes the opponent's record, but with all totals at 0. The history gets
// 0, the same as for a draw, and the statistics receive the adjourned code itself.
TEST_F(GameEndTest, AdjournedCasualGameIsNeitherWinNorLoss) {
  GameRecord* game = FinishedGame({"Ann", kHumanPlayer, 1500}, {"Pellam", kEnginePlayer, 1700},
                                  kGameAdjourned, kPlainGame);
  EXPECT_EQ(RecordResultVsPersonality(game, kRecordWhitePlayer, 0), 1);
  EXPECT_EQ(Current().resultHistory[99], 0);
  ASSERT_EQ(Current().opponents.size(), 1u);
  EXPECT_EQ(
      Current().opponents[0].wins + Current().opponents[0].losses + Current().opponents[0].draws,
      0);
  EXPECT_EQ(statistics_, (std::vector<Statistic>{{"Ann", kGameAdjourned, 0}}));
}

// Three conditions must hold together: one of the rooms 1, 2, 9, 10 or 15, at least one human, and
// an evaluation list. An empty list is enough, two humans are accepted, and a null game gives
// false.
TEST_F(GameEndTest, EvaluatedGamesNeedAPlayRoomAHumanAndTheList) {
  struct Case {
    int room;
    int whiteKind, blackKind;
    bool withList;
    bool expected;
  } cases[] = {
      {1, kHumanPlayer, kEnginePlayer, true, true},
      {2, kEnginePlayer, kHumanPlayer, true, true},
      {9, kHumanPlayer, kHumanPlayer, true, true},
      {10, kHumanPlayer, kEnginePlayer, true, true},
      {15, kHumanPlayer, kEnginePlayer, true, true},
      {3, kHumanPlayer, kEnginePlayer, true, false},
      {0, kHumanPlayer, kEnginePlayer, true, false},
      {1, kEnginePlayer, kEnginePlayer, true, false},
      {1, kHumanPlayer, kEnginePlayer, false, false},
  };
  for (const Case& c : cases) {
    PlayOptions().currentRoom = c.room;
    GameRecord* game = FinishedGame({"A", c.whiteKind, 0}, {"B", c.blackKind, 0}, 0, kPlainGame);
    if (c.withList) game->pgaList = std::make_unique<std::vector<MoveEvaluation>>();
    EXPECT_EQ(IsEvaluatedGame(game), c.expected) << "room " << c.room;
  }
  EXPECT_FALSE(IsEvaluatedGame(nullptr));
}

}  // namespace
}  // namespace qv
