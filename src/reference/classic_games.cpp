#include "reference/classic_games.h"

#include <algorithm>
#include <cctype>

#include "app/app_state.h"
#include "chess/files/pgn_index.h"
#include "game/engine_slot.h"
#include "game/game_cursor.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/game_text.h"
#include "game/pgn_reader.h"
#include "platform/native_path.h"

namespace qv {
namespace {

// Replay games: the clocks stand and the game reports no result of its own.
constexpr std::uint32_t kFamousGameFlags = kClocksStopped | kNoClockNoResult | kEnginesWait;
constexpr int kNoClockTimeControl = 7;

std::string Lower(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

void PutU32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The index the reader just scanned, kept beside the collection so that the
// next opening can take it at once. A folder that cannot be written leaves
// the reader's temporary index in use.
void KeepScannedIndex(const std::string& path) {
  PgnIndex& index = OpenPgnIndexState();
  if (!index.IsOpen() || index.UsedIndexFile()) return;
  std::string bytes;
  for (const PgnIndexEntry& entry : index.Entries()) {
    PutU32(bytes, static_cast<std::uint32_t>(entry.offset));
    PutU32(bytes, static_cast<std::uint32_t>(entry.line));
  }
  WriteFileAtomic(PgnIndexPath(path), bytes);
}

EngineSlot Person(int role) {
  EngineSlot slot;
  slot.kind = kHumanPlayer;
  slot.role = role;
  slot.timeControl.type = kNoClockTimeControl;
  return slot;
}

}  // namespace

std::uint8_t SBoardPieceCode(int piece) {
  if (piece == 0) return 0;
  const int kind = KindOf(piece);
  if (kind > kPawn) return 0;
  return static_cast<std::uint8_t>((ColourOf(piece) == kWhite ? 14 : 6) - kind);
}

ClassicBoardSquares BoardToSBoardSquares(const Board88& board) {
  ClassicBoardSquares squares{};
  for (int rank = 0; rank < 8; ++rank)
    for (int file = 0; file < 8; ++file)
      squares[static_cast<std::size_t>(file + 8 * rank)] =
          SBoardPieceCode(board[112 - 16 * rank + file]);
  return squares;
}

std::string ClassicGamesFile() {
  return ResolveDataPath(ProgramFolder(), "data\\tdata\\ClassicGames.PGN");
}

int OpenClassicGames(const std::string& path) {
  ClosePgnIndex();
  int count = 0;
  OpenPgnIndex(path, count);
  if (!OpenPgnIndexState().IsOpen()) return -1;
  KeepScannedIndex(path);
  return count;
}

std::vector<ClassicGameLine> ListClassicGames(const std::string& path, const std::string& filter) {
  std::vector<ClassicGameLine> lines;
  const int count = OpenClassicGames(path);
  if (count < 0) return lines;
  const std::string wanted = Lower(filter);
  GameRecord* scratch = NewFamousRoomGame();
  if (scratch == nullptr) {
    ClosePgnIndex();
    return lines;
  }
  for (int number = 0; number < count; ++number) {
    std::string title;
    if (ReadPgnGameTitle(scratch, title, number) != kPgnReadOk) continue;
    if (wanted.empty() || Lower(title).find(wanted) != std::string::npos)
      lines.push_back({title, number});
  }
  DestroyGame(scratch);
  ClosePgnIndex();
  std::stable_sort(lines.begin(), lines.end(),
                   [](const ClassicGameLine& a, const ClassicGameLine& b) {
                     return Lower(a.title) < Lower(b.title);
                   });
  return lines;
}

GameRecord* NewFamousRoomGame() {
  const EngineSlot white = Person(kRoleWhite);
  const EngineSlot black = Person(kRoleBlack);
  return CreateGame(kFamousGameFlags, nullptr, &white, &black, nullptr, nullptr, nullptr, kWhite, 1,
                    0);
}

bool ReadClassicGame(const std::string& path, GameRecord* game, int number) {
  if (game == nullptr || number < 0) return false;
  const int count = OpenClassicGames(path);
  const bool read = count > number && ReadPgnGameAt(game, number) == kPgnReadOk;
  ClosePgnIndex();
  // An old score often ends with "*" and says in its last comment who gave up.
  if (read && game->result == kResultRunning) ResultFromLastComment(game);
  return read;
}

GameRecord* LoadClassicGame(const std::string& path, int number) {
  GameRecord* game = NewFamousRoomGame();
  if (game == nullptr) return nullptr;
  if (!ReadClassicGame(path, game, number)) {
    DestroyGame(game);
    return nullptr;
  }
  return game;
}

bool PreviewClassicGame(const std::string& path, int number, ClassicPreview& out) {
  GameRecord* game = LoadClassicGame(path, number);
  if (game == nullptr) return false;
  out.note = JoinNoteLines(game->header.Remarks());
  while (StepForward(game) != nullptr) {
  }
  out.squares = BoardToSBoardSquares(game->board);
  DestroyGame(game);
  return true;
}

std::string JoinNoteLines(std::string_view note) {
  std::string joined;
  std::size_t i = 0;
  while (i < note.size()) {
    const char c = note[i];
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
      joined += c;
      ++i;
      continue;
    }
    // A run of blanks: count the line breaks in it (CR LF, LF or CR alone).
    int breaks = 0;
    std::size_t end = i;
    for (; end < note.size(); ++end) {
      const char b = note[end];
      if (b == '\n') {
        ++breaks;
      } else if (b == '\r') {
        ++breaks;
        if (end + 1 < note.size() && note[end + 1] == '\n') ++end;
      } else if (b != ' ' && b != '\t') {
        break;
      }
    }
    if (joined.empty() || end == note.size()) {
      // Blanks before or after the text are dropped.
    } else if (breaks == 0) {
      joined.append(note.substr(i, end - i));
    } else {
      joined += breaks == 1 ? " " : "\n\n";
    }
    i = end;
  }
  return joined;
}

}  // namespace qv
