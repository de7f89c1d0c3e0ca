// A tolerant reader of game texts in English, German or French: score sheets,
// annotated game texts, PGN files and the program's own column export. It
// replays the moves on a scratch board from the initial position, hands every
// move and every comment to callbacks, and fills a small record of the game's
// information from tag words found before the first move. The opening-book
// import reads PGN files through it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "chess/board.h"
#include "chess/files/pgn_lines.h"

namespace qv {

// Results of the information record.
constexpr std::int16_t kImportWhiteWon = 16;
constexpr std::int16_t kImportBlackWon = 32;
constexpr std::int16_t kImportDraw = 0;
constexpr std::int16_t kImportUnknown = -1;

// Each text keeps what a field of the given size (with its zero) holds, in
// characters of the files' text (FitFileText, text_encoding.h).
struct ImportGameInfo {
  std::string white;    // 32
  std::string black;    // 32
  std::string site;     // 50
  std::string event;    // 50
  std::string date;     // 20
  std::string scoring;  // 80
  std::string round;    // 20
  std::string title;    // 80
  std::int16_t result = kImportUnknown;
};

struct ImportOptions {
  std::uint8_t tolerant = 0;      // text that is no move goes to the comments
  std::uint8_t headerBlocks = 0;  // a header block first; empty lines switch
  std::uint8_t columnText = 0;    // the program's column export
  std::uint8_t fullParsing = 0;   // match with ParseMoveText (one match counts)
  std::uint8_t placeholders = 0;  // move tokens begin with '-' and are only counted
  // From this many plies on, move tokens are only counted (0: all are played):
  // a reader that needs a game's opening and length skips the rest's matching.
  std::uint16_t countFrom = 0;
};

// The comment callback's answer is not used by the reader.
using ImportCommentCallback = std::function<int(const std::string& text)>;
using ImportMoveCallback = std::function<void(const MoveRecord& move)>;

struct ImportError {
  int code = 0;  // 0, or 2 to 5 (messages 616 + code)
  int line = 0;
  int position = 0;  // in the line, from 0
  std::string text;
};

// Reads one game. language: the notation language of the text. readFirstLine
// starts a new text (the line counter is set to 0); a following game's first
// line, once read, is handed back to the source for the next call. Returns 1
// when the source ended, 0 when another game follows or on an error.
int ReadGameTextMultiLang(int language, ImportGameInfo& info, const ImportOptions& options,
                          bool readFirstLine, PgnLineSource& source,
                          const ImportCommentCallback& onComment, const ImportMoveCallback& onMove,
                          ImportError& error);

// --- helpers ---

// Takes the tag words and their values out of text into info.
void ParseImportTagWords(std::string& text, ImportGameInfo& info);
// 16, 32, 0 or -1; "resigns" counts for the side that moved at plyIndex.
int ImportResultFromText(std::string_view text, int plyIndex);
bool IsImportGameStart(std::string_view line, bool insideComment);
// The title from date, players, event, round and site (at most 79 characters).
std::string ImportGameTitle(const ImportGameInfo& info);

}  // namespace qv
