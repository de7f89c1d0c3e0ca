// One running XBoard engine: the connection record, every command written to
// the engine and the reading of every line it sends (protocol version 1 with
// the program's own "qv_parm" and "qv_solve" lines).
//
// Everything here runs on the main thread except ParseEngineLine and the
// output callback, which run on the engine's reader thread and only parse and
// hand on (they never touch clocks, games or windows). An outside engine's
// lines are written by a writer thread of its own (EngineLineWriter), which
// also calls the output callback for the "<- " log and the kGoRead notice.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/pipe_channel.h"

namespace qv {

using GameGuid = std::array<std::uint8_t, 16>;

// Side codes of connections and answers.
constexpr int kEngineWhite = 0;
constexpr int kEngineBlack = 1;
constexpr int kEngineMentor = 2;

// A move in protocol letters: files 'a'..'h', ranks '1'..'8';
// promotion 0 none, 1 queen, 2 rook, 3 bishop, 4 knight.
struct CoordMove {
  int fromFile = 0;
  int fromRank = 0;
  int toFile = 0;
  int toRank = 0;
  int promotion = 0;
  bool operator==(const CoordMove&) const = default;
};

// A parsed thinking line, the score from the engine's point of view.
struct ThinkingLine {
  std::string label;  // the first word when it was not a plain number, at most 7 characters
  int ply = 0;
  int score = 0;
  int time = 0;  // centiseconds
  std::uint32_t nodes = 0;
  std::string pv;
};

// A parsed "stat01:" line.
struct EngineStats {
  int time = 0;  // centiseconds
  std::uint32_t nodes = 0;
  int ply = 0;
  int movesLeft = 0;
  int totalMoves = 0;
  std::string moveText;  // empty when the line has none
};

// What a line (or the engine's end) means to the program.
enum class EngineLineKind {
  kText,         // anything else: shown in the monitor only
  kMove,         // "move <m>" or "<n>. ... <m>"
  kThinking,     // ply score time nodes pv
  kStats,        // "stat01: ..."
  kHint,         // "Hint: <m>"; argument holds the move text
  kResign,       // the line "resign"
  kOfferDraw,    // the line "offer draw"
  kIllegalMove,  // "Illegal move: ..." or "Illegal move (reason): ..."
  kError,        // "Error (type): command"
  kSolveDone,    // a line beginning "qv_solve": mate solving has ended
  kLog,          // monitor text only ("-> " received, "<- " sent)
  kEnded,        // the engine's output closed or the engine ended; end holds the details
  kGoRead,       // not a line: the engine has read a marked "go" (mark holds the mark)
};

struct EngineOutput {
  EngineLineKind kind = EngineLineKind::kText;
  CoordMove move;  // kMove
  ThinkingLine thinking;
  EngineStats stats;
  std::string argument;         // kHint: the text after "Hint:"; kIllegalMove, kError: the rest
  std::string text;             // the line without leading bells; kLog: the monitor text
  bool unreadableMove = false;  // a move line whose move could not be read: logged only
  bool logOnly = false;         // an engine's refusal of one of our own lines: logged only
  PipeEnd end;                  // kEnded
  int mark = 0;                 // kGoRead: the mark its "go" was sent with
};

// The caller's description of the engine to run.
struct EngineSettings {
  std::string name;
  std::string executable;
  std::vector<std::string> arguments;  // separate arguments, never one command text
  GameGuid guid = {};
  int side = kEngineWhite;
  bool quiet = false;  // nothing of this engine is echoed to its monitor window
};

// Called on the engine's reader thread (parsed lines, the end) and on the
// main thread (the "<- " log of every line sent): it must be thread-safe.
using EngineOutputFn = std::function<void(const EngineSettings&, const EngineOutput&)>;
// Reads a move in another notation (algebraic against the current position).
using FallbackMoveReader =
    std::function<bool(CoordMove& out, std::string_view text, bool whiteToMove)>;

struct EngineConnection;

// The writer thread of an outside engine: the lines go out in the order they
// were given, however long the engine takes to read them, and the thread
// giving them never waits. Until the engine has shown that it is done
// starting up (EngineConnection::answered or featuresDone), each line waits
// until the engine has read the one before and goes in a write of its own,
// at least kPacedLineGap after it: some engines lose what reaches them in one
// piece while they are still starting up. The first line waits (at most
// kEngineStartWait) for the engine to write something, and the next (at most
// kXboardAnswerWait) for its first line after the first one was sent.
class EngineLineWriter {
 public:
  explicit EngineLineWriter(EngineConnection* connection);
  ~EngineLineWriter();
  EngineLineWriter(const EngineLineWriter&) = delete;
  EngineLineWriter& operator=(const EngineLineWriter&) = delete;

