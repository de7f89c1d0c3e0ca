// Rated games in the ranked-play room of the running program: the rated-game
// dialog offers a provisional player only the opponents within reach and
// previews the rating changes, the game it starts ends with exactly the change
// it previewed, an adjourned game comes back as it was left, and a game whose
// adjournment cannot be written goes on.
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "app/app_state.h"
#include "app/users.h"
#include "chess/board.h"
#include "game/chess_clock.h"
#include "game/game_cursor.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/game_services.h"
#include "game/players/game_end_processing.h"
#include "game/players/rated_games.h"
#include "game/submit_move.h"
#include "mentor/postgame/postgame_history.h"
#include "mentor/postgame/postgame_services.h"
#include "platform/profile_ini.h"
#include "program_fixture.h"
#include "shell/main_frame.h"
#include "shell/room_system.h"
#include "tournaments/ui/rated_play.h"
#include "tournaments/ui/tournament_session.h"

namespace qv {
namespace {

constexpr int kCommandRatedGame = 40041;
constexpr int kCommandLoadAdjourned = 40016;

// Answers the modal dialog of that object name, once, with the given step.
class DialogAnswer {
 public:
  DialogAnswer(const char* name, std::function<void(QDialog&)> answer)
      : name_(name), answer_(std::move(answer)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr || dialog->objectName() != name_) return;
      answer_(*dialog);
    });
    timer_.start(20);
  }

 private:
  QString name_;
  std::function<void(QDialog&)> answer_;
  QTimer timer_;
};

// What the rated-game dialog showed when it was answered.
struct DialogSeen {
  std::vector<int> ratings;  // of the offered opponents
  std::string win, draw, loss;
  int opponentRating = -1;
};

// Starts a rated game against the opponent with the user as White.
bool StartRatedGameAgainst(const std::string& opponent, DialogSeen& seen) {
  DialogAnswer answer("RATED_GAME", [&](QDialog& dialog) {
    for (const RatedOpponent& o : RatedOpponents())
      seen.ratings.push_back(o.rating);
    auto* opponents = dialog.findChild<QComboBox*>("opponent");
    auto* colour = dialog.findChild<QComboBox*>("colour");
    for (int i = 0; i < opponents->count(); ++i)
      if (OpponentNameFromEntryText(opponents->itemText(i).toStdString()) == opponent) {
        opponents->setCurrentIndex(i);
        seen.opponentRating = RatedOpponentEntry(opponents->itemData(i).toInt()).rating;
      }
    colour->setCurrentIndex(1);
    static_cast<RatedGameDialog&>(dialog).ShowRatingChanges(false, 0);
    seen.win = dialog.findChild<QLabel*>("winChange")->text().toStdString();
    seen.draw = dialog.findChild<QLabel*>("drawChange")->text().toStdString();
    seen.loss = dialog.findChild<QLabel*>("lossChange")->text().toStdString();
    dialog.accept();
  });
  DispatchMenuCommand(TheMainFrame(), kCommandRatedGame, 0);
  GameRecord* game = GameOfRoom(kRoomTournament);
  return game != nullptr && IsRatedSingleGame(*game) && game->result == 0;
}

// The user's 1.e4 and the engine's answer.
bool PlayE4AndWaitForTheReply(GameRecord* game) {
  MoveList list;
  Board88 work = game->board;
  GenerateLegalMoves(work, list, kWhite);
  for (const MoveRecord& move : list)
    if (move.from == 100 && move.to == 68) SubmitMove(game, &move, false, true);
  return WaitFor([game] { return CurrentPly(game) >= 2; }, 60000);
}

using RatedRoom = RunningProgram;

