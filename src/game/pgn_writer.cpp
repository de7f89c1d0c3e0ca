/*
 * Turns a game record into portable game notation and delivers it piece by piece to a sink.
 * ExportPgn writes the tags straight to the sink, then sends comments, moves and result through a
 * PgnLineWrapper, with MoveTextWriter walking the tree. SavePgnFile puts a PgnFileSink underneath,
 * which holds text back until a line is complete and then picks the encoding, so Finish has to run
 * before the file is flushed and closed. Counting and string output run the same export without
 * variations. Failures are remembered along the way and reported in the final code.
 */
#include "game/pgn_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "app/text_table.h"
#include "chess/fen.h"
#include "chess/language.h"
#include "chess/notation.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "platform/text_encoding.h"

namespace qv {
namespace {

// Follows first children in a loop and calls itself only for variations, so recursion grows with
// the nesting of variations and not with the length of the game. The board is passed by value,
// which gives each variation its own copy to play on.
struct MoveTextWriter {
  GameRecord* game;
  PgnLineWrapper& wrap;
  int commentSet;
  bool variations;
  int plyBase;  // 2 * (start move number - 1), plus 1 when Black moved first

  // Writes the line that starts with node, played from board by side.
  void WriteLine(const MoveTreeNode* node, Board88 board, int side, int plyOffset,
                 bool numberNeeded, bool variationStart) {
    for (;;) {
      const MoveRecord& move = node->record;
      // An even d is a White move. If Black starts at move 12, plyBase is 23: the first move has d
      // = 23 and is written "12...", the next has d = 24 and is written "13.".
      const int d = plyOffset + plyBase;
      const std::string text = MoveToText(board, move, side, kStyleAlgebraic);
      char number[32];
      std::string piece;
      if (d % 2 == 0) {
        std::snprintf(number, sizeof number, "%d.", d / 2 + 1);
        piece = number + text + " ";
      } else if (numberNeeded) {
        std::snprintf(number, sizeof number, "%d...", d / 2 + 1);
        piece = number + text + " ";
      } else {
        piece = text + " ";
      }
      wrap.Write(piece, false);
      numberNeeded = false;
      if (commentSet >= 0) {
        // move is a reference into the node, so this passes the address of the record in the tree,
        // not that of a local copy.
        const char* comment = TreeMoveComment(game->tree, &move, commentSet);
        if (comment != nullptr && *comment != '\0') {
          wrap.Write("\n{" + PgnCommentText(comment, commentSet) + "} ", true);
          numberNeeded = true;
        }
      }
      // Alternatives hang on the first child as its siblings, so they are written once, after the
      // move they replace. This has to come before MakeMove below, because they start from the
      // position in which that move had not yet been played.
      if (variations && !variationStart && node->parent != nullptr &&
          node->parent->firstChild == node && node->nextSibling != nullptr) {
        for (const MoveTreeNode* alt = node->nextSibling; alt != nullptr; alt = alt->nextSibling) {
          wrap.Write("( ", false);
          WriteLine(alt, board, side, plyOffset, true, true);
          wrap.Write(") ", false);
        }
        // After a comment or a variation Black's next move needs its number again, as in "12...",
        // since the move text was interrupted.
        numberNeeded = true;
      }
      variationStart = false;
      // The move is played from a copy, so the record in the tree stays as it is.
      MoveRecord played = move;
      MakeMove(played, board);
      side = OtherSide(side);
      node = node->firstChild;
      if (node == nullptr) return;
      ++plyOffset;
    }
  }
};

// The format's value of a tag whose value is not known.
std::string OrUnknown(const std::string& value) {
  return value.empty() ? std::string("?") : value;
}

// The player-type tag's value: "program" for a computer player; nothing
// for a person, whom a reader takes by default.
std::string PgnPlayerType(const EngineSlot& slot) {
  return slot.kind == kEnginePlayer ? std::string("program") : std::string();
}

// Any byte beyond ASCII: a code-page character or a part of a UTF-8 one.
bool HasHighBytes(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; });
}

// The local date in the form PgnDate gives, without leading zeros. tm_year counts from 1900 and
// tm_mon from 0, hence the two additions.
std::string TodayText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%d.%d.%d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday);
  return text;
}

}  // namespace

// Has to run before anything is written, since the length found here marks where the earlier games
// end. When the seek fails kept_ stays -1, and a failed append is then not cut back.
PgnFileSink::PgnFileSink(std::FILE* file) : file_(file) {
  if (std::fseek(file_, 0, SEEK_END) == 0) kept_ = std::max(0L, std::ftell(file_));
}