  // Queues text (without its line end). A nonzero mark asks for a kGoRead
  // notice with that mark once the engine has read the line.
  void Add(std::string text, int mark = 0);
  // Queues a position: the line setboard when the engine has announced the
  // command (waiting for its features at most featureWait once the writer
  // gets there), else the lines of edit.
  void AddPosition(std::string setboard, std::vector<std::string> edit,
                   std::chrono::milliseconds featureWait);
  // Writes what is still queued at once, unpaced, and ends the thread.
  void Finish();
  // Lines given but not yet written.
  std::size_t Queued();

 private:
  struct Item {
    std::string text;
    int mark = 0;
    bool position = false;  // text is a setboard line, edit the other form
    std::vector<std::string> edit;
    std::chrono::milliseconds featureWait{0};
  };
  void Main();
  // Waits until done() or the time is up (or the writer ends): false only
  // when it ends.
  bool WaitFor(const std::function<bool()>& done, std::chrono::steady_clock::time_point until);
  bool InputRead() const;
  bool Paced() const;

  EngineConnection* connection_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Item> queue_;
  bool finishing_ = false;  // write the rest unpaced and end
  bool ending_ = false;     // end now, writing nothing more
  std::thread thread_;
};

struct EngineConnection {
  EngineSettings settings;
  bool forced = false;
  bool suspended = false;
  bool analyzing = false;
  // What an outside engine told of itself after "protover 2" (its reader
  // thread sets them): it takes a position as "setboard" and a FEN, and it
  // has said all it will ("done=1", or it does not know the command).
  std::atomic<bool> setboard{false};
  std::atomic<bool> featuresDone{false};
  // Lines the engine has written so far (its reader thread counts them).
  std::atomic<int> linesHeard{0};
  // The engine has shown it is done starting up: it has said all it will of
  // its features, or it has answered a command (a move, a thinking line, an
  // error) other than by refusing a line it may do without.
  std::atomic<bool> answered{false};
  // The engine has been told "go" at least once.
  bool toldGo = false;
  // While an outside engine has not answered its first "go": when it is
  // given up on, and how many lines it had written when it was told.
  std::chrono::steady_clock::time_point silenceDeadline{};
  int linesAtFirstGo = 0;
  EngineOutputFn output;
  FallbackMoveReader fallback;
  // Set for an outside engine (PaceEngineUntilAnswered): its lines go through
  // it. Null: each line is written at once.
  std::unique_ptr<EngineLineWriter> writer;
  // Last, so that it stops (and its reader stops calling back) before the
  // fields the reader uses go away.
  std::unique_ptr<PipeChannel> channel;

