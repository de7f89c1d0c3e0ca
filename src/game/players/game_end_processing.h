// What happens to a finished game besides its result box: the rated-game
// processing (ratings, per-category and per-opponent counters, the archive of
// rated games and the report to the user) and the counters a casual game
// against a personality leaves in the user's record.
#pragma once

#include <functional>
#include <string>

#include "platform/hook_slots.h"

namespace qv {

struct GameRecord;
struct UserRecord;

// Outcome of a finished game for one player.
constexpr int kOutcomeLoss = 0;
constexpr int kOutcomeWin = 1;
constexpr int kOutcomeDraw = 2;

// Time-control categories: the index of a user record's rating category.
constexpr int kCategoryBullet = 0;
constexpr int kCategoryBlitz = 1;
constexpr int kCategoryStandard = 2;

// Below this many rated games a rating is provisional.
constexpr int kProvisionalGames = 20;

// The settings of the last rated-game dialog, kept for the session. The three
// changes are the overall-rating changes the dialog showed for a win, a draw
// and a loss; the end of the rated game applies the one that happened.
struct RatedGameChoices {
  int timeControlType = 0;  // 0 minutes per game, 1 moves in minutes, 2 Fischer, 3 hourglass
  int minutesPerGame = 10;
  int moves = 40;
  int perMinutes = 40;
  int suddenDeathMinutes = 40;
  int fischerMinutes = 5;
  int fischerBonusSeconds = 3;
  int hourglassSeconds = 30;
  int colourChoice = 0;  // 0 Black, 1 White, 2 random
  std::string opponentName;
  int opponentRating = 0;
  int random = 0;
  int hidden = 0;
  int winChange = 0;
  int drawChange = 0;
  int lossChange = 0;
};
RatedGameChoices& LastRatedGameChoices();

// What the end-of-game processing asks of the layers above it. Every entry may
// be empty; an empty one does nothing or gives the answer noted beside it.
struct GameEndServices {
  // Online service connected (not a LAN session); empty: false.
  std::function<bool()> IsServiceMode;
  // Installs (true) or clears (false) the tournament rooms' input-blocking
  // handler on the current room's board view.
  std::function<void(bool blocked)> SetBoardInputBlocked;
  // The current room runs a test script, the script file, and the step to its
  // next game (WM_QV_TOURNAMENTSTEP to the room window).
  std::function<bool()> RoomInScriptMode;  // empty: false
  std::function<std::string()> ScriptFilePath;
  std::function<void()> ScriptStep;
  // Printing of the achievement certificate.
  std::function<bool()> DefaultPrinterExists;  // empty: false
  std::function<void(const std::string& name)> PrintCertificate;
  // The game-statistics file and the post-game analysis.
  std::function<void(GameRecord* game, UserRecord* user, int outcome, int overallChange)>
      AppendGameStatistics;
  std::function<void(GameRecord* game, UserRecord* user, int outcome, int overallChange,
                     std::string& suggestedOpponent, int rated, const std::string& categoryLine)>
      ShowPostGameAnalysis;
  // The reward set unlocked at exactly this win total; empty text: none.
  std::function<std::string(int total)> UnlockedSetAtTotal;
  // Kids room menus (1 lesson mode) and the Game Status window's navigation.
  std::function<void(int lessonMode)> SetKidsRoomMenus;
  std::function<void(bool enable)> EnableMoveNavigation;
};
GameEndServices& GameEndHooks();
void VisitSlots(const GameEndServices& table, const SlotVisit& visit);

// --- casual games against personalities ---

// True when it handled the game: a record was made and the post-game analysis
// takes over the result display.
bool UpdatePlayerRecordAfterGame(GameRecord* game);
// Whether the game collects move evaluations for the post-game analysis: the
// current room is a play room, a human plays, and the game keeps the list.
bool IsEvaluatedGame(GameRecord* game);

// --- rated games ---

// tournament 0: a single rated game of the current user (playerSide unused);
// 1: a rated tournament game, playerSide 1 when the processed player has White,
// 0 for Black.
void EndOfGame(GameRecord* game, int tournament, int playerSide);

// The new rating after one game: score code 1 win, 0 loss, 2 draw; games and
// opponentGames are the rated games played before this one. Below 20 games the
// rating is a running average of performances, from 20 on an Elo step whose
// factor grows with the opponent's experience.
int RatingAfterGame(unsigned rating, unsigned opponentRating, unsigned games,
                    unsigned opponentGames, int scoreCode);

// 0 Bullet, 1 Blitz, 2 Standard, from a slot's time-control type, base time in
// ms and third value (moves per period for types 0 and 1, increment in ms for
// type 5), by the time for 40 moves.
int TimeControlCategory(int type, int baseMs, int third);

// Counts one result against the opponent (rated 1: the rated counters, 0: the
// casual ones) and saves the record; the result of SaveUserRecord (0 for a null
// record).
int RecordOpponentResult(UserRecord* user, const char* opponentName, int outcome, int category,
                         int rated);

// Sets the game's Event tag and appends the game to the current user's archive
// of rated games; the PGN writer's result code.
int SaveRatedGamePgn(GameRecord* game);
// "<user folder>/<user>'s Rated Games.PGN"; "" without a usable current user.
std::string RatedGamesPgnPath();

// Tells the user of a reward set unlocked by the record's win total.
void AnnounceUnlockedSet(UserRecord* user);

// The rating of a tournament entrant: a personality's (0 when it cannot be
// read) or a user's overall rating (0 without a user file).
int CompetitorRating(const char* name, int isPersonality);

// Empties the lists of a record loaded from file; the current user's record is
// left alone.
void ReleaseUserRecordCopy(UserRecord* record);

}  // namespace qv
