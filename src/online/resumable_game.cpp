/*
 * Stores an interrupted game as line-based text and applies the rules for taking it up again.
 * WriteResumableGame and ReadResumableGame define the format, and the save and load functions wrap
 * them with file access. A session text can also travel in chunks, cut by SplitResumeText and put
 * together by ResumeChunkAssembler, the one class here that keeps state between calls.
 * ReconcileResumeMoves joins two move lists, and CompareResumedPositions judges the boards
 * afterwards.
 */
#include "online/resumable_game.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>
#include <system_error>

#include "chess/board.h"
#include "chess/fen.h"

namespace qv {

namespace {

// Compared as a whole line when reading, so a file with another head is refused before its fields
// are looked at.
constexpr std::string_view kResumeFileHead = "resume 1";

// One line per field: a backslash, a line feed and a carriage return travel
// escaped so that any session text fits on its line.
std::string EscapeResumeField(std::string_view text) {
  std::string out;
  for (char c : text) {
    // The backslash itself must be escaped, or a text holding a backslash followed by the letter n
    // would come back as a line feed.
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

// Reverses EscapeResumeField. A backslash at the very end or before an unexpected character gives
// nullopt, so damaged text is refused and not guessed at.
std::optional<std::string> UnescapeResumeField(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) return std::nullopt;
    if (text[i] == '\\') {
      out += '\\';
    } else if (text[i] == 'n') {
      out += '\n';
    } else if (text[i] == 'r') {
      out += '\r';
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// Reads decimal numbers separated by single blanks, each within its type.
class ResumeNumbers {
 public:
  explicit ResumeNumbers(std::string_view text) : text_(text) {}
  template <typename T>
  bool Next(T& out) {
    // The blank is demanded only between numbers, so a leading blank before the first one fails in
    // from_chars, which skips no white space.
    if (!first_) {
      if (text_.empty() || text_.front() != ' ') return false;
      text_.remove_prefix(1);
    }
    first_ = false;
    // The type of `out` sets the range: a number too large for it, or a minus sign for an unsigned
    // type, is an error. Parsing stops at the first non-digit, so "12x" yields 12 and leaves "x"
    // for the next blank test or AtEnd to refuse.
    const auto [end, error] = std::from_chars(text_.data(), text_.data() + text_.size(), out);
    if (error != std::errc{}) return false;
    text_.remove_prefix(static_cast<std::size_t>(end - text_.data()));
    return true;
  }
  bool AtEnd() const { return text_.empty(); }

 private:
  std::string_view text_;
  bool first_ = true;
};

// Cuts one line off the front of `text` and leaves `text` untouched on failure. Demanding the line
// feed exposes a file cut off in its last line. A carriage return is kept in the line, so a file
// with CR LF endings fails at its head.
bool TakeResumeLine(std::string_view& text, std::string_view& line) {
  if (text.empty()) return false;
  const auto end = text.find('\n');
  if (end == std::string_view::npos) return false;  // every line ends
  line = text.substr(0, end);
  text.remove_prefix(end + 1);
  return true;
}

// Takes the next line only if it is the key, a blank and a value; the value may be empty. The
// blank test keeps the key "opponent" from accepting an "opponent2" line. The limit applies to the
// unescaped text, as escapes can double its length in the file.
bool TakeResumeField(std::string_view& text, std::string_view key, std::size_t limit,
                     std::string& out) {
  std::string_view line;
  if (!TakeResumeLine(text, line)) return false;
  if (line.substr(0, key.size()) != key || line.size() <= key.size() || line[key.size()] != ' ')
    return false;
  auto value = UnescapeResumeField(line.substr(key.size() + 1));
  if (!value || value->size() > limit) return false;
  out = std::move(*value);
  return true;
}

// The sizes are compared first, so std::equal cannot run past the end of `b`. The casts are needed
// because std::tolower is undefined for negative character values.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Time and id are left out, so two records of one move still agree when only those differ;
// operator== compares them as well.
bool SameResumeMove(const MoveWire& a, const MoveWire& b) {
  return a.from == b.from && a.to == b.to && a.flags == b.flags && a.ply == b.ply;
}

// Each record's ply is its place in the list: a list that skips or repeats
// a ply cannot be joined.
int FirstPlyOutOfPlace(const std::vector<MoveWire>& moves) {
  // Returns the index of the first misplaced record, not the ply it carries: plies 0, 1, 3 give 2.
  // An empty list is in order and gives -1.
  for (std::size_t i = 0; i < moves.size(); ++i) {
    if (moves[i].ply != i) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

bool StoredResumableGame::operator==(const StoredResumableGame& other) const {
  if (moves.size() != other.moves.size()) return false;
  for (std::size_t i = 0; i < moves.size(); ++i) {
    const MoveWire& a = moves[i];
    const MoveWire& b = other.moves[i];
    if (!SameResumeMove(a, b) || a.time != b.time || a.id != b.id) return false;
  }
  return sessionText == other.sessionText && sessionValue == other.sessionValue &&
         opponentName == other.opponentName && opponentName2 == other.opponentName2 &&
         host == other.host && colourByte == other.colourByte && uniqueId == other.uniqueId &&
         opponentRating == other.opponentRating && opponentGames == other.opponentGames;
}

// The order of the lines is the format: ReadResumableGame expects exactly this sequence, so both
// functions must change together.
std::string WriteResumableGame(const StoredResumableGame& game) {
  std::ostringstream out;
  out << kResumeFileHead << '\n';
  // The colour byte is cast to int because a stream would write an 8-bit value as a character, not
  // as digits.
  out << "session " << game.sessionValue << ' ' << (game.host ? 1 : 0) << ' '
      << static_cast<int>(game.colourByte) << ' ' << game.uniqueId << '\n';
  out << "opponent " << EscapeResumeField(game.opponentName) << '\n';
  out << "opponent2 " << EscapeResumeField(game.opponentName2) << '\n';
  out << "text " << EscapeResumeField(game.sessionText) << '\n';
  out << "moves " << game.moves.size() << '\n';
  for (const MoveWire& m : game.moves) {
    out << static_cast<int>(m.from) << ' ' << static_cast<int>(m.to) << ' ' << m.ply << ' '
        << m.time << ' ' << m.flags << ' ' << m.id << '\n';
  }
  // An unknown rating gets no line at all, since the reader refuses a rating line whose value is
  // not above zero.
  if (game.opponentRating > 0)
    out << "rating " << game.opponentRating << ' ' << game.opponentGames << '\n';
  return out.str();
}

std::optional<StoredResumableGame> ReadResumableGame(std::string_view text) {
  StoredResumableGame game;
  std::string_view line;
  if (!TakeResumeLine(text, line) || line != kResumeFileHead) return std::nullopt;
  if (!TakeResumeLine(text, line) || line.substr(0, 8) != "session ") return std::nullopt;
  ResumeNumbers session(line.substr(8));
  // Host and colour are read as plain ints so that values other than 0 and 1 can be seen and
  // refused before they are narrowed.
  int host = 0;
  int colour = 0;
  if (!session.Next(game.sessionValue) || !session.Next(host) || !session.Next(colour) ||
      !session.Next(game.uniqueId) || !session.AtEnd() || host < 0 || host > 1 || colour < 0 ||
      colour > 1)
    return std::nullopt;
  game.host = host == 1;
  game.colourByte = static_cast<std::uint8_t>(colour);
  if (!TakeResumeField(text, "opponent", kMaxStoredName, game.opponentName) ||
      !TakeResumeField(text, "opponent2", kMaxStoredName, game.opponentName2) ||
      !TakeResumeField(text, "text", kMaxStoredSessionText, game.sessionText))
    return std::nullopt;
  if (!TakeResumeLine(text, line) || line.substr(0, 6) != "moves ") return std::nullopt;
  ResumeNumbers countField(line.substr(6));
  std::size_t count = 0;
  // The count is bounded before the loop relies on it. Fewer move lines than announced fail in the
  // loop, and surplus ones fail as a bad rating line.
  if (!countField.Next(count) || !countField.AtEnd() || count > kMaxResumeMoves)
    return std::nullopt;
  for (std::size_t i = 0; i < count; ++i) {
    if (!TakeResumeLine(text, line)) return std::nullopt;
    ResumeNumbers numbers(line);
    MoveWire m;
    if (!numbers.Next(m.from) || !numbers.Next(m.to) || !numbers.Next(m.ply) ||
        !numbers.Next(m.time) || !numbers.Next(m.flags) || !numbers.Next(m.id) || !numbers.AtEnd())
      return std::nullopt;
    // Both squares must lie on the board, and each ply must equal its index, which is also what
    // ReconcileResumeMoves demands of a list.
    if ((m.from & 0x88) != 0 || (m.to & 0x88) != 0 || m.ply != i) return std::nullopt;
    game.moves.push_back(m);
  }
  // The opponent's rating: a file kept before it was recorded has none.
  if (!text.empty()) {
    if (!TakeResumeLine(text, line) || line.substr(0, 7) != "rating ") return std::nullopt;
    ResumeNumbers rating(line.substr(7));
    if (!rating.Next(game.opponentRating) || !rating.Next(game.opponentGames) || !rating.AtEnd() ||
        game.opponentRating <= 0 || game.opponentRating > 0xFFFF || game.opponentGames < 0)
      return std::nullopt;
  }
  // Nothing may follow the optional rating line.
  if (!text.empty()) return std::nullopt;
  return game;
}

// Writes a temporary file beside the real one, then renames it over the old. Until the rename
// succeeds, the previously stored game stays as it was.
bool SaveResumableGame(const std::filesystem::path& folder, const StoredResumableGame& game) {
  const std::filesystem::path file = folder / kResumableGameFile;
  const std::filesystem::path temporary = folder / (std::string(kResumableGameFile) + ".new");
  {
    // The inner block closes the stream before the rename, as some platforms refuse to rename an
    // open file.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << WriteResumableGame(game);
    // Buffered output can fail as late as this, for instance on a full disk, so it is flushed and
    // tested before the old file is replaced.
    if (!out.flush()) return false;
  }
  // Replaced whole, so that a crash never leaves half a game behind.
  std::error_code error;
  std::filesystem::rename(temporary, file, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    return false;
  }
  return true;
}

std::optional<StoredResumableGame> LoadResumableGame(const std::filesystem::path& folder) {
  std::ifstream in(folder / kResumableGameFile, std::ios::binary);
  if (!in) return std::nullopt;
  // A stored game is small; a file far larger than the largest is not one.
  constexpr std::size_t kLimit = 64 * 1024;
  // One byte more than the limit is requested to tell a full file from an oversized one: 65,536
  // bytes are accepted, 65,537 are not.
  std::string text(kLimit + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  const auto got = static_cast<std::size_t>(in.gcount());
  if (got > kLimit) return std::nullopt;
  text.resize(got);
  return ReadResumableGame(text);
}

// The error_code overload does not throw, and a file that is already absent is no error.
void ForgetResumableGame(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::remove(folder / kResumableGameFile, error);
}

// An empty stored name matches nobody; otherwise a sender with an empty name would be accepted.
// The session text must match exactly, including case.
bool IsResumeFromStoredGame(const StoredResumableGame& game, std::string_view senderName,
                            std::string_view sessionText) {
  return !game.opponentName.empty() && SameNameIgnoringCase(game.opponentName, senderName) &&
         sessionText == game.sessionText;
}

// Each chunk reads "index count |piece", for example "0 2 |" and the first 215 characters.
std::vector<std::string> SplitResumeText(std::string_view text) {
  text = text.substr(0, kResumeChunkText * kResumeChunkSlots);
  // Whole division plus one, capped at two: 0 to 214 characters give one chunk and 215 to 430 give
  // two. At exactly 215 the second piece is empty but still sent, because its count was announced.
  const std::size_t count =
      std::min<std::size_t>(text.size() / kResumeChunkText + 1, kResumeChunkSlots);
  std::vector<std::string> chunks;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view piece =
        text.substr(std::min(text.size(), i * kResumeChunkText), kResumeChunkText);
    chunks.push_back(std::to_string(i) + ' ' + std::to_string(count) + " |" + std::string(piece));
  }
  return chunks;
}

// Gives nullopt until the last missing chunk arrives, then the joined text. Chunks may come in
// either order, and a repeated index overwrites its slot.
std::optional<std::string> ResumeChunkAssembler::Accept(const ResumeText& chunk) {
  // The range test must come before the slots are written, because the index is used directly on
  // fixed arrays.
  if (chunk.count < 1 || chunk.count > kResumeChunkSlots || chunk.index < 0 ||
      chunk.index >= chunk.count)
    return std::nullopt;
  // After Clear the count is 0, so the first chunk of a text also takes this path and sets it.
  if (chunk.count != count_) {
    Clear();
    count_ = chunk.count;
  }
  slots_[chunk.index] = chunk.text.substr(0, kResumeChunkText);
  have_[chunk.index] = true;
  for (int i = 0; i < count_; ++i) {
    if (!have_[i]) return std::nullopt;
  }
  std::string joined;
  for (int i = 0; i < count_; ++i)
    joined += slots_[i];
  // Empties the slots, so that the next text cannot be completed with pieces of this one.
  Clear();
  return joined;
}

void ResumeChunkAssembler::Clear() {
  count_ = 0;
  for (int i = 0; i < kResumeChunkSlots; ++i) {
    slots_[i].clear();
    have_[i] = false;
  }
}

// Checks that both lists are in order, then compares their common part and keeps the longer list.
// With 10 local and 12 remote moves that agree on the first 10, the remote list is the result; a
// difference at index 7 gives ok false and conflict ply 7.
ResumeMerge ReconcileResumeMoves(const std::vector<MoveWire>& local,
                                 const std::vector<MoveWire>& remote) {
  ResumeMerge merge;
  const int badLocal = FirstPlyOutOfPlace(local);
  const int badRemote = FirstPlyOutOfPlace(remote);
  if (badLocal >= 0 || badRemote >= 0) {
    // Takes the earlier of the two faults, where -1 means that list has none: -1 and 4 give 4, 6
    // and 4 give 4.
    merge.firstConflictPly = badLocal < 0    ? badRemote
                             : badRemote < 0 ? badLocal
                                             : std::min(badLocal, badRemote);
    return merge;
  }
  const std::size_t common = std::min(local.size(), remote.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (!SameResumeMove(local[i], remote[i])) {
      merge.firstConflictPly = static_cast<int>(i);
      return merge;
    }
  }
  merge.ok = true;
  // At equal length the local list wins, so its times and ids are the ones kept. An empty list on
  // one side yields the other side's whole list.
  merge.moves = local.size() >= remote.size() ? local : remote;
  return merge;
}

ResumeVerdict CompareResumedPositions(std::string_view localFen, std::string_view remoteFen) {
  Board88 localBoard;
  Board88 remoteBoard;
  int localSide = 0;
  int remoteSide = 0;
  // The parsed move numbers take no part in the comparison: both positions are written out with
  // the same 1, so a differing move number alone does not adjourn the game.
  int localMove = 1;
  int remoteMove = 1;
  if (ParseFen(localFen, localBoard, localSide, localMove) != kFenOk ||
      ParseFen(remoteFen, remoteBoard, remoteSide, remoteMove) != kFenOk)
    return ResumeVerdict::kAdjourn;
  // The same position: pieces, side to move, castling and en passant.
  if (localSide != remoteSide ||
      WriteFen(localBoard, localSide, 1, true) != WriteFen(remoteBoard, remoteSide, 1, true))
    return ResumeVerdict::kAdjourn;
  return ResumeVerdict::kResume;
}

// Says yes for just two endings, so that the two players do not both score the same game: when one
// claims after waiting, the other sees kOpponentClaimed and gets false.
bool MayClaimStoredGame(ResumeEnd end) {
  switch (end) {
    case ResumeEnd::kLocalWaitExpired:
    case ResumeEnd::kOpponentResigned:
      return true;
    case ResumeEnd::kOpponentBusy:
    case ResumeEnd::kOpponentClaimed:
    case ResumeEnd::kRoomNeverAppeared:
      return false;
  }
  // A value outside the enumeration claims nothing.
  return false;
}

}  // namespace qv