  EngineConnection() = default;
  EngineConnection(const EngineConnection&) = delete;
  EngineConnection& operator=(const EngineConnection&) = delete;
  ~EngineConnection() {
    writer.reset();  // it writes to the channel
    if (channel) channel->Stop();
  }
};

// Text 10144, appended to the log of a move that could not be read.
inline constexpr const char* kUnreadableMoveText =
    "This move was given in a format Quorvane doesn't understand.";
// Text 10145, part of the message when an engine does not start.
inline constexpr const char* kEngineCreationFailedText = "winBoard: Engine Creation Failed!";

// Starts the engine. Null when the callback is missing or the program does not
// start; then the callback got the failure message as a log line.
std::unique_ptr<EngineConnection> OpenEngineConnection(const EngineSettings& settings,
                                                       EngineOutputFn output,
                                                       FallbackMoveReader fallback, int priority);
// "quit", a short grace period for the engine to end by itself, then it is
// killed and reaped; the connection is freed.
void CloseEngineConnection(std::unique_ptr<EngineConnection>& connection);
// The crash path: "quit" to each listed engine, last first, and stop it.
void QuitLiveEngines();
int LiveEngineCount();

// The least gap between two paced lines.
inline constexpr std::chrono::milliseconds kPacedLineGap{50};
// How long an outside engine may take to write its first line before it is
// sent its first line anyway, and how long one that has said nothing gets to
// answer that line before it is sent the next.
inline constexpr std::chrono::milliseconds kEngineStartWait{1500};
inline constexpr std::chrono::milliseconds kXboardAnswerWait{1000};

// Gives the engine its writer thread: from now on its lines are written
// there, paced until it has answered (see EngineConnection::answered):
// greetings and feature lines before the last one answer nothing. Call before
// the first line.
void PaceEngineUntilAnswered(EngineConnection* c);
// The engine's lines are still paced.
bool IsEnginePaced(EngineConnection* c);

// Logs "<- text" and writes the text and a line feed (an outside engine's
// line is queued for its writer, and logged when it is written).
void SendEngineLine(EngineConnection* c, std::string_view text);
void SendEngineXboard(EngineConnection* c);
void SendEnginePost(EngineConnection* c, bool on);
void SendEngineNew(EngineConnection* c);
void SendEngineLevel(EngineConnection* c, int moves, int seconds, int increment,
                     int secondPeriodSeconds);
void SendEngineHard(EngineConnection* c, bool on);
void SendEngineForce(EngineConnection* c);
void SendEngineSetboard(EngineConnection* c, std::string_view fen);
void SendEngineMove(EngineConnection* c, const CoordMove& move);
void SendEngineClocks(EngineConnection* c, int time, int otim);
// Only in force mode: "white"/"black" (side 0/1), the clocks when asked, "go".
// A nonzero mark on an engine with a writer asks for a kGoRead notice with
// that mark once the engine has read its "go".
void SendEngineGo(EngineConnection* c, int whiteTime, int blackTime, int sideToMove, bool withTimes,
                  int mark = 0);
void SendEngineMoveNow(EngineConnection* c);
void SendEngineAnalyze(EngineConnection* c, bool on, int lines);
void SendEngineStatusRequest(EngineConnection* c);
void SendEngineUndo(EngineConnection* c);
void SendEngineDraw(EngineConnection* c);
void SendEngineHint(EngineConnection* c);
void SendEngineResult(EngineConnection* c, std::string_view result, std::string_view comment);
void SendEngineSt(EngineConnection* c, int seconds);
void PauseEngine(EngineConnection* c);
void ResumeEngine(EngineConnection* c);
bool IsEngineForced(const EngineConnection* c);
bool IsEngineAnalyzing(const EngineConnection* c);

std::string FormatCoordMove(const CoordMove& move);
bool ParseCoordMove(CoordMove& out, std::string_view text, bool whiteToMove);

// The part of a principal variation that reads as moves: words in coordinate
// or algebraic notation, with move numbers ("12.", "12...", "...") between
// them, up to the first other word. An outside engine's "info string" text or
// a book remark sent in the form of a thinking line thus carries no moves.
std::string LeadingMoveText(std::string_view pv);
bool IsMoveWord(std::string_view word);

// Reads one engine line (leading bells skipped) into what it means.
EngineOutput ClassifyEngineLine(std::string_view line, int side,
                                const FallbackMoveReader& fallback);
// The channel's line callback: classifies the line, hands it to the output
// callback, then hands the "-> " log line.
void ParseEngineLine(std::string_view line, EngineConnection* c);

// Our own engine programs, by file name (with or without ".exe").
bool IsOwnEngineProgram(std::string_view executable);
// The engine's arguments: the personality's argument text split into words,
// and for our own engine "-t<threads>" as an argument of its own when threads
// are set and the engine version is not the low-resources one (1).
std::vector<std::string> BuildEngineArguments(const std::string& executable,
                                              const std::string& argumentText, int engineVersion,
                                              int threads);

// Margin kept off the engine's own clock, and the least time it is ever told.
constexpr int kEngineTimeMarginMs = 3000;
constexpr int kMinEngineTimeCs = 10;
// The "time" value for an engine with ownMs left: the clock less the margin,
// in centiseconds, never below kMinEngineTimeCs.
int EngineTimeCentiseconds(int ownMs);

}  // namespace qv