// failed_ is never reset, so one short write makes every later call return false, even one with no
// bytes.
bool PgnFileSink::WriteBytes(std::string_view bytes) {
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
    failed_ = true;
  return !failed_;
}

// The flush brings this sink's own buffered lines into the file first, so they are read back too.
// The error state is taken before clearerr wipes it along with the end-of-file mark.
bool PgnFileSink::ReadAll(std::string& bytes) {
  bytes.clear();
  if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0) return false;
  char buffer[65536];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file_)) > 0;)
    bytes.append(buffer, got);
  const bool read = std::ferror(file_) == 0;
  std::clearerr(file_);
  // Writing goes on at the end.
  return std::fseek(file_, 0, SEEK_END) == 0 && read;
}

// One line that is not well-formed UTF-8 settles it as code page at once. UTF-8 is reported only
// after every line has passed and at least one held a high byte; pure ASCII leaves the choice
// open.
PgnFileSink::Encoding PgnFileSink::EncodingInFile() {
  std::string bytes;
  // A file that cannot be read back is taken as new.
  if (!ReadAll(bytes)) return Encoding::kUndecided;
  bool utf8 = false;
  for (std::size_t start = 0; start < bytes.size();) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    const std::string_view line(bytes.data() + start, end - start);
    if (!IsWellFormedUtf8(line)) return Encoding::kCodePage;
    utf8 = utf8 || HasHighBytes(line);
    start = end + 1;
  }
  return utf8 ? Encoding::kUtf8 : Encoding::kUndecided;
}

// Reads and converts everything in memory before the file is emptied. The earlier games and this
// sink's own lines are converted separately, so that kept_ can move to the new border: if three
// characters of the earlier part grow from one byte to two, 100 becomes 103.
bool PgnFileSink::TurnIntoUtf8() {
  std::string bytes;
  if (!ReadAll(bytes)) return false;
  // Each line as the readers take it: UTF-8 as it is, any other as code page.
  auto convert = [](std::string_view part) {
    std::string out;
    out.reserve(part.size() + part.size() / 8);
    // The bound includes part.size() so that a part ending in a newline gets one last empty turn
    // and leaves through the break, with no newline added or lost.
    for (std::size_t start = 0; start <= part.size();) {
      std::size_t end = part.find('\n', start);
      const bool last = end == std::string_view::npos;
      if (last) end = part.size();
      out += FromFileText(part.substr(start, end - start));
      if (last) break;
      out += '\n';
      start = end + 1;
    }
    return out;
  };
  const std::size_t kept =
      kept_ < 0 ? std::size_t{0} : std::min(bytes.size(), static_cast<std::size_t>(kept_));
  const std::string before = convert(std::string_view(bytes).substr(0, kept));
  const std::string after = convert(std::string_view(bytes).substr(kept));
  // The flush comes before the truncation, so no buffered bytes can land in the emptied file
  // afterwards.
  if (std::fflush(file_) != 0 || ftruncate(fileno(file_), 0) != 0 ||
      std::fseek(file_, 0, SEEK_SET) != 0) {
    failed_ = true;
    return false;
  }
  kept_ = static_cast<long>(before.size());
  return WriteBytes(before) && WriteBytes(after);
}

bool PgnFileSink::Write(std::string_view line) {
  // ASCII is the same in both, and bytes that are no UTF-8 (codes of the
  // chess fonts) are kept as they are in both.
  if (!IsWellFormedUtf8(line) || !HasHighBytes(line)) return WriteBytes(line);
  // The file is examined once, at the first line whose encoding matters. Plain ASCII output never
  // causes it to be read back.
  if (!encodingRead_) {
    encodingRead_ = true;
    encoding_ = EncodingInFile();
  }
  if (encoding_ != Encoding::kUtf8) {
    // A changed text means that the code page could hold it. An unchanged one still has its high
    // bytes, so it can only go out as UTF-8; an undecided file needs no conversion for that, only
    // the switch of encoding_.
    const std::string stored = ToFileText(line);
    if (stored != line) {
      encoding_ = Encoding::kCodePage;
      return WriteBytes(stored);
    }
    // The code page cannot hold this text: the whole file becomes UTF-8.
    if (encoding_ == Encoding::kCodePage && !TurnIntoUtf8()) return false;
    encoding_ = Encoding::kUtf8;
  }
  return WriteBytes(line);
}

