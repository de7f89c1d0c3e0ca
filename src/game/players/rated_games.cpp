/*
 * Prepares single rated games: it builds a sorted opponent list from the personalities folder,
 * picks an opponent from it, works out the rating changes, and seats both players in a game
 * record. The list is one shared vector that loading refills and freeing empties; the pickers take
 * a list as an argument and leave the shared one alone. Adjourned games go the other way, from a
 * record to a file title, a free path and the written file, and the folder's titles lead back to
 * paths. The field checks at the end stand apart and keep no state.
 */
#include "game/players/rated_games.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/app_state.h"
#include "app/common_utils.h"
#include "app/text_table.h"
#include "app/users.h"
#include "game/game_file_name.h"
#include "game/game_record.h"
#include "game/personality.h"
#include "game/personality_list.h"
#include "game/saved_game.h"
#include "platform/gui_thread.h"
#include "platform/native_path.h"

namespace qv {

namespace fs = std::filesystem;

namespace {

constexpr int kTextUnknownPlayer = 224;
constexpr int kTextAdjournedTitle = 174;
constexpr const char* kGameExtension = ".QVG";
// The random opponent's window around the target, and the target's range.
constexpr int kRandomWindow = 200;
constexpr int kRandomTargetLow = 500;
constexpr int kRandomTargetHigh = 2500;
// Random draws before the nearest entry is taken instead.
constexpr int kRandomDraws = 256;
// The slot time-control types of the dialog's four choices.
constexpr int kSlotMinutesPerGame = 4;
constexpr int kSlotMovesInMinutes = 1;
constexpr int kSlotFischer = 5;
constexpr int kSlotHourglass = 6;

std::vector<RatedOpponent>& List() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static std::vector<RatedOpponent> list;
  return list;
}

// Plain range tests keep the account checks to ASCII, whatever the locale.
bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsFamousOrFictional(const RatedOpponent& o) {
  return o.kind == static_cast<std::int32_t>(kKindFamousPlayer) ||
         o.kind == static_cast<std::int32_t>(kKindFictional);
}

bool HasGameExtension(const std::string& name) {
  const std::size_t n = std::char_traits<char>::length(kGameExtension);
  // A name that is nothing but the extension is refused, so cutting the extension off later leaves
  // at least one character.
  if (name.size() <= n) return false;
  return EqualsNoCase(std::string_view(name).substr(name.size() - n), kGameExtension);
}

// The place of the entry nearest to the rating among those the filter lets
// through; the first in list order on a tie, -1 when none does.
int NearestEntry(const std::vector<RatedOpponent>& list, int rating,
                 const std::function<bool(const RatedOpponent&)>& admit) {
  int best = -1;
  long long bestDistance = 0;
  for (int i = 0; i < static_cast<int>(list.size()); ++i) {
    const RatedOpponent& o = list[static_cast<std::size_t>(i)];
    if (!admit(o)) continue;
    // The subtraction runs in 64 bits, as two 32-bit ratings of opposite sign can lie further
    // apart than an int holds.
    const long long distance = std::llabs(static_cast<long long>(o.rating) - rating);
    // The strict comparison keeps the earlier entry on a tie; best < 0 lets the first admitted
    // entry in, whatever its distance.
    if (best < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace

// The room tests come before the rating tests, so even a user with enough rated games is held to
// them. For a user rated 1200 with fewer games, 1600 is still admitted and 1601 is not. The sum is
// taken in 64 bits so that a very high rating cannot overflow it.
bool AdmitRatedOpponent(const RatedOpponent& opponent, int ratedGames, int overallRating,
                        bool kidsRoom) {
  const bool pellam = opponent.name.find("Pellam") != std::string::npos;
  if (pellam && !kidsRoom) return false;
  if (kidsRoom && opponent.ageGroups < kAge6To8) return false;
  if (ratedGames >= kProvisionalGames) return true;
  return static_cast<long long>(opponent.rating) <=
         static_cast<long long>(overallRating) + kRatedOpponentMargin;
}

void SortRatedOpponents(std::vector<RatedOpponent>& list) {
  std::stable_sort(list.begin(), list.end(), [](const RatedOpponent& a, const RatedOpponent& b) {
    if (a.rating != b.rating) return a.rating > b.rating;
    return a.name < b.name;
  });
}

// The old list goes first, so each early return of 0 (no folder, no current user, an unreadable
// folder) leaves an empty list instead of the previous user's opponents.
int LoadRatedOpponentList() {
  FreeRatedOpponentList();
  const std::string folder = PersonalitiesFolder();
  const UserRecord* user = CurrentUserRecord();
  if (folder.empty() || user == nullptr) return 0;
  const bool kidsRoom = PersonalityListRoom() == kRoomKids;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return 0;
  std::vector<RatedOpponent>& list = List();
  int seen = 0;
  for (const fs::directory_entry& file : it) {
    // The limit counts personality files met, including those that cannot be read or are not
    // admitted, so it bounds the reading work as well as the list's length.
    if (seen >= kMaxRatedOpponents) break;
    std::error_code kindError;
    if (file.is_directory(kindError)) continue;
    const fs::path& path = file.path();
    if (!EqualsNoCase(path.extension().string(), kPersonalityExtension)) continue;
    ++seen;
    Personality p;
    const std::string name = path.stem().string();
    // The reader keeps a "Varek - " personality's stored rating.
    if (!ReadPersonality(folder, name, p, CpuBenchmarkScore())) continue;
    RatedOpponent entry{name, static_cast<std::int32_t>(p.kind), p.baseRating, p.ageGroups};
    if (AdmitRatedOpponent(entry, user->ratedGames, user->overallRating, kidsRoom))
      list.push_back(std::move(entry));
  }
  SortRatedOpponents(list);
  return static_cast<int>(list.size());
}

void FreeRatedOpponentList() {
  List().clear();
  // Clearing alone keeps the vector's capacity; this asks for the memory back too. References
  // obtained from RatedOpponentEntry end with the clearing.
  List().shrink_to_fit();
}

int RatedOpponentCount() {
  return static_cast<int>(List().size());
}

const RatedOpponent& RatedOpponentEntry(int index) {
  return List()[static_cast<std::size_t>(index)];
}

const std::vector<RatedOpponent>& RatedOpponents() {
  return List();
}

// Tries random draws first and falls back on a search of the list, so a non-empty list always
// gives an index. An overall rating of 2700 is taken as 2500, and a draw then fits from 2301 to
// 2699.
int PickRandomRatedOpponent(const std::vector<RatedOpponent>& list, int overallRating,
                            const std::function<int(int)>& randomBelow) {
  if (list.empty()) return -1;
  const int target = std::clamp(overallRating, kRandomTargetLow, kRandomTargetHigh);
  const auto fits = [target](const RatedOpponent& o) {
    return IsFamousOrFictional(o) && o.rating > target - kRandomWindow &&
           o.rating < target + kRandomWindow;
  };
  const int size = static_cast<int>(list.size());
  // Without a randomBelow function the loop is skipped and the nearest entry is taken at once. The
  // bound on the draws ends the loop when no entry lies in the window.
  for (int draw = 0; draw < kRandomDraws && randomBelow; ++draw) {
    const int i = randomBelow(size);
    if (i >= 0 && i < size && fits(list[static_cast<std::size_t>(i)])) return i;
  }
  const int nearest = NearestEntry(list, target, IsFamousOrFictional);
  if (nearest >= 0) return nearest;
  // Reached only when the list holds no famous or fictional entry; the filter then lets every kind
  // through.
  return NearestEntry(list, target, [](const RatedOpponent&) { return true; });
}

int OpponentRecordGames(const UserRecord& user) {
  long long games = 0;
  for (const OpponentRecord& o : user.opponents)
    games += static_cast<long long>(o.wins) + o.losses + o.draws;
  // The sum is built in 64 bits and then held between 0 and 1073741824, so that it fits the int
  // that is returned.
  return static_cast<int>(std::clamp<long long>(games, 0, 1 << 30));
}

RatingChanges RatedGameChanges(int overallRating, int opponentRating, int games) {
  const auto change = [&](int code) {
    // Negative inputs become 0 before the cast; as unsigned numbers they would turn into huge
    // ratings or game counts.
    return RatingAfterGame(static_cast<unsigned>(std::max(overallRating, 0)),
                           static_cast<unsigned>(std::max(opponentRating, 0)),
                           static_cast<unsigned>(std::max(games, 0)), kProvisionalGames, code) -
           overallRating;
  };
  return RatingChanges{change(kOutcomeWin), change(kOutcomeDraw), change(kOutcomeLoss)};
}

std::string RatingChangeText(int change, bool hide) {
  if (hide) return "???";
  // Widened before the sign is dropped, because the lowest int has no positive counterpart in an
  // int.
  const long long value = change;
  return (value >= 0 ? "+" : "-") + std::to_string(value >= 0 ? value : -value);
}

void StoreRatingChanges(RatedGameChoices& choices, int opponentRating, const RatingChanges& c) {
  choices.opponentRating = opponentRating;
  choices.winChange = c.win;
  choices.drawChange = c.draw;
  choices.lossChange = c.loss;
}

std::string OpponentNameFromEntryText(std::string_view text) {
  // Searching from the end keeps brackets that belong to the name: "Name (B) (1500)" gives "Name
  // (B)".
  const std::size_t open = text.rfind(" (");
  return std::string(open == std::string_view::npos ? text : text.substr(0, open));
}

std::string RatedOpponentEntryText(const RatedOpponent& opponent) {
  if (opponent.kind == static_cast<std::int32_t>(kKindFamousPlayer)) return opponent.name;
  return opponent.name + " (" + std::to_string(opponent.rating) + ")";
}

// Turns the dialog's minutes and seconds into the milliseconds of a slot's time control. Choice 2
// with 5 minutes and a 3 second bonus gives a base of 300000 and an increment of 3000. Any choice
// other than 1, 2 or 3 becomes minutes per game.
TimeControl RatedGameTimeControl(const RatedGameChoices& c) {
  switch (c.timeControlType) {
    case 1:
      return TimeControl{kSlotMovesInMinutes, c.perMinutes * 60000, c.moves,
                         c.suddenDeathMinutes * 60000};
    case 2:
      return TimeControl{kSlotFischer, c.fischerMinutes * 60000, c.fischerBonusSeconds * 1000, 0};
    case 3:
      return TimeControl{kSlotHourglass, c.hourglassSeconds * 1000, 0, 0};
    default:
      return TimeControl{kSlotMinutesPerGame, c.minutesPerGame * 60000, 0, 0};
  }
}

bool UserPlaysWhite(int colourChoice, int random) {
  if (colourChoice == 1) return true;
  if (colourChoice == 2) return (random & 1) != 0;
  return false;
}

void SeatRatedGamePlayers(GameRecord& record, const RatedGameChoices& choices,
                          const std::string& userName, int userRating, bool userWhite) {
  const TimeControl control = RatedGameTimeControl(choices);
  EngineSlot& user = userWhite ? record.white : record.black;
  EngineSlot& opponent = userWhite ? record.black : record.white;
  // Both slots are reset before they are filled, so nothing of an earlier player stays in them.
  // Roles and clocks are set after the resets, which would otherwise wipe them.
  user = EngineSlot{};
  user.name = FitPlayerName(userName);
  user.kind = kHumanPlayer;
  user.rating = userRating;
  opponent = EngineSlot{};
  opponent.name = FitPlayerName(choices.opponentName);
  opponent.kind = kEnginePlayer;
  opponent.rating = choices.opponentRating;
  opponent.hiddenName = choices.hidden != 0 ? 1 : 0;
  record.white.role = kRoleWhite;
  record.black.role = kRoleBlack;
  record.white.timeControl = control;
  record.black.timeControl = control;
  // The flags are replaced, not added to: IsRatedSingleGame compares the whole value, so one extra
  // flag would make the game no longer count as a rated single game.
  record.flags = kRatedSingleGameFlags;
}

bool IsRatedSingleGame(const GameRecord& game) {
  return game.flags == kRatedSingleGameFlags;
}

std::string AdjournedPlayerName(const std::string& name, bool hidden) {
  return hidden ? LoadText(kTextUnknownPlayer) : name;
}

std::string AdjournedGameTitle(const std::string& white, const std::string& black,
                               const std::string& date) {
  const std::string pattern = LoadText(kTextAdjournedTitle);
  // The three "%s" of the title in order; the text is never used as a format.
  std::string title;
  // The values are copied into the title and not scanned again, so a player name containing "%s"
  // stays as it is. A fourth "%s" in the pattern would be copied literally.
  const std::string* values[] = {&white, &black, &date};
  std::size_t next = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's' && next < 3) {
      title += *values[next++];
      ++i;
    } else {
      title += pattern[i];
    }
  }
  // No separator, control character or run of dots; no leading dot or blank.
  std::string clean = CleanProposedFileName(title);
  // The extension is added later, so a title ending in a dot would give two dots in a row: "a."
  // would become "a..QVG".
  while (!clean.empty() && (clean.back() == ' ' || clean.back() == '.'))
    clean.pop_back();
  if (clean.empty() || IsReservedDeviceName(clean)) clean = "Game " + clean;
  return clean;
}

std::string FreeAdjournedGamePath(const std::string& folder, const std::string& title) {
  std::string path = folder + "/" + title + kGameExtension;
  std::error_code error;
  // Counts up until a name is free: with "T.QVG" and "T (2).QVG" present the result is "T
  // (3).QVG". If the check itself fails, exists answers false and the loop ends with the current
  // name.
  for (int k = 2; fs::exists(path, error); ++k)
    path = folder + "/" + title + " (" + std::to_string(k) + ")" + kGameExtension;
  return path;
}

std::vector<std::string> AdjournedGameTitles(const std::string& folder) {
  std::vector<std::string> titles;
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return titles;
  for (const fs::directory_entry& file : it) {
    std::error_code kindError;
    if (!file.is_regular_file(kindError)) continue;
    const std::string name = file.path().filename().string();
    if (name.empty() || name[0] == '.' || !HasGameExtension(name)) continue;
    titles.push_back(name.substr(0, name.size() - std::char_traits<char>::length(kGameExtension)));
  }
  std::sort(titles.begin(), titles.end());
  return titles;
}

std::string AdjournedGamePath(const std::string& folder, const std::string& title) {
  const std::string name = title + kGameExtension;
  // The check covers the name with its extension, so an empty title is refused as well: it becomes
  // ".QVG", which starts with a dot.
  if (!IsPlainPathComponent(name) || name[0] == '.') return {};
  return folder + "/" + name;
}

std::string WriteAdjournedGame(GameRecord* game, const std::string& folder, int& error) {
  // Set before anything is tried, so the early return for a missing game or folder also reports an
  // error. A failure to make the folder is not tested here; the writer's own code decides the
  // result.
  error = kTextCannotCreateFile;
  if (game == nullptr || folder.empty()) return {};
  std::error_code made;
  fs::create_directories(folder, made);
  const std::string title = AdjournedGameTitle(
      AdjournedPlayerName(game->white.name, game->white.hiddenName != 0),
      AdjournedPlayerName(game->black.name, game->black.hiddenName != 0), game->header.DateTag());
  const std::string path = FreeAdjournedGamePath(folder, title);
  error = WriteGameRecord(path, nullptr, game);
  return error == 0 ? path : std::string();
}

bool IsValidPassword(std::string_view text, std::string_view name) {
  if (text.size() < 6 || text.size() > 16) return false;
  bool letter = false;
  bool digit = false;
  for (char c : text) {
    if (IsAsciiLetter(c))
      letter = true;
    else if (IsAsciiDigit(c))
      digit = true;
    else if (c != '_' && c != '-' && c != '.')
      return false;
  }
  if (!letter || !digit) return false;
  // An empty name has to be let through first, because find locates an empty string in any text
  // and every password would be refused. "abc123" passes for the name "xyz" and fails for "abc".
  return name.empty() || text.find(name) == std::string_view::npos;
}

bool IsValidAccountName(std::string_view text) {
  // The length is tested before text[0] is read, so an empty text never reaches the index.
  if (text.size() < 3 || text.size() > 15 || !IsAsciiLetter(text[0])) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '-' || c == '.' || c == '_';
  });
}

bool IsValidPersonName(std::string_view text) {
  // Needed on its own, since all_of is true for an empty range.
  if (text.empty()) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    // char may be signed; without the cast, bytes from 128 up would be negative and pass the ASCII
    // test.
    const auto u = static_cast<unsigned char>(c);
    return u < 128 && c != '<' && c != '>' && c != '|' && c != '&' && c != '*' && c != '@';
  });
}

bool IsValidEmailText(std::string_view /*text*/) {
  return true;
}

}  // namespace qv