TEST_F(RatedRoom, ProvisionalPlayerGetsThePreviewedChangeForAWin) {
  DialogSeen seen;
  bool started = false;
  std::string white, black;
  int blackKind = -1;
  TimeControl clock;
  int ratingAfter = 0;
  int ratedGames = 0;
  ASSERT_TRUE(Run([&] {
    closeDialogs = false;
    if (!LogInNewPlayer("Rhea", 1200)) return;
    SwitchRoom(kRoomTournament);
    started = StartRatedGameAgainst("Minnow", seen);
    GameRecord* game = GameOfRoom(kRoomTournament);
    if (!started || game == nullptr) return;
    white = game->white.name;
    black = game->black.name;
    blackKind = game->black.kind;
    clock = game->white.timeControl;
    FinishGame(game, kBlackResigned);
    WaitFor([] { return CurrentUserRecord()->ratedGames == 1; }, 10000);
    ratingAfter = CurrentUserRecord()->overallRating;
    ratedGames = CurrentUserRecord()->ratedGames;
  }));
  ASSERT_TRUE(started);
  // Nineteen games or fewer at 1200: nobody above 1600 is offered.
  ASSERT_FALSE(seen.ratings.empty());
  for (int rating : seen.ratings)
    EXPECT_LE(rating, 1600);
  EXPECT_EQ(white, "Rhea");
  EXPECT_EQ(black, "Minnow");
  EXPECT_EQ(blackKind, kEnginePlayer);
  EXPECT_EQ(clock, (TimeControl{4, 600000, 0, 0}));
  const auto change = [&](int code) {
    return RatingAfterGame(1200, seen.opponentRating, 0, kProvisionalGames, code) - 1200;
  };
  EXPECT_EQ(seen.win, RatingChangeText(change(kOutcomeWin), false));
  EXPECT_EQ(seen.draw, RatingChangeText(change(kOutcomeDraw), false));
  EXPECT_EQ(seen.loss, RatingChangeText(change(kOutcomeLoss), false));
  EXPECT_EQ(ratedGames, 1);
  EXPECT_EQ(ratingAfter, 1200 + change(kOutcomeWin));
}

// The user may resign a rated game of the ranked-play room: the room's game
// runs, so Resign is not refused with "It's not your turn.".
TEST_F(RatedRoom, TheUserResignsARatedGame) {
  DialogSeen seen;
  bool started = false;
  bool running = false;
  int ratedGames = 0;
  onMessageBox = [](MessageBoxDialog&) { return kIdYes; };
  ASSERT_TRUE(Run([&] {
    closeDialogs = false;
    if (!LogInNewPlayer("Rory", 1200)) return;
    SwitchRoom(kRoomTournament);
    started = StartRatedGameAgainst("Minnow", seen);
    GameRecord* game = GameOfRoom(kRoomTournament);
    if (!started || game == nullptr) return;
    running = Services().IsTournamentGameRunning && Services().IsTournamentGameRunning();
    ResignGame(game);
    WaitFor([] { return CurrentUserRecord()->ratedGames == 1; }, 10000);
    ratedGames = CurrentUserRecord()->ratedGames;
  }));
  ASSERT_TRUE(started);
  EXPECT_TRUE(running);
  EXPECT_EQ(ratedGames, 1);
}