// Pieces may end anywhere, even inside a UTF-8 character, so only complete lines go to Write.
// Given "[A]\n1." it writes "[A]" with its newline and keeps "1." for the next call.
bool PgnFileSink::Put(std::string_view piece) {
  if (failed_) return false;
  unfinished_.append(piece);
  std::size_t start = 0;
  for (std::size_t end = unfinished_.find('\n'); end != std::string::npos;
       end = unfinished_.find('\n', start)) {
    if (!Write(std::string_view(unfinished_).substr(start, end - start)) || !WriteBytes("\n"))
      return false;
    start = end + 1;
  }
  unfinished_.erase(0, start);
  return true;
}

// Writes what is left after the last newline. With nothing left it still reports whether an
// earlier write failed.
bool PgnFileSink::Finish() {
  if (failed_) return false;
  const bool written = Write(unfinished_);
  unfinished_.clear();
  return written;
}

// --- helpers ---

std::string EscapePgnTagValue(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (const char c : value) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

bool PgnTag(PgnSink& sink, std::string_view name, std::string_view value, bool always) {
  if (!always && value.empty()) return true;
  std::string line = "[";
  line.append(name);
  line += " \"";
  line += EscapePgnTagValue(value);
  line += "\"]\n";
  return sink.Put(line);
}

std::string PgnDate(const std::string& headerDate) {
  int month = 0, day = 0, year = 0, used = 0;
  // %n stores how many characters were read and is not counted in the 3. Comparing it with the
  // size rejects trailing text: "3-15-1998" uses all 9 characters and becomes "1998.3.15", while
  // "3-15-1998 ?" is returned unchanged.
  if (std::sscanf(headerDate.c_str(), "%d-%d-%d%n", &month, &day, &year, &used) == 3 &&
      static_cast<std::size_t>(used) == headerDate.size() && month >= 1 && month <= 12 &&
      day >= 1 && day <= 31 && year >= 1000 && year <= 2200) {
    char text[40];
    std::snprintf(text, sizeof text, "%d.%d.%d", year, month, day);
    return text;
  }
  if (!headerDate.empty()) return headerDate;
  return TodayText();
}

std::string PgnResult(int code) {
  switch (code) {
    case 1:
    case 10:
    case 12:
    case 22:
      return "0-1";
    case 2:
    case 11:
    case 13:
    case 23:
      return "1-0";
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
      return "1/2-1/2";
    default:
      // Running, adjourned, aborted and every code without a PGN result.
      return "*";
  }
}

// base is in milliseconds, and movesOrIncrement is a number of moves for types 0 and 1 but
// milliseconds for type 5. A base of 300000 with 2000 gives "300+2" there; a base of 7200000 with
// 40 moves gives "40/7200" for type 0.
std::string PgnTimeControl(GameRecord* game) {
  const TimeControl& tc = game->white.timeControl;
  char text[64];
  switch (tc.type) {
    case 0:
    case 1:
      std::snprintf(text, sizeof text, "%d/%d", tc.movesOrIncrement, tc.base / 1000);
      return text;
    case 2:
      if (tc.base / 1000 <= 0) return "?";
      std::snprintf(text, sizeof text, "1/%d", tc.base / 1000);
      return text;
    case 3:
    case 4:
      std::snprintf(text, sizeof text, "%d", tc.base / 1000);
      return text;
    case 5:
      std::snprintf(text, sizeof text, "%d+%d", tc.base / 1000, tc.movesOrIncrement / 1000);
      return text;
    case 6:
      std::snprintf(text, sizeof text, "*%d", tc.base / 1000);
      return text;
    case 7:
      return "-";
    default:
      return "?";
  }
}

// "a}b{c" becomes "ab{c}": the first brace closes nothing and is dropped, and the one still open
// at the end is closed.
std::string BalancedPgnComment(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  int depth = 0;
  for (const char c : text) {
    if (c == '{') {
      ++depth;
    } else if (c == '}') {
      if (depth == 0) continue;
      --depth;
    }
    out += c;
  }
  out.append(static_cast<std::size_t>(depth), '}');
  return out;
}

// Text inside a group is copied at first and cut off again when the outermost brace closes.
// "x{y{z}}w" gives "xw", because the inner brace only lowers depth to 1; "a{b" never gets back to
// 0 and gives "ab".
std::string CommentWithoutBraceGroups(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  int depth = 0;
  std::size_t groupStart = 0;  // where the outermost open group began in out
  for (const char c : text) {
    if (c == '{') {
      if (depth++ == 0) groupStart = out.size();
      continue;
    }
    if (c == '}') {
      if (depth > 0 && --depth == 0) out.resize(groupStart);
      continue;
    }
    out += c;
  }
  // A group never closed is not a command: its words stay, its brace goes.
  return out;
}

std::string PgnCommentText(std::string_view text, int commentSet) {
  return commentSet == kCommentHidden ? BalancedPgnComment(text) : CommentWithoutBraceGroups(text);
}

// A refused line is dropped and writing goes on, so callers need to ask Failed() only once, at the
// end.
void PgnLineWrapper::Emit() {
  if (!sink_.Put(line_)) failed_ = true;
  line_.clear();
}

void PgnLineWrapper::Write(std::string_view text, bool flush) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    // The search starts one past pos, so each segment after the first carries its leading blank:
    // "e4 e5 " splits into "e4", " e5" and " ".
    std::size_t end = text.find(' ', pos + 1);
    if (end == std::string_view::npos) end = text.size();
    std::string_view segment = text.substr(pos, end - pos);
    pos = end;
    // With 126 characters in the line and a width of 128, " Nf3" does not fit: the blank ends the
    // old line and "Nf3" starts the new one. A single word longer than the width is written whole.
    if (line_.size() + segment.size() > width_) {
      // The blank at the break stays at the end of the line, so a wrapped
      // comment reads back with its blank.
      if (!segment.empty() && segment[0] == ' ') {
        line_ += ' ';
        segment.remove_prefix(1);
      }
      line_ += '\n';
      Emit();
    }
    line_.append(segment);
  }
  if (flush) {
    line_ += '\n';
    Emit();
  }
}

