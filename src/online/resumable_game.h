// The game that a broken link or a restart interrupted, kept for resuming:
// its moves, the session's text and the opponent, in a file of the user's
// folder until the game is resumed or scored. Also the rules that decide a
// resume: from whom it is taken, how the two players' move lists are joined,
// and which side may score a game that is not resumed.
//
// The two lists are joined by ply, never by a count read from the wire: a
// move's record carries its ply, the common plies must agree, and the longer
// list extends the common part. After the moves are replayed both boards
// must stand on the same position; when they do not, the game is adjourned.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "online/front/chess_message_rules.h"

namespace qv {

inline constexpr const char* kResumableGameFile = "resumeGame.txt";
inline constexpr std::size_t kMaxResumeMoves = 1000;
inline constexpr std::size_t kMaxStoredSessionText = 430;
inline constexpr std::size_t kMaxStoredName = 29;
// Two chunks of 215 characters carry a stored session in service mode.
inline constexpr std::size_t kResumeChunkText = 215;
inline constexpr int kResumeChunkSlots = 2;

struct StoredResumableGame {
  std::vector<MoveWire> moves;
  std::string sessionText;  // the interrupted session, serialised
  std::int32_t sessionValue = 0;
  std::string opponentName;
  std::string opponentName2;
  bool host = false;
  std::uint8_t colourByte = 0;
  std::uint32_t uniqueId = 0;
  // The opponent's rating and games played in the game's category when the
  // game was last kept (0: not known), for the rating of a claimed game.
  std::int32_t opponentRating = 0;
  std::int32_t opponentGames = 0;
  bool operator==(const StoredResumableGame& other) const;
};

// The file's text and back. Reading is strict: a bad line, a move without
// its ply in order, an overlong field or too many moves refuse the whole.
std::string WriteResumableGame(const StoredResumableGame& game);
std::optional<StoredResumableGame> ReadResumableGame(std::string_view text);
bool SaveResumableGame(const std::filesystem::path& folder, const StoredResumableGame& game);
std::optional<StoredResumableGame> LoadResumableGame(const std::filesystem::path& folder);
void ForgetResumableGame(const std::filesystem::path& folder);

// A resume request is taken only from the stored opponent for the stored
// session (names compared without case, as the lobby shows them).
bool IsResumeFromStoredGame(const StoredResumableGame& game, std::string_view senderName,
                            std::string_view sessionText);

// The service's chunks of a resume text: at most two of 215 characters; a
// longer text is cut so that nothing is written past the second chunk.
std::vector<std::string> SplitResumeText(std::string_view text);

// Collects the chunks of one text. A chunk of another count starts a new
// text; an index outside the slots or the count is ignored.
class ResumeChunkAssembler {
 public:
  // The joined text once every chunk of it arrived.
  std::optional<std::string> Accept(const ResumeText& chunk);
  void Clear();

 private:
  int count_ = 0;
  std::string slots_[kResumeChunkSlots];
  bool have_[kResumeChunkSlots] = {};
};

struct ResumeMerge {
  bool ok = false;
  std::vector<MoveWire> moves;  // the joined list when ok
  int firstConflictPly = -1;    // where the lists disagree, or -1
};
ResumeMerge ReconcileResumeMoves(const std::vector<MoveWire>& local,
                                 const std::vector<MoveWire>& remote);

enum class ResumeVerdict { kResume, kAdjourn };
// Both boards after the replay; any difference (or an unreadable position)
// adjourns the game.
ResumeVerdict CompareResumedPositions(std::string_view localFen, std::string_view remoteFen);
inline constexpr const char* kResumeMismatchText =
    "The two boards differ after resuming: the game is adjourned.";

// What ended the wait for a stored game, and whether this side may score it
// as its win. Only the side that waited in vain claims it (or the one whose
// opponent resigned it); a side that merely could not reach the other, or
// whose opponent claimed it, keeps nothing and scores nothing.
enum class ResumeEnd {
  kLocalWaitExpired,   // this side waited for the opponent, who did not come
  kOpponentResigned,   // the opponent answered the request with "Resign"
  kOpponentBusy,       // the opponent could not be asked
  kOpponentClaimed,    // the opponent waited in vain and scored it
  kRoomNeverAppeared,  // this side asked, but the recreated room did not come
};
bool MayClaimStoredGame(ResumeEnd end);

}  // namespace qv