TEST_F(RatedRoom, AdjournedGameComesBackAsItWasLeft) {
  DialogSeen seen;
  bool replied = false;
  std::string adjourned;
  int resultAfterAdjourn = -1;
  Board88 boardBefore{}, boardAfter{};
  int plyAfter = -1;
  std::vector<std::int32_t> timesBefore, timesAfter;
  int blackUsed = -1, whiteUsedAfter = -2, blackUsedAfter = -2;
  bool fileKept = true;
  std::vector<std::string> titles;
  int flagsAfter = 0, resultAfter = -1;
  std::string whiteAfter;
  onMessageBox = [](MessageBoxDialog& box) {
    return box.Text().toStdString().rfind("There is a rated game in progress", 0) == 0 ? kIdYes : 0;
  };
  ASSERT_TRUE(Run([&] {
    closeDialogs = false;
    if (!LogInNewPlayer("Ivo", 1400)) return;
    SwitchRoom(kRoomTournament);
    if (!StartRatedGameAgainst("Minnow", seen)) return;
    GameRecord* game = GameOfRoom(kRoomTournament);
    replied = PlayE4AndWaitForTheReply(game);
    if (!replied) return;
    boardBefore = game->board;
    // White's clock runs on; what the file keeps are the completed moves' times.
    timesBefore = game->MoveTimesFromStart(2);
    blackUsed = ClockUsedTime(*game, 0);
    // Leaving the room asks to adjourn first; the answer is Yes.
    SwitchRoom(kRoomGame);
    resultAfterAdjourn = game->result;
    titles = AdjournedGameTitles(AdjournedGamesFolder());
    if (titles.size() != 1) return;
    adjourned = AdjournedGamePath(AdjournedGamesFolder(), titles[0]);
    SwitchRoom(kRoomTournament);
    DialogAnswer choose("IDD_CHOOSE_FROM_LIST", [](QDialog& dialog) {
      dialog.findChild<QListWidget*>("choices")->setCurrentRow(0);
      dialog.accept();
    });
    DispatchMenuCommand(TheMainFrame(), kCommandLoadAdjourned, 0);
    GameRecord* resumed = GameOfRoom(kRoomTournament);
    if (resumed == nullptr || resumed == game) return;
    boardAfter = resumed->board;
    plyAfter = CurrentPly(resumed);
    ResetClocks(*resumed);
    timesAfter = resumed->MoveTimesFromStart(2);
    whiteUsedAfter = ClockUsedTime(*resumed, 1);
    blackUsedAfter = ClockUsedTime(*resumed, 0);
    flagsAfter = static_cast<int>(resumed->flags);
    resultAfter = resumed->result;
    whiteAfter = resumed->white.name;
    fileKept = std::filesystem::exists(adjourned);
  }));
  ASSERT_TRUE(replied);
  EXPECT_EQ(resultAfterAdjourn, kGameAdjourned);
  ASSERT_EQ(titles.size(), 1u);
  EXPECT_EQ(std::filesystem::path(adjourned).filename().string().rfind("Ivo vs. Minnow, ", 0), 0u);
  EXPECT_EQ(boardAfter, boardBefore);
  EXPECT_EQ(plyAfter, 2);
  ASSERT_EQ(timesBefore.size(), 2u);
  EXPECT_EQ(timesAfter, timesBefore);
  EXPECT_EQ(whiteUsedAfter, timesBefore[0]);
  EXPECT_EQ(blackUsedAfter, blackUsed);
  EXPECT_EQ(flagsAfter, static_cast<int>(kRatedSingleGameFlags));
  EXPECT_EQ(resultAfter, 0);
  EXPECT_EQ(whiteAfter, "Ivo");
  EXPECT_FALSE(fileKept);
}

TEST_F(RatedRoom, AnAdjournmentThatCannotBeWrittenLeavesTheGameRunning) {
  DialogSeen seen;
  bool replied = false;
  int refusedAnswer = -1;
  int roomAfterNo = -1;
  int answer = 0;
  int confirm = -1;
  int result = -1;
  int room = -1;
  onMessageBox = [&](MessageBoxDialog&) { return answer; };
  ASSERT_TRUE(Run([&] {
    closeDialogs = false;
    if (!LogInNewPlayer("Noor", 1300)) return;
    SwitchRoom(kRoomTournament);
    if (!StartRatedGameAgainst("Minnow", seen)) return;
    GameRecord* game = GameOfRoom(kRoomTournament);
    replied = PlayE4AndWaitForTheReply(game);
    if (!replied) return;
    // No: the player stays with the game.
    SwitchRoom(kRoomGame);
    roomAfterNo = CurrentRoomId();
    refusedAnswer = game->result;
    // Yes, but a file stands where the folder of adjourned games belongs.
    const std::string folder = AdjournedGamesFolder();
    std::filesystem::remove_all(folder);
    std::ofstream(folder) << "in the way";
    answer = kIdYes;
    confirm = ConfirmAdjournRatedGame();
    result = game->result;
    room = CurrentRoomId();
    answer = 0;
  }));
  ASSERT_TRUE(replied);
  EXPECT_EQ(roomAfterNo, kRoomTournament);
  EXPECT_EQ(refusedAnswer, 0);
  EXPECT_EQ(confirm, 1);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(room, kRoomTournament);
  EXPECT_NE(
      std::find_if(messages.begin(), messages.end(),
                   [](const std::string& m) { return m.rfind("Cannot create file", 0) == 0; }),
      messages.end());
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "Game Adjourned."), 0);
}

