// Users: the ".usr" profile record and its file, the user list, creating,
// switching, logging off and deleting users.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hook_slots.h"
#include "platform/text_encoding.h"

namespace qv {

// The record's text fields hold the file's 8-bit text (text_encoding.h).
// SetFixedText stores the program's text into a fixed NUL-padded field (the
// whole characters that fit in size - 1 bytes); FixedText reads it back.
template <std::size_t N>
void SetFixedText(std::array<char, N>& field, std::string_view text) {
  field.fill('\0');
  const std::string stored = ToFileText(FitFileText(text, N - 1));
  std::copy(stored.begin(), stored.end(), field.begin());
}
template <std::size_t N>
std::string FixedText(const std::array<char, N>& field) {
  std::size_t n = 0;
  while (n < N && field[n] != '\0')
    ++n;
  return FromFileText(std::string_view(field.data(), n));
}

// 148 bytes in the file.
struct RatingCategory {
  std::int32_t rating = 0;
  std::int32_t bestRating = 0;
  std::array<char, 64> bestRatingDate{};
  std::int32_t winsAsWhite = 0;
  std::int32_t winsAsBlack = 0;
  std::int32_t lossesAsWhite = 0;
  std::int32_t lossesAsBlack = 0;
  std::int32_t drawsAsWhite = 0;
  std::int32_t drawsAsBlack = 0;
  std::array<std::int32_t, 13> rest{};
  bool operator==(const RatingCategory&) const = default;
};

// 116 bytes in the file. Category order inside: Blitz, Bullet, Standard.
struct OpponentRecord {
  std::array<char, 32> name{};
  std::int32_t wins = 0;
  std::int32_t losses = 0;
  std::int32_t draws = 0;
  std::array<std::int32_t, 3> ratedWins{};
  std::array<std::int32_t, 3> ratedLosses{};
  std::array<std::int32_t, 3> ratedDraws{};
  std::array<std::int32_t, 3> casualWins{};
  std::array<std::int32_t, 3> casualLosses{};
  std::array<std::int32_t, 3> casualDraws{};
  bool operator==(const OpponentRecord&) const = default;
};

// One tutorial's progress, 40 bytes in the file, by tutorial number.
struct TutorialRecord {
  std::int32_t status = 0;  // 10000 for a new user; 0 once a run from page 0 was recorded
  std::int32_t furthestPage = 0;
  // The pages shown, 256 bits: page p is bit 0x80 >> (p % 8) of byte p / 8.
  std::array<std::uint8_t, 32> pagesSeen{};
  bool operator==(const TutorialRecord&) const = default;
};
inline constexpr int kLessonMarkCount = 800;
inline constexpr int kTutorialRecordCount = 160;
inline constexpr int kTutorialPagesTracked = 256;
inline constexpr int kTutorialPartsDoneSize = 910;

// The profile of one user. The lists are values, so copies are deep.
struct UserRecord {
  std::array<char, 32> name{};
  std::array<char, 512> extraText{};
  std::int32_t overallRating = 0;
  // Lesson progress. By curriculum number: 0 not done, else done (a quiz's best
  // score, a drill's result).
  std::array<std::int32_t, kLessonMarkCount> lessonMarks{};
  std::array<TutorialRecord, kTutorialRecordCount> tutorialRecords{};
  // By curriculum number: the tutorial page or the annotated game's stop to resume at.
  std::array<std::int32_t, kLessonMarkCount> lessonResumePoints{};
  std::int32_t beginnerTutorialsDone = 0;
  std::int32_t beginnerDrillsDone = 0;
  std::int32_t kidsGamePoints = 0;
  std::int32_t lessonPoints = 0;  // the fourth star counter: only in the Master Class total
  std::int32_t ratedGames = 0;
  std::array<RatingCategory, 3> categories{};  // Bullet, Blitz, Standard
  std::vector<OpponentRecord> opponents;
  std::int32_t onlineWord = 0;
  std::array<RatingCategory, 9> onlineRatings{};
  std::uint16_t onlineValue = 0;
  std::vector<OpponentRecord> secondList;
  std::string filePath;                          // not stored in the file
  std::array<std::int8_t, 100> resultHistory{};  // oldest first: 1 win, -1 loss, 0 draw
  std::int32_t longestWinStreak = 0;
  std::int32_t longestLossStreak = 0;
  std::int32_t longestDrawStreak = 0;
  std::array<std::int32_t, 3> newStreakRecord{};  // win, loss, draw; not stored
  std::int32_t currentStreak = 0;
  std::array<char, 32> bestWinName{};
  std::int32_t bestWinRating = 0;
  std::array<char, 32> worstLossName{};
  std::int32_t worstLossRating = 0;
  std::array<char, 32> lastRatedWinName{};
  std::int32_t lastRatedWinCount = 0;
  std::int32_t lastRatedWinRating = 0;
  std::array<char, 32> lastCasualWinName{};
  std::int32_t lastCasualWinCount = 0;
  std::int32_t lastCasualWinRating = 0;
  std::array<char, 32> onlineAccountName{};
  // Kept in memory for the session only: the file holds this field empty.
  std::array<char, 32> onlinePassword{};
  std::uint8_t rememberPassword = 0;
  std::uint8_t onlineAccountSet = 0;
  std::int32_t avatarIndex = 0;
  std::array<std::array<std::int32_t, 61>, 4> tournamentArrays{};
  std::array<std::int32_t, 3> tournamentWords{};
  // The recommender's done flags, byte topic * 70 + piece kind * 10 + part.
  std::array<std::uint8_t, kTutorialPartsDoneSize> tutorialPartsDone{};
  std::uint8_t proposalCycleDone = 0;  // every tutorial part was done once
  std::uint8_t guidedTutorials = 0;    // "completely new to chess": the guided tutorials run
  // Mini-game progress: the level each game plays next and the difficulty
  // the player added after completing it.
  std::int32_t VezuDeZavorLevel = 0;
  std::int32_t MinefieldChessLevel = 0;
  std::int32_t PathFinderLevel = 0;
  float VezuDeZavorDifficulty = 0.0f;
  float MinefieldChessDifficulty = 0.0f;
  float PathFinderDifficulty = 0.0f;
  std::int32_t ChainReactionsLevel = 0;
  float ChainReactionsDifficulty = 0.0f;
};

// The ".usr" layout.
inline constexpr std::size_t kUserFileFixedPart = 13816;  // up to the opponent records
inline constexpr std::size_t kUserListEntrySize = 116;
inline constexpr std::size_t kUserFileMiddlePart = 1408;  // B .. second list
inline constexpr std::size_t kUserFileTailPart = 2208;    // C .. end, marker included
inline constexpr std::size_t kEmptyUserFileSize = 17432;
inline constexpr int kMaxUsers = 100;
// What the reader takes from a file: a count of games or a streak lies in
// 0..kMaxGameCount, a rating in 0..kMaxUserRating (the worst loss's rating also
// -1, "none yet"); a value outside is clamped to the nearer bound. No one plays
// that many games, and the game-end processing adds and increments these
// numbers, so every sum of a record's counters stays well within an int.
inline constexpr std::int32_t kMaxGameCount = 100000000;
inline constexpr std::int32_t kMaxUserRating = 9999;
inline constexpr const char kNoUserName[] = "no user";

// The record in the file layout (the password field written empty).
std::string EncodeUserRecord(const UserRecord& record);
// False when the bytes are too short for the fixed part or for the list counts
// they give; the record is then left as it was. Counts and ratings are clamped
// to their ranges (kMaxGameCount, kMaxUserRating).
bool DecodeUserRecord(std::string_view bytes, UserRecord& record);

// The record buffer of the application state.
int CreateUserRecordBuffer();
void FreeUserRecordBuffer();

// <users>/<name>/<name>.usr; "" when the name is not a plain file name.
std::string UserRecordPath(std::string_view name);

// 1 written; 0 for an unusable name or any write error (the old file stays).
int SaveUserRecord(const UserRecord& record);
// 1: out is a copy of the current record (same name; or no readable file, then
// with avatar index 0). 0: out was read from the file.
int LoadUserRecord(std::string_view name, UserRecord& out);
int IsUserFile(const std::string& path);

void ScanUsers();
void FreeUserList();
int UserListCount();
std::string UserListName(int index);
int UserExists(std::string_view name);
int FirstUserName(std::string& out);

// String-table ids of the complaints.
inline constexpr int kTextReservedDeviceName = 356;       // "'%s' is a reserved device name..."
inline constexpr int kTextPlayerNameExists = 1080;        // "This player name already exists..."
inline constexpr int kTextPlayerNameRequired = 1083;      // "A player name is required..."
inline constexpr int kTextPlayerNameBadCharacter = 1085;  // lists the refused characters
inline constexpr int kTextPlayerNamePeriod = 1086;  // "...may not start nor end with a period."

// The id of the complaint, or 0 when the name is acceptable (empty passes).
int ValidatePlayerName(std::string_view name);

// A personality of the lists the new player's opponent is chosen from.
struct RatedName {
  std::string name;
  int rating = 0;
};

// What the layers above supply to user creation and switching.
struct UserHooks {
  // Shows a complaint (text id, the name it is about); no owner: nothing shown.
  std::function<void(int textId, const std::string& name)> complain;
  // The personality list sorted by rating, highest first: kids 0 the full list, 1 the kids list.
  std::function<std::vector<RatedName>(int kids)> personalities;
  // The tournament subsystem's default availability flags (61 words).
  std::function<std::array<std::int32_t, 61>()> defaultTournamentFlags;
  // Random numbers 0..32767 (seeded from the clock when absent).
  std::function<int()> random;
  // Work of the other subsystems around a log-off (before the record is saved)
  // and after a login (panels, trees, tournament lists, profile window).
  std::function<void()> beforeLogOff;
  // After a successful log-off in a switch: the rooms' games leave the open-game
  // table and rooms 1..18 are reset.
  std::function<void()> resetRooms;
  std::function<void()> afterLogIn;
};
void SetUserHooks(UserHooks hooks);
// The table in place, for a subsystem that fills only its own slots.
UserHooks& TheUserHooks();
void VisitSlots(const UserHooks& table, const SlotVisit& visit);

// Index of the opponent to write for a new player of rating r in a list sorted
// highest first; -1 for an empty list.
int PickOpponentIndex(const std::vector<RatedName>& list, int rating, int random);

// 1 created, 0 refused. The name is trimmed in place before it is checked.
int CreateUser(std::string& name, const char* extraText, int rating, bool showComplaints,
               bool newToChess, int avatarIndex);
// Logs the current user off and the named user in; 0 when the name is not a
// plain file name or the log-off failed (the current user then stays).
int SwitchUser(std::string_view name);
int LogOffUser();
int WriteLastUser();
// Deletes <users>/<name> with everything in it. Refuses an empty or unusable
// name, "no user", the current user, and a user folder (or one of its
// sub-folders) that is a symbolic link.
int DeleteUser(std::string_view name);

void AppendResultHistory(UserRecord& record, int result);
int UserProgressTotal(const UserRecord* record);
int RewardThresholdReached(const UserRecord* record, int threshold);
// The name, with the online account name in brackets when that account is set.
std::string UserDisplayName(const UserRecord& record);
int ScreenClass(int width, int height);
int ScreenClass();

// The default layout file for a desktop size, e.g. "Default1024x768.LAY".
std::string DefaultLayoutName(int width, int height);

}  // namespace qv
