// Writing a game as portable game notation: the tag section, the move text
// with one comment set and, when asked, the variations, and the result.
//
// Moves are written in English algebraic notation and the FEN tag with
// English letters, whatever notation the user reads, so that every reader of
// the format understands the file. Tag values escape '"' and '\'; an empty
// Event, Site or Round is written as the format's "?" (unknown). Comments are
// written without their brace groups, the scripts' set with balanced braces.
// Move-text lines are wrapped at 128 columns without splitting a word. The
// text is the program's (UTF-8); a file gets it in one encoding, the code
// page's 8-bit text (text_encoding.h) or UTF-8, the other sinks the text as it is.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace qv {

struct GameRecord;

// Result codes of the writer.
enum PgnWriteCode : int {
  kPgnWritten = 0,
  kPgnWriteFailed = 1,  // a write or the final close failed (text 617)
  kPgnFileNotOpened = 7,
  kPgnNoGame = 10,
};

// Where the text goes. Put returns false when the piece could not be delivered.
class PgnSink {
 public:
  virtual ~PgnSink() = default;
  virtual bool Put(std::string_view piece) = 0;
};

// Writes whole lines into a file in one encoding: the file's code page while
// every text fits it, otherwise UTF-8 throughout. The file's earlier content
// counts too: text is added in UTF-8 to a file that holds UTF-8 already, and
// a code-page file that gets a text the code page cannot hold is turned into
// UTF-8 as a whole (the file must then be readable: "a+b" or "w+b"). Finish
// writes an unfinished last line.
class PgnFileSink final : public PgnSink {
 public:
  explicit PgnFileSink(std::FILE* file);
  bool Put(std::string_view piece) override;
  bool Finish();
  bool Failed() const { return failed_; }
  // The length of what the file held before this sink's text (after a
  // change to UTF-8, that part's new length): what a failed write cuts back
  // to; -1 when the file's length could not be told.
  long KeptSize() const { return kept_; }

 private:
  enum class Encoding { kUndecided, kCodePage, kUtf8 };
  bool Write(std::string_view line);
  bool WriteBytes(std::string_view bytes);
  bool ReadAll(std::string& bytes);
  Encoding EncodingInFile();
  bool TurnIntoUtf8();
  std::FILE* file_;
  std::string unfinished_;
  bool failed_ = false;
  Encoding encoding_ = Encoding::kUndecided;
  bool encodingRead_ = false;
  long kept_ = -1;
};

class PgnCountSink final : public PgnSink {
 public:
  bool Put(std::string_view piece) override {
    total_ += piece.size();
    return true;
  }
  std::size_t Total() const { return total_; }

 private:
  std::size_t total_ = 0;
};

class PgnStringSink final : public PgnSink {
 public:
  explicit PgnStringSink(std::string& out) : out_(out) {}
  bool Put(std::string_view piece) override {
    out_.append(piece);
    return true;
  }

 private:
  std::string& out_;
};

// commentSet: 0..4 writes that comment set of every move and of the start
// position, -1 none. withVariations: nonzero writes the whole tree. Returns
// kPgnWritten, kPgnNoGame or kPgnWriteFailed when the sink refused a piece.
// The game's cursor and board are not moved.
int ExportPgn(PgnSink& sink, GameRecord* game, int commentSet, int withVariations);

// Writes the game with its variations. append: the game goes after the file's
// games (on a failure the file is cut back to its old length); otherwise the
// text goes to a temporary file beside the target that replaces it only when
// everything was written, so a failed save leaves the old file as it was.
// Returns kPgnNoGame, kPgnFileNotOpened, kPgnWriteFailed or kPgnWritten.
int SavePgnFile(const std::string& path, GameRecord* game, int append, int commentSet);
// The message for a failed save ("%s %s." with text 302 or 305 and the path);
// empty for success or a null game.
std::string PgnSaveErrorText(int code, const std::string& path);
// Saves and shows the message of a failure in a message box.
int SavePgnFileReported(const std::string& path, GameRecord* game, int append, int commentSet);

// The length of the main-line text, and the main-line text itself.
std::size_t CountPgnText(GameRecord* game, int commentSet);
int PgnToString(std::string& out, GameRecord* game, int commentSet);

// --- helpers ---

// "[Name "value"]" and a newline; with always false an empty value writes nothing.
bool PgnTag(PgnSink& sink, std::string_view name, std::string_view value, bool always);
// A tag value with '"' and '\' escaped.
std::string EscapePgnTagValue(std::string_view value);
// Header date month-day-year as year.month.day without leading zeros; other
// texts unchanged; an empty text gives today.
std::string PgnDate(const std::string& headerDate);
std::string PgnResult(int code);
// White's time control in the format's forms: "moves/seconds", "seconds",
// "seconds+increment", "*seconds" (hourglass), "-" (none), "?" (unknown). A
// fixed time per move is one move per period: "1/seconds".
std::string PgnTimeControl(GameRecord* game);
// A comment as written between braces: braces stay only in matched pairs (a
// closing brace without an opening one is left out, open ones are closed).
std::string BalancedPgnComment(std::string_view text);
// A comment without its brace groups (the display commands that other
// readers would take for the comment's end); a stray brace is left out and
// the words of a group that is never closed stay.
std::string CommentWithoutBraceGroups(std::string_view text);
// What a comment of the set reads in the file: the hidden set holds the
// lesson scripts, whose commands are its content, and keeps balanced braces;
// every other set leaves its brace groups out.
std::string PgnCommentText(std::string_view text, int commentSet);

// The move-text line buffer and its 128-column wrap.
class PgnLineWrapper {
 public:
  PgnLineWrapper(PgnSink& sink, std::size_t width = 128) : sink_(sink), width_(width) {}
  void Write(std::string_view text, bool flush);
  bool Failed() const { return failed_; }

 private:
  void Emit();
  PgnSink& sink_;
  std::size_t width_;
  std::string line_;
  bool failed_ = false;
};

}  // namespace qv