// The post-game analysis suggests the next opponent among those a rated game
// may be played against, and its "Play Suggested Opponent" opens the
// rated-game dialog with that opponent chosen (the name in any case).
TEST_F(RatedRoom, SuggestedOpponentComesFromTheRatedListAndIsPreselected) {
  std::vector<RatedName> candidates;
  std::string preselected;
  int started = -1;
  ASSERT_TRUE(Run([&] {
    closeDialogs = false;
    if (!LogInNewPlayer("Tove", 1200)) return;
    SwitchRoom(kRoomTournament);
    candidates = LoadOpponentList(kRoomTournament);
    DialogAnswer answer("RATED_GAME", [&](QDialog& dialog) {
      preselected = dialog.findChild<QComboBox*>("opponent")->currentText().toStdString();
      dialog.reject();
    });
    started = ThePostGameServices().playRatedGame("minnow");
  }));
  ASSERT_FALSE(candidates.empty());
  for (const RatedName& c : candidates)
    EXPECT_LE(c.rating, 1600) << c.name;
  EXPECT_EQ(OpponentNameFromEntryText(preselected), "Minnow");
  EXPECT_EQ(started, 0);
}

// A game script of test games in the user's folder plays them against the user
// in the ranked-play room, one after another: each result is written back and
// the end of the series is announced. A name that is no plain personality
// name is not played.
TEST_F(RatedRoom, TestGameScriptPlaysEachGameAgainstTheUser) {
  std::string white, black;
  unsigned number = 0;
  TimeControl clock;
  int flags = 0;
  int firstResult = -1;
  bool seriesOver = false;
  int pathGame = -1;
  ASSERT_TRUE(Run([&] {
    if (!LogInNewPlayer("Sefa", 1100)) return;
    const std::string script = TournamentRoomScriptPath();
    for (const auto& [section, key, value] :
         std::vector<std::tuple<std::string, std::string, std::string>>{
             {"Script", "Type", "0"},
             {"Script", "NumGames", "2"},
             {"Script", "TimeType", "5"},
             {"Script", "BaseTime", "3"},
             {"Script", "BonusTime", "2"},
             {"Game1", "BlackPlayer", "Minnow"},
             {"Game2", "WhitePlayer", "../Minnow"}})
      WriteProfileString(script, section, key, value);
    SwitchRoom(kRoomTournament);
    WaitFor([] { return GameOfRoom(kRoomTournament)->scriptGameNumber == 1; }, 10000);
    GameRecord* game = GameOfRoom(kRoomTournament);
    white = game->white.name;
    black = game->black.name;
    number = game->scriptGameNumber;
    clock = game->white.timeControl;
    flags = static_cast<int>(game->flags);
    FinishGame(game, kBlackResigned);
    WaitFor([&] { return GetProfileInt(script, "Game1", "Result", 0) != 0; }, 10000);
    firstResult = GetProfileInt(script, "Game1", "Result", 0);
    // The second game names a path: it is not played, and the series stops.
    WaitFor([] { return !TheTournamentSession().scriptSeries; }, 10000);
    seriesOver = !TheTournamentSession().scriptSeries;
    pathGame = static_cast<int>(GameOfRoom(kRoomTournament)->scriptGameNumber);
  }));
  EXPECT_EQ(white, "Sefa");
  EXPECT_EQ(black, "Minnow");
  EXPECT_EQ(number, 1u);
  EXPECT_EQ(clock, (TimeControl{5, 180000, 2000, 0}));
  EXPECT_EQ(flags, static_cast<int>(kRatedSingleGameFlags));
  EXPECT_EQ(firstResult, kBlackResigned);
  EXPECT_TRUE(seriesOver);
  EXPECT_EQ(pathGame, 1);
}

}  // namespace
}  // namespace qv
