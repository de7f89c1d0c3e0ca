#include "game/players/game_end_processing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <variant>

#include "app/app_state.h"
#include "app/text_table.h"
#include "app/users.h"
#include "app/window_table.h"
#include "game/game_events.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/game_services.h"
#include "game/personality.h"
#include "game/pgn_writer.h"
#include "game/players/player.h"
#include "game/players/result_recording.h"
#include "platform/gui_thread.h"
#include "platform/native_path.h"
#include "platform/profile_ini.h"
#include "platform/text_encoding.h"

namespace qv {
namespace {

// Texts of the report.
enum : int {
  kTextYouDrew = 107,
  kTextYouWon = 108,
  kTextYouLost = 109,
  kTextOverallUp = 110,
  kTextOverallDown = 111,
  kTextOverallSame = 112,
  kTextCategoryUp = 113,
  kTextCategoryDown = 114,
  kTextCategorySame = 115,
  kTextBullet = 116,
  kTextTournamentWon = 129,
  kTextTournamentLost = 130,
  kTextTournamentDrew = 131,
  kTextTournamentOverallUp = 132,
  kTextTournamentOverallDown = 133,
  kTextTournamentOverallSame = 134,
  kTextTournamentCategoryUp = 135,
  kTextTournamentCategoryDown = 136,
  kTextTournamentCategorySame = 137,
  kTextUnlockedSet = 155,
  kTextProvisional = 159,
  kTextPrintCertificate = 422,
  kTextRatedGameEvent = 572,
  kTextRatedGames = 573,
};

constexpr int kKidsRoom = 2;
constexpr const char* kCertificateOpponent = "Quorvane";

// Fills the "%s" and "%d" places of a text in order ("%%" is a percent sign).
// The texts come from the program's table, but the values do not, so they are
// inserted as they are and never read as formats.
using TextArg = std::variant<std::string_view, int>;
std::string FillText(std::string_view format, std::initializer_list<TextArg> args) {
  std::string out;
  auto next = args.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c != '%' || i + 1 >= format.size()) {
      out += c;
      continue;
    }
    const char kind = format[i + 1];
    if (kind == '%') {
      out += '%';
      ++i;
    } else if ((kind == 's' || kind == 'd') && next != args.end()) {
      if (const auto* text = std::get_if<std::string_view>(&*next)) {
        out += *text;
      } else {
        out += std::to_string(std::get<int>(*next));
      }
      ++next;
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

int Ask(const std::string& text, unsigned flags) {
  return Services().ShowMessageBox ? Services().ShowMessageBox(text, flags) : kIdOk;
}

// "month/day/yy hh:mm:ss" in UTC.
std::string BestRatingDateNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d:%02d", utc.tm_mon + 1, utc.tm_mday,
                utc.tm_year % 100, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

int CategoryGames(const RatingCategory& c) {
  return c.winsAsWhite + c.winsAsBlack + c.lossesAsWhite + c.lossesAsBlack + c.drawsAsWhite +
         c.drawsAsBlack;
}

// The slot of a category inside an opponent record (Blitz, Bullet, Standard).
int OpponentSlotOfCategory(int category) {
  switch (category) {
    case kCategoryBullet:
      return 1;
    case kCategoryBlitz:
      return 0;
    case kCategoryStandard:
      return 2;
    default:
      return -1;
  }
}

// The form a name takes in a record's 32-character field, so that a longer
// name still finds the record it made.
std::string StoredName(std::string_view name) {
  return FitFileText(name, 31);
}

std::string OverallLine(bool tournament, int change, int rating) {
  if (change == 0)
    return FillText(LoadText(tournament ? kTextTournamentOverallSame : kTextOverallSame), {rating});
  const int id = change > 0 ? (tournament ? kTextTournamentOverallUp : kTextOverallUp)
                            : (tournament ? kTextTournamentOverallDown : kTextOverallDown);
  return FillText(LoadText(id), {std::abs(change), rating});
}

std::string CategoryLine(bool tournament, int category, int change, int rating) {
  const std::string name = LoadText(kTextBullet + std::clamp(category, 0, 2));
  if (change == 0)
    return FillText(LoadText(tournament ? kTextTournamentCategorySame : kTextCategorySame),
                    {name, rating});
  const int id = change > 0 ? (tournament ? kTextTournamentCategoryUp : kTextCategoryUp)
                            : (tournament ? kTextTournamentCategoryDown : kTextCategoryDown);
  return FillText(LoadText(id), {name, std::abs(change), rating});
}

std::string ResultLine(bool tournament, int outcome, const std::string& player,
                       const std::string& opponent) {
  if (tournament) {
    const int id = outcome == kOutcomeWin    ? kTextTournamentWon
                   : outcome == kOutcomeLoss ? kTextTournamentLost
                                             : kTextTournamentDrew;
    return FillText(LoadText(id), {player, opponent});
  }
  const int id = outcome == kOutcomeWin    ? kTextYouWon
                 : outcome == kOutcomeLoss ? kTextYouLost
                                           : kTextYouDrew;
  return FillText(LoadText(id), {opponent});
}

// The opponent's rated games for the Elo factor: a computer opponent or one
// without a user record counts as fully experienced.
int OpponentGameCount(const EngineSlot& opponent) {
  if (opponent.kind == kEnginePlayer) return kProvisionalGames;
  UserRecord record;
  LoadUserRecord(opponent.name, record);
  if (!EqualsNoCase(FixedText(record.name), opponent.name)) return kProvisionalGames;
  ReleaseUserRecordCopy(&record);
  return record.ratedGames;
}

}  // namespace

RatedGameChoices& LastRatedGameChoices() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static RatedGameChoices choices;
  return choices;
}

GameEndServices& GameEndHooks() {
  static GameEndServices services;
  return services;
}

int TimeControlCategory(int type, int baseMs, int third) {
  const std::int64_t base = baseMs;
  // A period of 0 moves means the whole game; it counts as one move.
  const std::int64_t moves = third < 1 ? 1 : third;
  std::int64_t seconds = 0;
  switch (type) {
    case kTimeMovesInMinutes:
    case kTimeMovesInMinutesB:
      seconds = (base / 1000) * 40 / moves;
      break;
    case kTimeMinutesPerGame:
    case kTimeMinutesPerGameB:
      seconds = base / 1000;
      break;
    case kTimeFischer:
      seconds = base / 1000 + std::int64_t{third} * 40 / 1000;
      break;
    case kTimeHourglass:
      seconds = base * 40 / 1000;
      break;
    default:
      seconds = 0;
      break;
  }
  if (seconds <= 180) return kCategoryBullet;
  if (seconds <= 900) return kCategoryBlitz;
  return kCategoryStandard;
}

int RatingAfterGame(unsigned rating, unsigned opponentRating, unsigned games,
                    unsigned opponentGames, int scoreCode) {
  const int unchanged = static_cast<int>(
      std::min<unsigned>(rating, static_cast<unsigned>(std::numeric_limits<int>::max())));
  if (GameEndHooks().IsServiceMode && GameEndHooks().IsServiceMode()) {
    const GameRecord* current = CurrentGame();
    if (current == nullptr || (current->flags & kCorrespondenceGame) == 0) return unchanged;
  }
  // A code that is no result changes nothing.
  if (scoreCode != kOutcomeWin && scoreCode != kOutcomeLoss && scoreCode != kOutcomeDraw)
    return unchanged;
  const double score = scoreCode == kOutcomeWin ? 1.0 : scoreCode == kOutcomeLoss ? 0.0 : 0.5;
  const double n = std::clamp(games, 3u, 20u);
  const double k = std::clamp(opponentGames, 3u, 20u);
  const double r = rating;
  const double ro = opponentRating;
  double result;
  if (n < 20) {
    result = (r * n + ro + 400.0 * (2.0 * score - 1.0)) / (n + 1.0);
  } else {
    const double factor = 32.0 * k / 20.0;
    const double expected = 1.0 / (1.0 + std::pow(10.0, (ro - r) / 400.0));
    result = r + factor * (score - expected);
  }
  result = std::clamp(result, 1.0, static_cast<double>(std::numeric_limits<int>::max()));
  return static_cast<int>(result);
}

int RecordOpponentResult(UserRecord* user, const char* opponentName, int outcome, int category,
                         int rated) {
  if (user == nullptr) return 0;
  const std::string name = StoredName(opponentName != nullptr ? opponentName : "");
  auto found = std::find_if(user->opponents.begin(), user->opponents.end(),
                            [&](const OpponentRecord& o) { return FixedText(o.name) == name; });
  if (found == user->opponents.end()) {
    user->opponents.emplace_back();
    found = user->opponents.end() - 1;
  }
  OpponentRecord& record = *found;
  SetFixedText(record.name, name);
  const int slot = OpponentSlotOfCategory(category);
  std::int32_t* total = nullptr;
  std::array<std::int32_t, 3>* counters = nullptr;
  switch (outcome) {
    case kOutcomeWin:
      total = &record.wins;
      counters = rated ? &record.ratedWins : &record.casualWins;
      break;
    case kOutcomeLoss:
      total = &record.losses;
      counters = rated ? &record.ratedLosses : &record.casualLosses;
      break;
    case kOutcomeDraw:
      total = &record.draws;
      counters = rated ? &record.ratedDraws : &record.casualDraws;
      break;
    default:
      break;
  }
  if (total != nullptr) {
    ++*total;
    if (slot >= 0) ++(*counters)[static_cast<std::size_t>(slot)];
  }
  return SaveUserRecord(*user);
}

std::string RatedGamesPgnPath() {
  const std::string folder = UserFolder();
  if (folder.empty()) return {};
  // The user name is already the folder's name; the file name must stay one
  // component of the path as well.
  const std::string file = CurrentUserName() + "'s " + LoadText(kTextRatedGames) + ".PGN";
  if (!IsPlainPathComponent(file)) return {};
  return ResolveDataPath(folder, file);
}

int SaveRatedGamePgn(GameRecord* game) {
  if (game == nullptr) return kPgnNoGame;
  game->header.SetEventTag(LoadText(kTextRatedGameEvent));
  const std::string path = RatedGamesPgnPath();
  if (path.empty()) return kPgnFileNotOpened;
  return SavePgnFile(path, game, 1, -1);
}

void AnnounceUnlockedSet(UserRecord* user) {
  if (user == nullptr || !GameEndHooks().UnlockedSetAtTotal) return;
  const std::string set = GameEndHooks().UnlockedSetAtTotal(UserProgressTotal(user));
  if (set.empty()) return;
  const std::string text = LoadText(kTextUnlockedSet);
  if (text.find("%s") != std::string::npos) {
    Ask(FillText(text, {set}), kMbOk);
  } else {
    Ask(text + "\"" + set + "\" chess set!", kMbOk);
  }
}

int CompetitorRating(const char* name, int isPersonality) {
  const std::string text = name != nullptr ? name : "";
  if (isPersonality) {
    Personality personality;
    if (!ReadPersonality(PersonalitiesFolder(), text, personality, CpuBenchmarkScore())) return 0;
    return personality.baseRating;
  }
  // A name without a user file loads the current user's record instead; that
  // rating is not the entrant's.
  UserRecord record;
  LoadUserRecord(text, record);
  if (FixedText(record.name) != text) return 0;
  ReleaseUserRecordCopy(&record);
  return record.overallRating;
}

void ReleaseUserRecordCopy(UserRecord* record) {
  if (record == nullptr || FixedText(record->name) == CurrentUserName()) return;
  record->opponents.clear();
  record->opponents.shrink_to_fit();
  record->secondList.clear();
  record->secondList.shrink_to_fit();
}

namespace {

// The record a rated game is processed for: the current user's for a single
// game; for a tournament game the processed player's, read into `loaded`,
// which must exist. Null when there is none.
UserRecord* RatedGameRecordOf(const EngineSlot& player, bool isTournament, UserRecord& loaded) {
  if (!isTournament || player.name == CurrentUserName()) return CurrentUserRecord();
  LoadUserRecord(player.name, loaded);
  return FixedText(loaded.name) == player.name ? &loaded : nullptr;
}

// A test script keeps each game's result in its own file.
void WriteScriptGameResult(const GameRecord& game, int result) {
  const GameEndServices& hooks = GameEndHooks();
  if (!hooks.ScriptFilePath) return;
  const std::string script = hooks.ScriptFilePath();
  if (!script.empty())
    WriteProfileString(script, "Game" + std::to_string(game.scriptGameNumber), "Result",
                       std::to_string(result));
}

// The change of the overall rating: in a tournament an Elo step; in a single
// rated game the change the rated-game dialog showed for the outcome.
int OverallRatingChange(bool isTournament, int outcome, const EngineSlot& player,
                        const EngineSlot& opponent, const UserRecord& user) {
  if (isTournament)
    return RatingAfterGame(static_cast<unsigned>(player.rating),
                           static_cast<unsigned>(opponent.rating),
                           static_cast<unsigned>(user.ratedGames),
                           static_cast<unsigned>(OpponentGameCount(opponent)), outcome) -
           player.rating;
  const RatedGameChoices& choices = LastRatedGameChoices();
  return outcome == kOutcomeWin    ? choices.winChange
         : outcome == kOutcomeLoss ? choices.lossChange
                                   : choices.drawChange;
}

// A single rated game won against the certificate's opponent in the rooms
// that award it offers to print the certificate.
void OfferCertificate(int outcome, const EngineSlot& opponent, int room, const UserRecord& user) {
  const GameEndServices& hooks = GameEndHooks();
  if (outcome == kOutcomeWin && opponent.name == kCertificateOpponent &&
      (room == 9 || room == 10) && hooks.DefaultPrinterExists && hooks.DefaultPrinterExists()) {
    if (Ask(LoadText(kTextPrintCertificate), kMbYesNo | kMbIconQuestion) == kIdYes &&
        hooks.PrintCertificate)
      hooks.PrintCertificate(FixedText(user.name));
  }
}

// A person's game goes into the result history and may be the best win or
// the worst loss so far.
void RecordPersonsRatedGame(UserRecord& user, int outcome, const EngineSlot& opponent) {
  AppendResultHistory(user, outcome == kOutcomeWin ? 1 : outcome == kOutcomeLoss ? -1 : 0);
  if (outcome == kOutcomeWin && opponent.rating > user.bestWinRating) {
    user.bestWinRating = opponent.rating;
    SetFixedText(user.bestWinName, opponent.name);
  }
  if (outcome == kOutcomeLoss &&
      (user.worstLossRating == -1 || opponent.rating < user.worstLossRating)) {
    user.worstLossRating = opponent.rating;
    SetFixedText(user.worstLossName, opponent.name);
  }
}

// The category's rating moves on its own (its best is dated), and the
// processed player's own colour decides which counter the game goes to. The
// change of the category rating.
int RateCategoryGame(RatingCategory& ratings, int opponentRating, int outcome, bool playerWhite) {
  const int oldRating = ratings.rating;
  const int newRating =
      RatingAfterGame(static_cast<unsigned>(ratings.rating), static_cast<unsigned>(opponentRating),
                      static_cast<unsigned>(CategoryGames(ratings)), kProvisionalGames, outcome);
  if (newRating > ratings.bestRating) {
    ratings.bestRating = newRating;
    SetFixedText(ratings.bestRatingDate, BestRatingDateNow());
  }
  ratings.rating = newRating;
  if (outcome == kOutcomeWin) {
    ++(playerWhite ? ratings.winsAsWhite : ratings.winsAsBlack);
  } else if (outcome == kOutcomeLoss) {
    ++(playerWhite ? ratings.lossesAsWhite : ratings.lossesAsBlack);
  } else {
    ++(playerWhite ? ratings.drawsAsWhite : ratings.drawsAsBlack);
  }
  return newRating - oldRating;
}

// A person's last rated win goes into the record before it is saved; wins in
// a row against one opponent are counted.
void RecordLastRatedWin(UserRecord& user, const EngineSlot& opponent) {
  user.lastRatedWinRating = opponent.rating;
  if (FixedText(user.lastRatedWinName) != StoredName(opponent.name)) {
    SetFixedText(user.lastRatedWinName, opponent.name);
    user.lastRatedWinCount = 1;
  } else {
    ++user.lastRatedWinCount;
  }
}

}  // namespace

void EndOfGame(GameRecord* game, int tournament, int playerSide) {
  if (game == nullptr) return;
  GameEndServices& hooks = GameEndHooks();
  const bool isTournament = tournament != 0;
  const int room = PlayOptions().currentRoom;
  if (hooks.SetBoardInputBlocked) hooks.SetBoardInputBlocked(true);

  // Whose record: the person's at this board in a single game, the processed
  // player's in a tournament.
  const bool playerWhite =
      isTournament ? playerSide == 1 : PlayerOfSide(*game, kWhite).MovesByBoard();
  EngineSlot& player = playerWhite ? game->white : game->black;
  EngineSlot& opponent = playerWhite ? game->black : game->white;
  UserRecord loaded;
  UserRecord* user = RatedGameRecordOf(player, isTournament, loaded);
  if (user == nullptr) return;

  const int result = GameResultOf(game);
  // A sandbox game lost on time by the side the sandbox did not play is no
  // result of the user's.
  if (game->sandbox != 0 && ((result == kBlackLostOnTime && game->sandboxSide == kWhite) ||
                             (result == kWhiteLostOnTime && game->sandboxSide == kBlack)))
    return;

  const bool scriptMode = hooks.RoomInScriptMode && hooks.RoomInScriptMode();
  if (scriptMode) WriteScriptGameResult(*game, result);

  const int outcome = OutcomeForPlayer(result, playerWhite);
  // Only a win, a loss or a draw is rated.
  if (outcome != kOutcomeWin && outcome != kOutcomeLoss && outcome != kOutcomeDraw) return;

  // The result line and the change of the overall rating.
  const std::string resultLine = ResultLine(isTournament, outcome, player.name, opponent.name);
  const int overallChange = OverallRatingChange(isTournament, outcome, player, opponent, *user);
  if (!isTournament) OfferCertificate(outcome, opponent, room, *user);

  // The overall rating keeps the change the player was told of; the category
  // ratings move on their own.
  user->overallRating += overallChange;
  const std::string overallLine = OverallLine(isTournament, overallChange, user->overallRating);

  ++user->ratedGames;
  std::string provisionalLine;
  if (user->ratedGames < kProvisionalGames)
    provisionalLine = FillText(LoadText(kTextProvisional), {user->ratedGames, kProvisionalGames});

  const TimeControl& control = game->white.timeControl;
  const int category = TimeControlCategory(control.type, control.base, control.movesOrIncrement);
  RatingCategory& ratings = user->categories[static_cast<std::size_t>(category)];

  const bool humanPlayed =
      PlayerOfSide(*game, kWhite).MovesByBoard() || PlayerOfSide(*game, kBlack).MovesByBoard();
  if (humanPlayed) RecordPersonsRatedGame(*user, outcome, opponent);
  const int categoryChange = RateCategoryGame(ratings, opponent.rating, outcome, playerWhite);

  if (hooks.AppendGameStatistics) hooks.AppendGameStatistics(game, user, outcome, overallChange);
  SaveRatedGamePgn(game);

  const std::string categoryLine =
      CategoryLine(isTournament, category, categoryChange, ratings.rating);
  const std::string report =
      provisionalLine.empty()
          ? resultLine + "\r\n" + overallLine + "\r\n" + categoryLine
          : resultLine + "\r\n" + overallLine + "\r\n" + provisionalLine + "\r\n" + categoryLine;

  if (room == kKidsRoom) {
    game->flags = kPlainGame;
    PublishGameEvent(game, kEventGameReplaced);
  }

  if (humanPlayed && outcome == kOutcomeWin) RecordLastRatedWin(*user, opponent);
  RecordOpponentResult(user, opponent.name.c_str(), outcome, category, 1);

  if (!isTournament && game->pgaList != nullptr && hooks.ShowPostGameAnalysis) {
    std::string suggested;
    hooks.ShowPostGameAnalysis(game, user, outcome, overallChange, suggested, 1, categoryLine);
  } else {
    Ask(report, kMbOk);
  }

  if (room == kKidsRoom) {
    if (hooks.SetKidsRoomMenus) hooks.SetKidsRoomMenus(1);
    if (hooks.SetBoardInputBlocked) hooks.SetBoardInputBlocked(false);
  }
  if (hooks.EnableMoveNavigation) hooks.EnableMoveNavigation(true);
  if (scriptMode && hooks.ScriptStep) hooks.ScriptStep();
  if (outcome == kOutcomeWin) AnnounceUnlockedSet(user);
}

void VisitSlots(const GameEndServices& table, const SlotVisit& visit) {
  QV_VISIT_SLOT(visit, table, IsServiceMode);
  QV_VISIT_SLOT(visit, table, SetBoardInputBlocked);
  QV_VISIT_SLOT(visit, table, RoomInScriptMode);
  QV_VISIT_SLOT(visit, table, ScriptFilePath);
  QV_VISIT_SLOT(visit, table, ScriptStep);
  QV_VISIT_SLOT(visit, table, DefaultPrinterExists);
  QV_VISIT_SLOT(visit, table, PrintCertificate);
  QV_VISIT_SLOT(visit, table, AppendGameStatistics);
  QV_VISIT_SLOT(visit, table, ShowPostGameAnalysis);
  QV_VISIT_SLOT(visit, table, UnlockedSetAtTotal);
  QV_VISIT_SLOT(visit, table, SetKidsRoomMenus);
  QV_VISIT_SLOT(visit, table, EnableMoveNavigation);
}

}  // namespace qv
