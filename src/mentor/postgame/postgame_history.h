// The two paragraphs of the post-game report that follow from the user's own
// record: a remark on the history against this opponent (first victory or
// defeat, win milestones, streak records, streaks begun or broken), and the
// next opponent to play, picked around a target rating that follows from the
// result, the course of the game and the two ratings.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/users.h"

namespace qv {

struct GameRecord;

// The remark with its CR LF; "" (not even a CR LF) when the opponent is not
// in the user's list of opponents yet. Rules are tried in order and the
// first that applies is the only remark.
std::string PersonalHistoryRemark(const UserRecord& user, const std::string& opponentName,
                                  int outcome, int band);

// The candidates of a room, in list order (rating descending): every
// personality in the game rooms (1 and 15), the kids' personalities in the
// kids room (2), the rated-game opponents within the user's reach in the
// tournament rooms (9 and 10); none elsewhere.
std::vector<RatedName> LoadOpponentList(int room);

// The entry picked around the target rating (a window of +-25): a random one
// in the window whose name is not the current opponent's; when the window
// holds only the current opponent, the nearest candidate above (preference 1,
// after a win) or below (preference 0, after a loss), else the other, else
// the current opponent itself; without window entries the candidate nearer
// to the window (below on a tie). None only for an empty neighbourhood.
std::optional<RatedName> PickSuggestedOpponent(const std::vector<RatedName>& list, int target,
                                               const std::string& currentOpponent, int preference);

// The target rating after a won (1) or lost (0) game for the course class,
// from the user's rating after the game and the opponent's; none when the
// class suggests nothing.
std::optional<int> SuggestionTarget(int outcome, int courseClass, int userRating,
                                    int opponentRating);

// Appends "Suggested opponent: ..." (or the remark for beating the strongest
// or losing to the weakest personality) and answers the suggested name.
std::string AppendOpponentSuggestion(const std::vector<RatedName>& candidates, int courseClass,
                                     int userRating, const std::string& opponentName,
                                     int opponentRating, int outcome, std::string& report);

}  // namespace qv
