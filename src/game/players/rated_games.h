// Single rated games against a personality, without the windows: the list of
// opponents a user may choose from, the rating changes a win, a draw and a
// loss would bring, the player slots of a new rated game, the file names of
// adjourned games, and the field checks of the online account dialogs.
// The end of a rated game is processed by game_end_processing, which applies
// the changes prepared here. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "chess/clock_image.h"
#include "game/players/game_end_processing.h"

namespace qv {

struct GameRecord;
struct UserRecord;

inline constexpr int kMaxRatedOpponents = 1024;
// A user's overall rating plus this is the strongest opponent offered while
// the rating is provisional.
inline constexpr int kRatedOpponentMargin = 400;
// The game flags of a rated single game, exactly: a binding clock, rated.
inline constexpr std::uint32_t kRatedSingleGameFlags = 0x30;

// One entry of the rated-opponent list.
struct RatedOpponent {
  std::string name;  // the personality file's name without folder and extension
  std::int32_t kind = 0;
  std::int32_t rating = 0;
  std::uint32_t ageGroups = 0;
};

// Whether a personality is offered: all of them once the user has played
// kProvisionalGames rated games, else those rated at most the overall rating
// plus 400; in the kids room only those with a children's age band; "Pellam"
// only in the kids room.
bool AdmitRatedOpponent(const RatedOpponent& opponent, int ratedGames, int overallRating,
                        bool kidsRoom);
// Rating descending; equal ratings by name in byte order.
void SortRatedOpponents(std::vector<RatedOpponent>& list);

// Reads the personalities folder into the program's rated-opponent list for
// the current user and room (see AdmitRatedOpponent); the number of entries.
int LoadRatedOpponentList();
void FreeRatedOpponentList();
int RatedOpponentCount();
// The entry at that place; index must be in range.
const RatedOpponent& RatedOpponentEntry(int index);
const std::vector<RatedOpponent>& RatedOpponents();

// The random opponent of the dialog's "Random" choice: a famous or fictional
// personality rated strictly within 200 points of the user's overall rating
// (taken as 500..2500). At most a bounded number of random draws; when none
// fits, the famous or fictional entry nearest to that rating (the first in
// list order on a tie), else the entry nearest to it of any kind. -1 for an
// empty list. randomBelow(n) answers 0..n-1.
int PickRandomRatedOpponent(const std::vector<RatedOpponent>& list, int overallRating,
                            const std::function<int(int)>& randomBelow);

// The games the dialog's rating preview counts for the user: wins, losses and
// draws over all of the record's opponents.
int OpponentRecordGames(const UserRecord& user);
struct RatingChanges {
  int win = 0;
  int draw = 0;
  int loss = 0;
};
// RatingAfterGame of each outcome minus the current rating.
RatingChanges RatedGameChanges(int overallRating, int opponentRating, int games);
// "+12", "-7", "+0"; "???" when hidden.
std::string RatingChangeText(int change, bool hide);
// Stores the changes and the opponent rating in the choices.
void StoreRatingChanges(RatedGameChoices& choices, int opponentRating, const RatingChanges& c);

// The opponent name of a list entry's text "Name (1234)": the text before the
// last " (", or the whole text without one.
std::string OpponentNameFromEntryText(std::string_view text);
// "Name" for a famous player, "Name (1234)" for the others.
std::string RatedOpponentEntryText(const RatedOpponent& opponent);

// The clock both sides of the rated game get from the dialog's choices.
TimeControl RatedGameTimeControl(const RatedGameChoices& choices);
// Colour choice 0: Black, 1: White, 2: White when random is odd.
bool UserPlaysWhite(int colourChoice, int random);
// Seats the user (a human with the overall rating) and the chosen opponent
// (an engine with the remembered rating and hidden flag) in the record, sets
// both clocks and the rated flags. The record's header and position stay.
void SeatRatedGamePlayers(GameRecord& record, const RatedGameChoices& choices,
                          const std::string& userName, int userRating, bool userWhite);
bool IsRatedSingleGame(const GameRecord& game);

// --- adjourned games ---

// A slot's name as the adjourned file shows it: "Unknown" for a hidden name.
std::string AdjournedPlayerName(const std::string& name, bool hidden);
// "<White> vs. <Black>, <date> (Adjourned)" made safe as one plain file name:
// no separator, no "..", no leading dot, no control character, never a
// reserved device name.
std::string AdjournedGameTitle(const std::string& white, const std::string& black,
                               const std::string& date);
// "<folder>/<title>.QVG", or the first free "<folder>/<title> (k).QVG" from k = 2.
std::string FreeAdjournedGamePath(const std::string& folder, const std::string& title);
// The titles of the folder's adjourned games (".QVG" files not starting with a
// dot), sorted; the name is cut at its ".QVG".
std::vector<std::string> AdjournedGameTitles(const std::string& folder);
// "<folder>/<title>.QVG" for a title of that list; "" when the title is not a
// plain file name.
std::string AdjournedGamePath(const std::string& folder, const std::string& title);

// Writes the game into the folder (made when missing) under its adjourned
// title through a temporary file, so that nothing is left behind on failure:
// the path written, or "" with the writer's text id (303, 305) in error.
std::string WriteAdjournedGame(GameRecord* game, const std::string& folder, int& error);

// --- the online account and tournament dialogs' field checks ---

// 6..16 characters of letters, digits, '_', '-' and '.', with at least one
// letter and one digit, not containing the name (case-sensitive).
bool IsValidPassword(std::string_view text, std::string_view name);
// 3..15 characters, a letter first, then letters, digits, '-', '.' or '_'.
bool IsValidAccountName(std::string_view text);
// At least one character, all ASCII, none of < > | & * @.
bool IsValidPersonName(std::string_view text);
// Every text passes.
bool IsValidEmailText(std::string_view text);

}  // namespace qv