// --- export ---

int ExportPgn(PgnSink& sink, GameRecord* game, int commentSet, int withVariations) {
  if (game == nullptr) return kPgnNoGame;
  // An unknown set counts as no comments, so the set lookups below get only a valid index.
  if (commentSet < -1 || commentSet >= kCommentSetCount) commentSet = -1;
  // Held for the whole export, so the tree cannot change under the walk for other users of the
  // lock. It is recursive, so a thread that already holds it may export.
  std::lock_guard<std::recursive_mutex> guard(game->tree->lock);
  const GameHeader& header = game->header;
  bool ok = true;
  // The tags are joined with &= and not &&, so a refused one does not stop the rest; the result is
  // looked at on return.
  ok &= PgnTag(sink, "Event", OrUnknown(header.EventTag()), true);
  ok &= PgnTag(sink, "Site", OrUnknown(header.SiteTag()), true);
  ok &= PgnTag(sink, "Date", PgnDate(header.DateTag()), true);
  ok &= PgnTag(sink, "Round", OrUnknown(header.RoundTag()), true);
  ok &= PgnTag(sink, "White", game->white.name, true);
  ok &= PgnTag(sink, "Black", game->black.name, true);
  ok &= PgnTag(sink, "TimeControl", PgnTimeControl(game), true);
  ok &= PgnTag(sink, "Result", PgnResult(game->result), true);
  ok &= PgnTag(sink, "Annotator", header.AnnotatorTag(), false);
  // ECO is written even when empty, with a single blank as its value.
  ok &= PgnTag(sink, "ECO", header.EcoTag().empty() ? std::string(" ") : header.EcoTag(), true);
  ok &= PgnTag(sink, "WhiteELO", header.EloTag(1), false);
  ok &= PgnTag(sink, "BlackELO", header.EloTag(0), false);
  ok &= PgnTag(sink, "WhiteTitle", header.PlayerTitleTag(1), false);
  ok &= PgnTag(sink, "BlackTitle", header.PlayerTitleTag(0), false);
  ok &= PgnTag(sink, "WhiteCountry", header.CountryTag(1), false);
  ok &= PgnTag(sink, "BlackCountry", header.CountryTag(0), false);
  // Who played: a computer player is named by its personality, and the
  // format's player-type tag tells it from a person of that name.
  ok &= PgnTag(sink, "WhiteType", PgnPlayerType(game->white), false);
  ok &= PgnTag(sink, "BlackType", PgnPlayerType(game->black), false);
  if (!IsStandardStart(game)) {
    ok &= PgnTag(sink, "Setup", "1", true);
    ok &= PgnTag(sink, "FEN",
                 WriteFen(game->startBoard, game->startSide, game->startMoveNumber, true), true);
  }
  ok &= sink.Put("\n");

  PgnLineWrapper wrap(sink);
  if (commentSet >= 0) {
    const std::optional<std::string>& start = header.StartComment(commentSet);
    if (start && !start->empty())
      wrap.Write("\n{" + PgnCommentText(*start, commentSet) + "} ", true);
  }
  const MoveTreeNode* first = game->tree->root.firstChild;
  if (first != nullptr) {
    // Moves are always written in English.
    ScopedNotationLanguage english(kEnglish);
    MoveTextWriter writer{game, wrap, commentSet, withVariations != 0,
                          PlyIndexOfMove(game->startMoveNumber, game->startSide)};
    // The first move asks for its number, so a game that starts with Black to move opens with the
    // "..." form.
    writer.WriteLine(first, game->startBoard, game->startSide, 0, true, false);
  }
  wrap.Write(PgnResult(game->result), true);
  // The line buffer is empty here, so this adds a blank line, which separates the game from one
  // appended later.
  wrap.Write("", true);
  return ok && !wrap.Failed() ? kPgnWritten : kPgnWriteFailed;
}

