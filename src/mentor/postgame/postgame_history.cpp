#include "mentor/postgame/postgame_history.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "app/common_utils.h"
#include "app/room_ids.h"
#include "app/text_table.h"
#include "game/personality_list.h"
#include "game/players/rated_games.h"
#include "mentor/postgame/postgame_sentences.h"
#include "platform/native_path.h"

namespace qv {

namespace {

constexpr int kWin = 1;
constexpr int kLoss = -1;
// Beating the strongest personality, losing to the weakest.
constexpr int kTextBeatStrongest = 59601;
constexpr int kTextLostToWeakest = 59602;
constexpr const char* kStrongestPersonality = "Quorvane";
constexpr const char* kWeakestPersonality = "Wrenna";
// The win counts against one opponent that earn a remark of their own.
struct WinsMilestone {
  int wins;
  HistoryTable table;
};
constexpr WinsMilestone kWinsMilestones[] = {
    {5, HistoryTable::kFiveWins},      {10, HistoryTable::kTenWins},
    {20, HistoryTable::kTwentyWins},   {50, HistoryTable::kFiftyWins},
    {100, HistoryTable::kHundredWins},
};
// Half the width of the rating window a suggestion is picked from.
constexpr int kWindow = 25;
// The rooms of rated play against personalities and of tournaments.

std::string Line(const char* pattern, const SentenceArg& arg) {
  const SentenceArg args[] = {arg};
  return FormatSentence(pattern, args);
}

// The results of the same kind just before the latest game, counted back.
int RunBeforeLatest(const UserRecord& user, int result) {
  int n = 0;
  for (int i = static_cast<int>(user.resultHistory.size()) - 2;
       i >= 0 && user.resultHistory[static_cast<std::size_t>(i)] == result; --i)
    ++n;
  return n;
}

std::string HistoryLine(const UserRecord& user, const OpponentRecord& opponent,
                        const std::string& name, int outcome, int band) {
  const bool won = outcome == 1;
  const bool lost = outcome == 0;
  const int latest = user.resultHistory[99];
  const int before = user.resultHistory[98];
  if (won && opponent.wins == 1)
    return Line(HistorySentence(HistoryTable::kFirstVictory, band), name);
  if (user.newStreakRecord[0] != 0)
    return Line(StreakSentence(StreakTable::kWinningStreakRecord, RandomBelow(3)),
                user.longestWinStreak);
  if (latest == kWin && before == kLoss) {
    const int n = RunBeforeLatest(user, kLoss);
    if (n > 1) return Line(StreakSentence(StreakTable::kLosingStreakEnded, RandomBelow(3)), n);
    return {};
  }
  if (won) {
    for (const WinsMilestone& milestone : kWinsMilestones) {
      if (opponent.wins == milestone.wins)
        return Line(HistorySentence(milestone.table, band), name);
    }
    return {};
  }
  if (lost && opponent.losses == 1)
    return Line(HistorySentence(HistoryTable::kFirstDefeat, band), name);
  if (user.newStreakRecord[2] != 0 && user.longestDrawStreak > 1)
    return Line(StreakSentence(StreakTable::kDrawingStreakRecord, RandomBelow(3)),
                user.longestDrawStreak);
  if (before == kWin) {
    const int n = RunBeforeLatest(user, kWin);
    const HistoryTable table = outcome == 2 ? HistoryTable::kDrawBrokeWinningStreak
                                            : HistoryTable::kLossBrokeWinningStreak;
    return Line(HistorySentence(table, band), n);
  }
  if (user.newStreakRecord[1] != 0)
    return Line(StreakSentence(StreakTable::kLosingStreakRecord, RandomBelow(3)),
                user.longestLossStreak);
  return {};
}

}  // namespace

std::string PersonalHistoryRemark(const UserRecord& user, const std::string& opponentName,
                                  int outcome, int band) {
  const auto found =
      std::find_if(user.opponents.begin(), user.opponents.end(),
                   [&](const OpponentRecord& o) { return FixedText(o.name) == opponentName; });
  if (found == user.opponents.end()) return {};
  return HistoryLine(user, *found, opponentName, outcome, band) + "\r\n";
}

std::vector<RatedName> LoadOpponentList(int room) {
  std::vector<RatedName> list;
  // The tournament rooms suggest among the opponents of rated games.
  if (room == kRoomTournament || room == kRoomTournament2) {
    LoadRatedOpponentList();
    for (const RatedOpponent& entry : RatedOpponents())
      list.push_back({entry.name, entry.rating});
    FreeRatedOpponentList();
    return list;
  }
  if (room != 1 && room != 15 && room != kRoomKids) return list;
  ScanPersonalities(room == kRoomKids);
  for (const PersonalityEntry& entry : PersonalityListEntries())
    list.push_back({entry.name, entry.rating});
  FreePersonalityList();
  return list;
}

std::optional<RatedName> PickSuggestedOpponent(const std::vector<RatedName>& list, int target,
                                               const std::string& currentOpponent, int preference) {
  const long long low = static_cast<long long>(target) - kWindow;
  const long long high = static_cast<long long>(target) + kWindow;
  int first = -1, last = -1, above = -1, below = -1, inWindow = 0;
  for (int i = 0; i < static_cast<int>(list.size()); ++i) {
    const long long rating = list[static_cast<std::size_t>(i)].rating;
    if (rating >= low && rating <= high) {
      if (first < 0) first = i;
      last = i;
      ++inWindow;
    } else if (rating > high && first < 0) {
      above = i;  // the last one above the window before it
    }
  }
  // The first one below the window after it (from the start without one).
  for (int i = std::max(first, 0); i < static_cast<int>(list.size()) && below < 0; ++i)
    if (list[static_cast<std::size_t>(i)].rating < low) below = i;
  const auto entry = [&](int i) { return list[static_cast<std::size_t>(i)]; };
  const auto isCurrent = [&](int i) { return EqualsNoCase(entry(i).name, currentOpponent); };
  const auto windowed = [&](int i) {
    const long long rating = entry(i).rating;
    return rating >= low && rating <= high;
  };

  if (inWindow > 0) {
    for (int draw = 0; draw < inWindow; ++draw) {
      const int i = first + RandomBelow(last - first + 1);
      if (windowed(i) && !isCurrent(i)) return entry(i);
    }
    for (int i = first; i <= last; ++i)
      if (windowed(i) && !isCurrent(i)) return entry(i);
    const int preferred = preference == 1 ? above : below;
    const int other = preference == 1 ? below : above;
    if (preferred >= 0) return entry(preferred);
    if (other >= 0) return entry(other);
    return entry(first);  // only the current opponent is near the target
  }
  if (above >= 0 && below >= 0) {
    const long long up = entry(above).rating - high;
    const long long down = low - entry(below).rating;
    return entry(up < down ? above : below);
  }
  if (above >= 0) return entry(above);
  if (below >= 0) return entry(below);
  return std::nullopt;
}

std::optional<int> SuggestionTarget(int outcome, int courseClass, int userRating,
                                    int opponentRating) {
  int big = 0, small = 0;
  if (courseClass == 4) {
    big = 100;
    small = 50;
  } else if (courseClass >= 1 && courseClass <= 3) {
    big = 50;
    small = 25;
  } else {
    return std::nullopt;
  }
  const int u = userRating, o = opponentRating;
  if (outcome == 1) {
    if (o < u - 200) return u - big;
    if (o < u) return u;
    if (o >= u + 200) return o + small;
    return o + big;
  }
  if (outcome == 0) {
    if (o < u - 200) return o - big;
    if (o >= u + 200) return u + big;
    return o - big;
  }
  return std::nullopt;
}

std::string AppendOpponentSuggestion(const std::vector<RatedName>& candidates, int courseClass,
                                     int userRating, const std::string& opponentName,
                                     int opponentRating, int outcome, std::string& report) {
  std::optional<RatedName> pick;
  if (outcome == 2) {
    pick = RatedName{opponentName, opponentRating};
  } else if (outcome == 1 && EqualsNoCase(opponentName, kStrongestPersonality)) {
    report += LoadText(kTextBeatStrongest) + "\r\n";
    return {};
  } else if (outcome == 0 && EqualsNoCase(opponentName, kWeakestPersonality)) {
    report += LoadText(kTextLostToWeakest) + "\r\n";
    return {};
  } else if (const auto target =
                 SuggestionTarget(outcome, courseClass, userRating, opponentRating)) {
    pick = PickSuggestedOpponent(candidates, *target, opponentName, outcome == 1 ? 1 : 0);
  }
  if (!pick) return {};
  const SentenceArg args[] = {pick->name, pick->rating};
  report += FormatSentence("Suggested opponent: %s (rating %d)\r\n", args);
  return pick->name;
}

}  // namespace qv
