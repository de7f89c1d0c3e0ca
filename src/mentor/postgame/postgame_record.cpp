#include "mentor/postgame/postgame_record.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

#include "app/app_state.h"
#include "app/users.h"
#include "chess/byte_image.h"
#include "chess/notation.h"
#include "game/chess_clock.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/game_services.h"
#include "mentor/commentary/book_services.h"
#include "mentor/postgame/postgame_services.h"
#include "platform/native_path.h"

namespace qv {

namespace {

// FILETIME counts 100 ns steps from 1601-01-01.
constexpr std::int64_t kFileTimePerDay = 864000000000LL;
// Days from 1970-01-01 to a civil date (proleptic Gregorian).
constexpr std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2 ? 1 : 0;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}
constexpr std::int64_t kDaysTo1601 = DaysFromCivil(1601, 1, 1);

bool IsLeapYear(unsigned y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

unsigned DaysInMonth(unsigned y, unsigned m) {
  static constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

// The numbers of a date tag, read as unsigned 16-bit values separated by "-"
// or blanks; none when anything else stands between them or a number does
// not fit.
std::optional<std::array<unsigned, 3>> ReadDateNumbers(std::string_view tag) {
  std::array<unsigned, 3> numbers{};
  std::size_t count = 0;
  std::size_t i = 0;
  while (i < tag.size()) {
    const char c = tag[i];
    if (c == '-' || c == ' ' || c == '\t') {
      ++i;
      continue;
    }
    if (c < '0' || c > '9' || count == numbers.size()) return std::nullopt;
    unsigned value = 0;
    while (i < tag.size() && tag[i] >= '0' && tag[i] <= '9') {
      value = value * 10 + static_cast<unsigned>(tag[i] - '0');
      if (value > 0xFFFF) return std::nullopt;
      ++i;
    }
    numbers[count++] = value;
  }
  if (count != numbers.size()) return std::nullopt;
  return numbers;
}

bool IsWhiteUser(const GameRecord& game, const UserRecord& user) {
  return EqualsNoCase(FixedText(user.name), game.white.name);
}

// Time-control types whose clock shows the time left rather than the time used.
bool CountsDown(int type) {
  return type == 1 || type == 4 || type == 5 || type == 6;
}

// The opening of the last game recorded, for its report.
GameOpening& TheLastOpening() {
  static GameOpening opening;
  return opening;
}

void TellNotSaved(const std::string& path) {
  if (Services().ShowMessageBox)
    Services().ShowMessageBox(
        "The game could not be added to your statistics file \"" + path + "\". Its record is lost.",
        kMbOk);
}

}  // namespace

std::array<std::uint8_t, kPostGameRecordSize> EncodePostGameRecord(const PostGameRecord& r) {
  std::array<std::uint8_t, kPostGameRecordSize> image{};
  const std::span<std::uint8_t> out(image);
  PutU32LE(out, 0, static_cast<std::uint32_t>(r.gameDate));
  PutU32LE(out, 4, static_cast<std::uint32_t>(r.gameDate >> 32));
  PutTextField(out, 8, 32, r.opponent, kPostGameNameChars);
  PutI32LE(out, 40, r.outcome);
  PutI32LE(out, 44, r.result);
  PutI32LE(out, 48, r.ratingBefore);
  PutI32LE(out, 52, r.ratingAfter);
  PutI32LE(out, 56, r.opening);
  PutI32LE(out, 60, r.bookPlies);
  PutI32LE(out, 64, r.plies);
  PutU32LE(out, 68, r.flags);
  PutI32LE(out, 72, r.userSide);
  PutI32LE(out, 76, r.whiteType);
  PutI32LE(out, 80, r.whiteBase);
  PutI32LE(out, 84, r.whiteMoves);
  PutI32LE(out, 88, r.blackType);
  PutI32LE(out, 92, r.blackBase);
  PutI32LE(out, 96, r.blackMoves);
  PutI32LE(out, 100, r.userClock);
  PutI32LE(out, 104, r.blunders);
  const auto written = static_cast<std::uint64_t>(r.writtenAt);
  PutU32LE(out, 108, static_cast<std::uint32_t>(written));
  PutU32LE(out, 112, static_cast<std::uint32_t>(written >> 32));
  std::copy(r.missing.begin(), r.missing.end(), image.begin() + 116);
  return image;
}

std::uint64_t GameDateFileTime(std::string_view dateTag) {
  const auto numbers = ReadDateNumbers(dateTag);
  if (!numbers) return 0;
  const unsigned month = (*numbers)[0], day = (*numbers)[1], year = (*numbers)[2];
  // The FILETIME calendar: years 1601 to 30827.
  if (year < 1601 || year > 30827 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month))
    return 0;
  const std::int64_t days = DaysFromCivil(year, month, day) - kDaysTo1601;
  return static_cast<std::uint64_t>(days * kFileTimePerDay);
}

std::array<std::uint8_t, 12> MissingPieces(const Board88& board) {
  std::array<std::uint8_t, 12> missing{};
  std::array<std::array<int, 6>, 2> present{};
  bool any = false;
  for (int square = 0; square < 128; ++square) {
    if (!OnBoard(square)) continue;
    const int piece = board[square];
    const int kind = KindOf(piece);
    const int colour = ColourOf(piece);
    if (piece == 0 || kind > kPawn || (colour != kWhite && colour != kBlack)) continue;
    ++present[colour == kWhite ? 0 : 1][static_cast<std::size_t>(kind)];
    any = true;
  }
  if (!any) return missing;
  static constexpr std::array<int, 6> kInitial = {1, 1, 2, 2, 2, 8};
  for (std::size_t side = 0; side < 2; ++side) {
    int pawns = present[side][kPawn];
    for (std::size_t kind = kQueen; kind < kPawn; ++kind) {
      const int have = present[side][kind];
      if (have > kInitial[kind]) {
        pawns += have - kInitial[kind];  // promoted pawns are not missing
      } else {
        missing[side * 6 + kind] = static_cast<std::uint8_t>(kInitial[kind] - have);
      }
    }
    missing[side * 6 + kPawn] = static_cast<std::uint8_t>(std::max(0, kInitial[kPawn] - pawns));
  }
  return missing;
}

int CountUserBlunders(std::span<const MoveEvaluation> list, int userSide, int threshold) {
  int count = 0;
  std::int64_t previous = 0;
  for (const MoveEvaluation& entry : list) {
    const std::int64_t score = entry.score;
    if (entry.colour == userSide && std::llabs(score - previous) > threshold &&
        (score < 500 || previous < 500))
      ++count;
    previous = score;
  }
  return count;
}

GameOpening FindGameOpening(std::span<const MoveRecord> moves) {
  GameOpening opening;
  int j = 0;
  std::string text;
  while (j < static_cast<int>(moves.size()) && BookLineText(moves.data(), j + 1, text)) {
    opening.text = text;
    ++j;
  }
  if (opening.text.empty()) return opening;
  opening.bookPlies = j;
  std::string note = TranspositionComment();
  StripBraceCommands(note);
  bool transposed = false;
  if (!note.empty()) {
    const std::size_t at = opening.text.find(note);
    if (at != std::string::npos) {
      opening.text.resize(at);
      transposed = true;
    }
  }
  const PostGameServices& book = ThePostGameServices();
  const int count = book.bookOpeningCount ? std::max(0, book.bookOpeningCount()) : 0;
  for (int i = 0; i < count && book.bookOpeningName; ++i) {
    const std::string name = book.bookOpeningName(i);
    if (name.empty()) break;
    if (name == opening.text) {
      opening.index = transposed ? i + count : i;
      opening.storedPlies = j;
      break;
    }
  }
  return opening;
}

const GameOpening& LastGameOpening() {
  return TheLastOpening();
}

void SetLastGameOpening(const GameOpening& opening) {
  TheLastOpening() = opening;
}

PostGameRecord MakePostGameRecord(GameRecord* game, const UserRecord& user, int outcome,
                                  int ratingChange, std::time_t now) {
  PostGameRecord r;
  r.gameDate = GameDateFileTime(game->header.DateTag());
  const bool white = IsWhiteUser(*game, user);
  r.opponent = white ? game->black.name : game->white.name;
  r.userSide = white ? kWhite : kBlack;
  r.outcome = outcome;
  r.result = GameResultOf(game);
  r.ratingAfter = user.overallRating;
  r.ratingBefore = user.overallRating - ratingChange;
  r.plies = std::max(0, TreeMainLineLength(game->tree));
  r.flags = game->flags;
  const TimeControl& w = game->white.timeControl;
  const TimeControl& b = game->black.timeControl;
  r.whiteType = w.type;
  r.whiteBase = w.base;
  r.whiteMoves = w.movesOrIncrement;
  r.blackType = b.type;
  r.blackBase = b.base;
  r.blackMoves = b.movesOrIncrement;
  if ((game->flags & kClocksStopped) != 0)
    r.userClock = -1;
  else if (CountsDown(white ? w.type : b.type))
    r.userClock = ClockTimeLeft(*game, white ? 1 : 0);
  else
    r.userClock = ClockUsedTime(*game, white ? 1 : 0);

  // The opening: at most the first 512 plies are looked up, as many as a
  // book can hold and more.
  std::vector<MoveRecord> line = CopyMainLine(game);
  if (line.size() > 512) line.resize(512);
  const GameOpening opening = FindGameOpening(line);
  SetLastGameOpening(opening);
  r.opening = opening.index;
  r.bookPlies = opening.storedPlies;

  if (game->pgaList != nullptr) {
    // Scores of moves taken back past the current ply are no longer the game's.
    std::vector<MoveEvaluation>& list = *game->pgaList;
    const auto played = static_cast<std::size_t>(std::max(0, CurrentPly(game)));
    if (list.size() > played) list.resize(played);
    r.blunders = CountUserBlunders(list, r.userSide, BlunderAlertThreshold());
  }
  r.missing = MissingPieces(game->board);
  r.writtenAt = static_cast<std::int64_t>(now);
  return r;
}

std::string PostGameFilePath(std::string_view userName) {
  const std::string name(userName);
  if (!IsPlainPathComponent(name) || TheAppState() == nullptr) return {};
  return ResolveDataPath(UsersFolder(), name + "/" + name + ".ppts");
}

int AppendPostGameRecord(GameRecord* game, UserRecord* user, int outcome, int ratingChange) {
  if (game == nullptr || user == nullptr) return 0;
  const std::string path = PostGameFilePath(FixedText(user->name));
  if (path.empty()) {
    TellNotSaved(FixedText(user->name) + ".ppts");
    return 0;
  }
  const PostGameRecord record =
      MakePostGameRecord(game, *user, outcome, ratingChange, std::time(nullptr));
  const auto image = EncodePostGameRecord(record);

  std::error_code error;
  const std::uintmax_t before =
      std::filesystem::exists(path, error) ? std::filesystem::file_size(path, error) : 0;
  if (error) {
    TellNotSaved(path);
    return 0;
  }
  bool written = false;
  {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    if (out) {
      out.write(reinterpret_cast<const char*>(image.data()),
                static_cast<std::streamsize>(image.size()));
      out.flush();
      written = static_cast<bool>(out);
    }
  }
  if (!written) {
    // A record written in part would shift every record after it: the file
    // goes back to the records it held.
    if (std::filesystem::exists(path, error)) std::filesystem::resize_file(path, before, error);
    TellNotSaved(path);
    return 0;
  }
  return 1;
}

void RecordMoveEvaluation(GameRecord* game, int ply, int mover, int score) {
  if (game == nullptr || game->pgaList == nullptr || ply < 1) return;
  std::vector<MoveEvaluation>& list = *game->pgaList;
  const auto index = static_cast<std::size_t>(ply - 1);
  if (list.size() <= index)
    list.push_back({ply, mover, score});
  else
    list[index] = {ply, mover, score};
}

}  // namespace qv