int SavePgnFile(const std::string& path, GameRecord* game, int append, int commentSet) {
  if (game == nullptr) return kPgnNoGame;
  if (append != 0) {
    // Readable too: a file that turns into UTF-8 is read back.
    std::FILE* file = std::fopen(path.c_str(), "a+b");
    if (file == nullptr) return kPgnFileNotOpened;
    PgnFileSink sink(file);
    int code = ExportPgn(sink, game, commentSet, 1);
    // Finish runs even when the export failed, but an earlier error code is kept.
    if (!sink.Finish() && code == kPgnWritten) code = kPgnWriteFailed;
    if (std::fflush(file) != 0 || fsync(fileno(file)) != 0) code = kPgnWriteFailed;
    // A failed append leaves the earlier games as they were.
    if (code != kPgnWritten && sink.KeptSize() >= 0 &&
        ftruncate(fileno(file), sink.KeptSize()) != 0) {
    }
    if (std::fclose(file) != 0) code = kPgnWriteFailed;
    return code;
  }
  // The temporary file lies in the target's folder so that rename stays within one file system and
  // can replace the target in one step. mkstemp fills in the X characters in place.
  std::string temp = path + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return kPgnFileNotOpened;
  std::FILE* file = fdopen(fd, "w+b");
  // Without a stream nothing else owns fd, so it is closed by hand; from here on fclose closes it.
  if (file == nullptr) {
    ::close(fd);
    unlink(temp.c_str());
    return kPgnFileNotOpened;
  }
  // The new file gets the old one's permissions, or the usual ones for a new file.
  struct stat old {};
  if (stat(path.c_str(), &old) == 0) {
    fchmod(fd, old.st_mode & 07777);
  } else {
    // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives
    // permissions 0644.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
  }
  PgnFileSink sink(file);
  int code = ExportPgn(sink, game, commentSet, 1);
  if (!sink.Finish() && code == kPgnWritten) code = kPgnWriteFailed;
  if (std::fflush(file) != 0 || fsync(fd) != 0) code = kPgnWriteFailed;
  if (std::fclose(file) != 0) code = kPgnWriteFailed;
  // The rename waits until flush, fsync and close have succeeded. After any failure the temporary
  // file is removed and the target is untouched.
  if (code == kPgnWritten && std::rename(temp.c_str(), path.c_str()) != 0) code = kPgnWriteFailed;
  if (code != kPgnWritten) unlink(temp.c_str());
  return code;
}

std::string PgnSaveErrorText(int code, const std::string& path) {
  int id = 0;
  if (code == kPgnFileNotOpened)
    id = 302;
  else if (code == kPgnWriteFailed)
    id = 305;
  if (id == 0) return {};
  return LoadText(id) + " " + path + ".";
}

int SavePgnFileReported(const std::string& path, GameRecord* game, int append, int commentSet) {
  const int code = SavePgnFile(path, game, append, commentSet);
  const std::string text = PgnSaveErrorText(code, path);
  if (!text.empty() && Services().ShowMessageBox) Services().ShowMessageBox(text, 0);
  return code;
}

// Counts bytes, not characters, and adds nothing for a terminating zero. The export settings match
// those of PgnToString, so both agree for an unchanged game.
std::size_t CountPgnText(GameRecord* game, int commentSet) {
  PgnCountSink sink;
  if (ExportPgn(sink, game, commentSet, 0) == kPgnNoGame) return 0;
  return sink.Total();
}

int PgnToString(std::string& out, GameRecord* game, int commentSet) {
  out.clear();
  PgnStringSink sink(out);
  return ExportPgn(sink, game, commentSet, 0);
}

}  // namespace qv
