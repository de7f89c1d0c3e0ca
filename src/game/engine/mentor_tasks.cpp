#include "game/engine/mentor_tasks.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "app/named_thread.h"
#include "app/room_ids.h"
#include "app/text_table.h"
#include "chess/notation.h"
#include "game/engine/engine_player.h"
#include "game/engine/game_analysis.h"
#include "game/engine/mentor_services.h"
#include "game/engine_answer.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "game/submit_move.h"
#include "platform/gui_thread.h"
#include "platform/profile_ini.h"

namespace qv {
namespace {

constexpr const char* kAdviceThreadName = "QVADVICE_THREAD";
constexpr int kAdviceVariationMoves = 63;
constexpr int kMaxBookArrows = 30;
// The mentor's opening book.
constexpr int kMentorBookSlot = 4;
// The least time a watched task waits for the mentor's move.
constexpr std::uint32_t kLeastWatchMs = 10000;
// Text 707; its "%s" is the hint move.
constexpr const char* kHintQuestionText = "Quorvane Hint: %s\r\nMake the move?";
constexpr const char* kNotYourTurnText = "It's not your turn.";

MentorServices& Mentor() {
  return TheMentorServices();
}

// The task's status text; the tasks that are not running show "Commenting".
const char* StatusTextOf(std::uint32_t tasks) {
  if (tasks & (kTaskAdvice | kTaskAdviceOther)) return kMentorAdviceText;
  if (tasks & (kTaskGameAnalysis | kTaskBlunderExplanation)) return kMentorAnalyzingText;
  if (tasks & kTaskMateSolving) return kMentorSolvingText;
  if (tasks & kTaskHint) return kMentorHintText;
  if (tasks & kTaskBlunderCheck) return kMentorBlunderCheckText;
  return kMentorCommentingText;
}

void ShowMentorStatus(GameRecord* game, const char* text) {
  if (game != CurrentGame() || !Services().ShowStatusText) return;
  Services().ShowStatusText(2, std::string(kMentorStatusLabel) + " " + text);
}

void TellUser(const std::string& text) {
  if (Services().ShowMessageBox) Services().ShowMessageBox(text, kMbOk);
}

std::string TextOr(int id, const char* fallback) {
  std::string text = LoadText(id);
  return text.empty() ? fallback : text;
}

// The main line up to the cursor, whole; false when it is longer than the
// mentor is ever set up with.
bool CursorLine(GameRecord* game, std::vector<MoveRecord>& line) {
  int ply = 0;
  line = CopyMainLine(game, &ply);
  if (line.size() > static_cast<std::size_t>(kMaxMentorLine)) return false;
  line.resize(std::min<std::size_t>(line.size(), static_cast<std::size_t>(std::max(ply, 0))));
  return true;
}

// "new", the level and the game's position and moves for the mentor.
bool SetUpMentor(GameRecord* game) {
  std::vector<MoveRecord> line;
  if (!CursorLine(game, line)) return false;
  SetUpEngineGame(&game->mentor, game->startBoard, line.empty() ? nullptr : line.data(),
                  static_cast<int>(line.size()), game->startSide);
  return true;
}

// The count form of "analyze" is our own engine's; an outside engine is
// given the plain command.
void SendAnalyze(GameRecord* game) {
  EngineSlot& mentor = game->mentor;
  SendEngineAnalyze(mentor.connection, true, IsOwnEngine(&mentor) ? game->mentorLines : 0);
}

// Makes the mentor move in the game's position at the level's pace.
void MentorGo(GameRecord* game, int clock) {
  SendEngineGo(game->mentor.connection, clock, clock, game->sideToMove == kBlack ? 1 : 0, true);
}

// The one move of a hint or a check within the level's seconds. Our engine
// takes a clock of a hundredth as the sign to think for the level's time; an
// outside engine would answer at once, so it is told the level's time.
void MentorGoForOneMove(GameRecord* game, int seconds) {
  MentorGo(game, IsOwnEngine(&game->mentor) ? 1 : seconds * 100);
}

void BroadcastAdviceState(std::uintptr_t state) {
  BroadcastToPanels(WM_QV_ADVICESTATE, state, 0, false);
}

void ClearTaskBlock(GameRecord* game) {
  game->mentorTasks = 0;
  game->mentorTaskCount = 0;
  game->mentorWord1 = 0;
  game->mentorWord2 = 0;
  game->mentorLines = 0;
  game->blunderCheck = nullptr;
}

// --- the mentor's engine ---

bool StartMentorEngine(GameRecord* game) {
  EngineSlot description;
  description.name =
      GetProfileString(UserIniPath(), "mentor", "personality", kDefaultMentorName, 259);
  description.kind = kEnginePlayer;
  description.rating = kMentorRating;
  description.timeControl = TimeControl{};
  SetUpPlayer(game, &description, kRoleMentor);
  return StartEnginePlayer(&game->mentor, game) == 0 && game->mentor.connection != nullptr;
}

enum class TaskStart { kRefused, kStarted, kAlreadyFlowing };

TaskStart BeginTask(GameRecord* game, std::uint32_t task, void* record) {
  if (game == nullptr || (game->mentorTasks & ~kTaskMentorLines) != 0) return TaskStart::kRefused;
  ++game->mentorTaskCount;
  EngineSlot& mentor = game->mentor;
  if (mentor.connection != nullptr) {
    if (task == kTaskMentorLines) return TaskStart::kAlreadyFlowing;
    if (IsEngineAnalyzing(mentor.connection)) SendEngineAnalyze(mentor.connection, false, 0);
  } else if (!StartMentorEngine(game)) {
    // A request the mentor never served is not left counted.
    if (--game->mentorTaskCount <= 0) ClearTaskBlock(game);
    return TaskStart::kRefused;
  }
  mentor.lastLine = ThinkingLine{};
  mentor.lastStats = EngineStats{};
  mentor.hintMove = MoveRecord{};
  mentor.pendingMove = MoveRecord{};
  game->blunderCheck = record;
  game->mentorTasks |= task;
  game->mentorLines = 0;
  ShowMentorStatus(game, StatusTextOf(task));
  const int priority =
      task == kTaskBlunderCheck ? BlunderEnginePrioritySetting() : EnginePrioritySetting();
  if (mentor.connection->channel)
    SetPipedProcessPriority(mentor.connection->channel.get(), priority);
  if (Mentor().clearMentorLines) Mentor().clearMentorLines(game);
  return TaskStart::kStarted;
}

// --- the watch over tasks that wait for the mentor's move ---

struct Watch {
  GameGuid guid;
  std::uint32_t task = 0;
  std::uint32_t limitMs = 0;
  std::uint32_t elapsedMs = 0;  // running time, without paused time
  std::uint32_t lastTick = 0;
};
// The watches, the hint, the blunder check, the mate solver and the book
// arrows below are the GUI thread's alone (checked in the check build): the
// engines' answers and the advice thread's results reach them as posted work.
std::vector<Watch>& Watches() {
  QV_ASSERT_GUI_THREAD();
  static std::vector<Watch> watches;
  return watches;
}

void Unwatch(const GameRecord* game, std::uint32_t task) {
  std::erase_if(Watches(), [&](const Watch& w) { return w.guid == game->guid && w.task == task; });
}

void WatchTask(GameRecord* game, std::uint32_t task, int levelSeconds) {
  Unwatch(game, task);
  const std::uint32_t limit = static_cast<std::uint32_t>(std::max(levelSeconds, 0)) * 10000u;
  Watches().push_back({game->guid, task, std::max(limit, kLeastWatchMs), 0, game->Now()});
}

std::mutex& WorkMutex() {
  static std::mutex m;
  return m;
}
std::deque<std::function<void()>>& PostedWork() {
  static std::deque<std::function<void()>> work;
  return work;
}

// --- the hint ---

struct Hint {
  int state = 0;
  GameGuid guid{};
  Board88 board;  // the position the hint is for
  int side = kWhite;
  MoveRecord move;
  bool modal = false;  // the main window is in its modal state for the hint
};
Hint& ShownHint() {
  QV_ASSERT_GUI_THREAD();
  static Hint hint;
  return hint;
}

void SetHintMarks(bool on) {
  const MentorServices& m = Mentor();
  if (!m.boardHighlight || !m.setBoardHighlight) return;
  std::vector<int> squares = {ShownHint().move.from};
  if (ShownHint().state >= 2) squares.push_back(ShownHint().move.to);
  for (int square : squares) {
    if (!OnBoard(square)) continue;
    const std::uint32_t bits = m.boardHighlight(square);
    m.setBoardHighlight(square, on ? bits | 0x400u : bits & ~0x400u);
  }
}

void LeaveHintModalState() {
  if (!ShownHint().modal) return;
  ShownHint().modal = false;
  if (Mentor().setModalState) Mentor().setModalState(1);
}

// A hint whose task was ended elsewhere (its game stopped its engines or
// went away) gives the main window back all the same.
void SettleHintModalState() {
  if (!ShownHint().modal) return;
  GameRecord* game = GameByGuid(ShownHint().guid);
  if (game == nullptr || (game->mentorTasks & kTaskHint) == 0) LeaveHintModalState();
}

// The hint shown belongs to this game's current position.
bool HintIsForPosition(GameRecord* game) {
  return ShownHint().guid == game->guid && ShownHint().board == game->board &&
         ShownHint().side == game->sideToMove;
}

void HintMove(GameRecord* game, const MoveRecord& answer) {
  EndMentorTask(game, kTaskHint);
  LeaveHintModalState();
  // The position may have changed meanwhile (a move from the network).
  if (!HintIsForPosition(game)) return;
  MoveRecord move = answer;
  CompleteMoveFlags(game->board, game->sideToMove, &move, 1);
  if (move.flags == kMoveNotFound) return;
  ResetHintState();
  game->mentor.hintMove = move;
  ShownHint().state = 1;
  ShownHint().guid = game->guid;
  ShownHint().board = game->board;
  ShownHint().side = game->sideToMove;
  ShownHint().move = move;
  SetHintMarks(true);
}

// --- the blunder check ---

struct BlunderCheck {
  GameGuid guid{};
  MoveRecord* checked = nullptr;  // the user's move just played (a node of the game's tree)
  MoveRecord* before = nullptr;   // the move before it, null at the game's first move
  int ply = 0;                    // the checked move's ply
  int mover = kWhite;             // the colour that made the checked move
  bool cancelled = false;
};
// One check runs at a time: it holds back the engines' moves of the current game.
std::optional<BlunderCheck>& RunningCheck() {
  QV_ASSERT_GUI_THREAD();
  static std::optional<BlunderCheck> check;
  return check;
}

// The check's move is still the game's current move (nothing was taken back).
MoveRecord* CheckedMove(GameRecord* game) {
  if (!RunningCheck() || RunningCheck()->guid != game->guid) return nullptr;
  return CurrentMove(game) == RunningCheck()->checked ? RunningCheck()->checked : nullptr;
}

void WriteEvaluation(GameRecord* game, MoveRecord* move, std::int32_t word) {
  std::lock_guard<std::recursive_mutex> guard(game->tree->lock);
  move->tag = word;
}

std::int32_t ReadEvaluation(GameRecord* game, const MoveRecord* move) {
  if (move == nullptr) return 0;
  std::lock_guard<std::recursive_mutex> guard(game->tree->lock);
  return move->tag;
}

void EndBlunderCheck(GameRecord* game, bool cancel) {
  if (!RunningCheck() || RunningCheck()->guid != game->guid) {
    EndMentorTask(game, kTaskBlunderCheck);
    return;
  }
  const BlunderCheck check = *RunningCheck();
  const bool cancelled = cancel || check.cancelled;
  MoveRecord* checked = CheckedMove(game);
  // The move before is read only while the checked move is still the
  // game's: a move taken back may have taken the line with it.
  const MoveRecord* before = checked != nullptr ? check.before : nullptr;
  const std::int32_t beforeWord = ReadEvaluation(game, before);
  const std::int32_t checkedWord = ReadEvaluation(game, checked);
  // A move never checked, or checked too briefly to have a score, gives
  // nothing to compare.
  const bool scored = checked != nullptr && HasEvaluation(checkedWord);
  const bool scoredBefore = before != nullptr && HasEvaluation(beforeWord);
  const int a = scoredBefore ? EvaluationScore(beforeWord) : 0;
  const int b = scored ? EvaluationScore(checkedWord) : 0;
  if (scored && Mentor().recordMoveEvaluation)
    Mentor().recordMoveEvaluation(game, check.ply, check.mover, b);
  if (checked != nullptr && Services().DebugOutput) {
    Services().DebugOutput(std::to_string((check.ply - 1) / 2 + 1) + " " +
                           (check.mover == kWhite ? "W" : "B") + " : " + SquareName(checked->from) +
                           " " + SquareName(checked->to) + " " + std::to_string(a) + " " +
                           std::to_string(b) + "\n");
  }
  const EngineSlot& moverSlot = check.mover == kWhite ? game->white : game->black;
  const bool expected = checked != nullptr && ExpectedReplyFrom(beforeWord) == checked->from &&
                        ExpectedReplyTo(beforeWord) == checked->to;
  const bool alert = !cancelled && scored && scoredBefore && moverSlot.kind == kHumanPlayer &&
                     SideToMoveSlot(game) != &moverSlot && !expected &&
                     std::abs(b - a) > BlunderAlertThreshold() && (game->flags & kSimulGame) == 0 &&
                     !(a >= 500 && b >= 500);
  if (!alert) {
    EndMentorTask(game, kTaskBlunderCheck);
    return;
  }
  // The engine's reply waits while the user hears of the blunder.
  SetEngineAnswerPause(true);
  EndMentorTask(game, kTaskBlunderCheck);
  const int room = PlayOptions().currentRoom;
  if (BlunderAlertOn() != 0 && (game->flags & kPlainGame) != 0 && (room == 1 || room == 15) &&
      Mentor().showBlunderAlert) {
    Mentor().showBlunderAlert(game);
  } else {
    SetEngineAnswerPause(false);
  }
}

// --- advice ---

struct AdviceJob {
  GameGuid guid{};
  int ply = 0;
  int side = kWhite;
  int notationStyle = 0;
  Board88 board;
  bool withExplanation = false;
  std::vector<MoveRecord> variation;
  // The move the advice is written to (none at ply 0), to know it again.
  MoveRecord adviced;
  std::function<std::string(const Board88&, int, int, const MoveRecord*, int, bool)> generate;
  std::string text;
};

// Main thread: the worker's text becomes comment 4 of the move it was asked for.
void ApplyAdvice(const AdviceJob& job) {
  GameRecord* game = GameByGuid(job.guid);
  if (game == nullptr) return;
  if (job.text.empty()) {
    BroadcastAdviceState(kAdviceFailed);
    return;
  }
  if (job.ply == 0) {
    game->header.SetStartComment(kCommentOpening, job.text);
  } else {
    MoveRecord* move = CurrentPly(game) == job.ply ? CurrentMove(game) : MoveAt(game, job.ply);
    if (move == nullptr || move->from != job.adviced.from || move->to != job.adviced.to ||
        move->positionHash != job.adviced.positionHash) {
      BroadcastAdviceState(kAdviceFailed);
      return;
    }
    SetGameMoveComment(game, move, job.text.c_str(), kCommentOpening, false);
  }
  BroadcastAdviceState(kAdviceWritten);
}

void AdviceMove(GameRecord* game, const MoveRecord& answer) {
  auto job = std::make_shared<AdviceJob>();
  job->guid = game->guid;
  job->ply = static_cast<int>(game->mentorWord2);
  job->withExplanation = game->mentorWord1 != 0;
  MoveRecord move = answer;
  CompleteMoveFlags(game->board, game->sideToMove, &move, 1);
  if (CurrentPly(game) == job->ply && move.flags != kMoveNotFound)
    job->variation = ParseMoveList(game->mentor.lastLine.pv, game->board, game->sideToMove,
                                   kAdviceVariationMoves, false);
  EndMentorTask(game, kTaskAdvice);
  if (job->variation.empty() || !Mentor().generateAdvice) {
    BroadcastAdviceState(kAdviceFailed);
    return;
  }
  job->side = game->sideToMove;
  job->notationStyle = game->notationStyle;
  job->board = game->board;
  if (MoveRecord* current = CurrentMove(game)) job->adviced = *current;
  job->generate = Mentor().generateAdvice;
  // The worker reads only its copies; the comment is written back here, on
  // the main thread, by the next tick after it is done.
  NamedThreadHandle thread = NamedThreadStart(
      kAdviceThreadName, nullptr,
      [job](void*) {
        try {
          job->text =
              job->generate(job->board, job->side, job->notationStyle, job->variation.data(),
                            static_cast<int>(job->variation.size()), job->withExplanation);
        } catch (const std::exception&) {
          job->text.clear();
        }
        return 0;
      },
      [job](void*) { PostMentorWork([job] { ApplyAdvice(*job); }); }, {});
  if (!thread) BroadcastAdviceState(kAdviceFailed);
}

// --- mate solving ---

struct Solver {
  GameGuid guid{};
  SolveWindow window;
};
std::optional<Solver>& RunningSolver() {
  QV_ASSERT_GUI_THREAD();
  static std::optional<Solver> solver;
  return solver;
}

void TellSolver(GameRecord* game, std::uintptr_t state, const SolveNews& news = {}) {
  if (!RunningSolver() || RunningSolver()->guid != game->guid || !RunningSolver()->window) return;
  // A copy: the window may end the solving from inside the call.
  const SolveWindow window = RunningSolver()->window;
  window(state, news);
}

// The player engines stopped for the solving are started again and set up,
// held in force mode until the user goes on.
void RestartPlayerEngines(GameRecord* game) {
  std::vector<MoveRecord> line;
  CursorLine(game, line);
  for (EngineSlot* slot : {&game->white, &game->black}) {
    if (slot->connection == nullptr) StartEnginePlayer(slot, game);
    SetUpEngineGame(slot, game->startBoard, line.empty() ? nullptr : line.data(),
                    static_cast<int>(line.size()), game->startSide);
  }
}

// Every ending of the solving restarts the player engines it stopped, also
// when the mentor's lines go on.
bool EndMateSolvingTask(GameRecord* game) {
  if (EndMentorTask(game, kTaskMateSolving) == 0) return false;
  RestartPlayerEngines(game);
  return true;
}

// --- giving up ---

// Ends one task whose mentor did not answer or ended, releasing what it holds.
void GiveUpTask(GameRecord* game, std::uint32_t task) {
  switch (task) {
    case kTaskHint:
      EndMentorTask(game, kTaskHint);
      LeaveHintModalState();
      break;
    case kTaskBlunderCheck:
      EndBlunderCheck(game, true);
      break;
    case kTaskAdvice:
      EndMentorTask(game, kTaskAdvice);
      BroadcastAdviceState(kAdviceFailed);
      break;
    case kTaskGameAnalysis:
    case kTaskBlunderExplanation:
      GiveUpMentorAnalysis(game, task);
      break;
    case kTaskMateSolving:
      EndMateSolvingTask(game);
      game->flags &= ~static_cast<std::uint32_t>(kSolvingMate);
      break;
    default:
      EndMentorTask(game, task);
      break;
  }
}

// --- opening-move hints ---

struct BookArrows {
  MoveRecord moves[kMaxBookArrows];
  int classes[kMaxBookArrows] = {};
  int count = 0;
  int lastSquare = 0;
};
BookArrows& ShownBookArrows() {
  QV_ASSERT_GUI_THREAD();
  static BookArrows arrows;
  return arrows;
}

bool BookHintsApply(GameRecord* game) {
  const MentorServices& m = Mentor();
  if (game == nullptr || !m.openingHintsSide || !m.boardHighlight || !m.setBoardHighlight)
    return false;
  return IsStandardStart(game) && m.openingHintsSide() == game->sideToMove;
}

}  // namespace

// --- evaluation words ---

std::int32_t EvaluationWord(int score, int replyFrom, int replyTo) {
  const std::uint32_t low = static_cast<std::uint16_t>(static_cast<std::int16_t>(
      std::clamp(score, static_cast<int>(INT16_MIN), static_cast<int>(INT16_MAX))));
  const std::uint32_t word = low | (static_cast<std::uint32_t>(replyTo & 0xFF) << 16) |
                             (static_cast<std::uint32_t>(replyFrom & 0xFF) << 24);
  return static_cast<std::int32_t>(word);
}

int EvaluationScore(std::int32_t word) {
  return static_cast<std::int16_t>(static_cast<std::uint32_t>(word) & 0xFFFF);
}

int ExpectedReplyFrom(std::int32_t word) {
  return static_cast<int>((static_cast<std::uint32_t>(word) >> 24) & 0xFF);
}

int ExpectedReplyTo(std::int32_t word) {
  return static_cast<int>((static_cast<std::uint32_t>(word) >> 16) & 0xFF);
}

bool HasEvaluation(std::int32_t word) {
  const int from = ExpectedReplyFrom(word);
  const int to = ExpectedReplyTo(word);
  if (from == kNoReplySquare && to == kNoReplySquare) return true;
  return OnBoard(from) && OnBoard(to) && from != to;
}

// --- the task framework ---

int StartMentorTask(GameRecord* game, std::uint32_t task, void* record) {
  return BeginTask(game, task, record) == TaskStart::kStarted ? 1 : 0;
}

int EndMentorTask(GameRecord* game, std::uint32_t task) {
  if (game == nullptr || task == 0 || (game->mentorTasks & task) != task) return 0;
  EngineSlot& mentor = game->mentor;
  if (task == kTaskBlunderCheck) {
    if (mentor.connection != nullptr && mentor.connection->channel)
      SetPipedProcessPriority(mentor.connection->channel.get(), EnginePrioritySetting());
    if (RunningCheck() && RunningCheck()->guid == game->guid) RunningCheck().reset();
  }
  if (task == kTaskMateSolving && RunningSolver() && RunningSolver()->guid == game->guid)
    RunningSolver().reset();
  Unwatch(game, task);
  const bool onlyLines = game->mentorTasks == kTaskMentorLines;
  --game->mentorTaskCount;
  game->blunderCheck = nullptr;
  game->mentorWord2 = 0;
  game->mentorLines = MaxBestLinesSetting();
  if (!onlyLines && Mentor().clearMentorLines) Mentor().clearMentorLines(game);
  if (game->mentorTaskCount > 0) {
    if (task != kTaskMentorLines) {
      // Back to the continuous lines.
      game->mentorTasks &= ~task;
      if (SetUpMentor(game)) SendAnalyze(game);
    }
    ShowMentorStatus(game, StatusTextOf(game->mentorTasks & ~kTaskMentorLines));
    return 1;
  }
  ClearTaskBlock(game);
  StopEnginePlayer(&mentor);
  ShowMentorStatus(game, kMentorInactiveText);
  return 1;
}

int SetMentorLines(GameRecord* game, int count) {
  if (game == nullptr || (game->mentorTasks & ~kTaskMentorLines) != 0) return 0;
  if (count < 0) count = game->mentorLines;
  EngineSlot& mentor = game->mentor;
  bool left = false;
  if ((count > game->mentorLines || count > 1) && IsEngineAnalyzing(mentor.connection)) {
    SendEngineAnalyze(mentor.connection, false, 0);
    left = true;
  }
  const TaskStart start = BeginTask(game, kTaskMentorLines, nullptr);
  if (start == TaskStart::kRefused) return 0;
  if (start == TaskStart::kStarted && !SetUpMentor(game)) {
    EndMentorTask(game, kTaskMentorLines);
    return 0;
  }
  game->mentorLines = count;
  if (start == TaskStart::kStarted || left) SendAnalyze(game);
  return 1;
}

void StopMentorLines(GameRecord* game) {
  EndMentorTask(game, kTaskMentorLines);
}

void RestartMentorLines(GameRecord* game) {
  if (game == nullptr || (game->mentorTasks & kTaskMentorLines) == 0) return;
  EngineSlot& mentor = game->mentor;
  if (mentor.connection == nullptr) return;
  if (IsEngineAnalyzing(mentor.connection)) SendEngineAnalyze(mentor.connection, false, 0);
  if (SetUpMentor(game)) SendAnalyze(game);
}

// --- the hint ---

int HintState() {
  return ShownHint().state;
}

void ResetHintState() {
  if (ShownHint().state != 0) SetHintMarks(false);
  ShownHint().state = 0;
}

int RequestHint(GameRecord* game) {
  if (game == nullptr) return 0;
  SettleHintModalState();
  if (ShownHint().state != 0 && !HintIsForPosition(game)) ResetHintState();
  switch (ShownHint().state) {
    case 0: {
      MoveList moves;
      GenerateLegalMoves(game->board, moves, game->sideToMove);
      if (!IsHumanToMove(game) || moves.count == 0) {
        if (!IsHumanToMove(game) &&
            (!Services().CanLocalPlayerMove || Services().CanLocalPlayerMove(game)) &&
            Services().ShowStatusText)
          Services().ShowStatusText(0, TextOr(139, kNotYourTurnText));
        return 0;
      }
      if (BeginTask(game, kTaskHint, nullptr) != TaskStart::kStarted) return 0;
      if (!SetUpMentor(game)) {
        EndMentorTask(game, kTaskHint);
        return 0;
      }
      ShownHint().modal = true;
      ShownHint().guid = game->guid;
      ShownHint().board = game->board;
      ShownHint().side = game->sideToMove;
      if (Mentor().setModalState) Mentor().setModalState(0);
      SendEngineLevel(game->mentor.connection, 1, 1, 0, 0);
      MentorGoForOneMove(game, 1);
      WatchTask(game, kTaskHint, 1);
      return 1;
    }
    case 1:
      ShownHint().state = 2;
      SetHintMarks(true);
      return 1;
    default: {
      const Hint hint = ShownHint();
      const std::string move = MoveToText(hint.board, hint.move, hint.side, game->notationStyle);
      std::string question = TextOr(707, kHintQuestionText);
      if (const std::size_t at = question.find("%s"); at != std::string::npos)
        question.replace(at, 2, move);
      const int answer =
          Services().ShowMessageBox ? Services().ShowMessageBox(question, kMbYesNo) : kIdNo;
      // The box may have let the game move on meanwhile.
      if (answer == kIdYes && HintIsForPosition(game)) SubmitMove(game, &hint.move, true, false);
      return 1;
    }
  }
}

// --- the blunder check ---

void CheckForBlunder(GameRecord* game) {
  if (game == nullptr || IsEngineVersusEngine(game) || (game->flags & kSimulGame) != 0) return;
  MoveRecord* checked = CurrentMove(game);
  if (checked == nullptr || (game->mentorTasks & ~kTaskMentorLines) != 0) return;
  if (RunningCheck()) {
    // A check of another game still runs: it is given up first.
    if (GameRecord* other = GameByGuid(RunningCheck()->guid)) CancelBlunderCheck(other);
    RunningCheck().reset();
  }
  BlunderCheck check;
  check.guid = game->guid;
  check.checked = checked;
  check.ply = CurrentPly(game);
  // The move before is read on the main line only: a check away from it
  // has nothing to compare with.
  if (check.ply > 1 && MoveAt(game, check.ply) == checked)
    check.before = MoveAt(game, check.ply - 1);
  check.mover = OtherSide(game->sideToMove);
  RunningCheck() = check;
  if (BeginTask(game, kTaskBlunderCheck, &*RunningCheck()) != TaskStart::kStarted) {
    RunningCheck().reset();
    return;
  }
  if (!SetUpMentor(game)) {
    EndMentorTask(game, kTaskBlunderCheck);
    return;
  }
  SendEngineLevel(game->mentor.connection, 1, 3, 0, 0);
  MentorGoForOneMove(game, 3);
  WatchTask(game, kTaskBlunderCheck, 3);
}

void CancelBlunderCheck(GameRecord* game) {
  if (game == nullptr) return;
  if ((game->mentorTasks & kTaskBlunderCheck) == 0) {
    if (RunningCheck() && RunningCheck()->guid == game->guid) RunningCheck().reset();
    game->blunderCheck = nullptr;
    return;
  }
  if (RunningCheck() && RunningCheck()->guid == game->guid) RunningCheck()->cancelled = true;
  EndBlunderCheck(game, true);
}

// --- advice ---

int RequestAdvice(GameRecord* game, int seconds, bool withExplanation) {
  if (game == nullptr) return 0;
  const int minutes = std::max(1, seconds * 40 / 60);
  if (BeginTask(game, kTaskAdvice, nullptr) != TaskStart::kStarted) return 0;
  std::vector<MoveRecord> line;
  if (!CursorLine(game, line)) {
    EndMentorTask(game, kTaskAdvice);
    return 0;
  }
  if (MoveRecord* current = CurrentMove(game))
    SetGameMoveComment(game, current, nullptr, kCommentOpening, false);
  else
    game->header.SetStartComment(kCommentOpening, std::nullopt);
  game->mentor.lastLine = ThinkingLine{};
  game->mentorWord2 = static_cast<std::uint32_t>(line.size());
  game->mentorWord1 = withExplanation ? 1 : 0;
  SetUpEngineGame(&game->mentor, game->startBoard, line.empty() ? nullptr : line.data(),
                  static_cast<int>(line.size()), game->startSide);
  SendEngineLevel(game->mentor.connection, 0, minutes * 60, 0, 0);
  MentorGo(game, minutes * 6000);
  WatchTask(game, kTaskAdvice, std::max(1, seconds));
  return 1;
}

// --- mate solving ---

int StartMateSolving(GameRecord* game, SolveWindow window) {
  if (game == nullptr || (game->mentorTasks & ~kTaskMentorLines) != 0) return 0;
  // The lines' requests outlive the stop of every engine.
  const int lineRequests = (game->mentorTasks & kTaskMentorLines) != 0 ? game->mentorTaskCount : 0;
  StopGameEngines(game);
  RunningSolver() = Solver{game->guid, std::move(window)};
  if (BeginTask(game, kTaskMateSolving, &*RunningSolver()) != TaskStart::kStarted) {
    RunningSolver().reset();
    ResumeGameEngines(game);
    return 0;
  }
  if (lineRequests > 0) {
    game->mentorTasks |= kTaskMentorLines;
    game->mentorTaskCount += lineRequests;
  }
  SetUpMentor(game);
  if (IsOwnEngine(&game->mentor))
    SendEngineLine(game->mentor.connection, "qv_solve");
  else
    SendEngineAnalyze(game->mentor.connection, true, 0);
  game->flags |= kSolvingMate;
  return 1;
}

void EndMateSolving(GameRecord* game, bool goOn) {
  if (game == nullptr) return;
  EndMateSolvingTask(game);
  if (goOn) EngineGo(game);
  game->flags &= ~static_cast<std::uint32_t>(kSolvingMate);
}

void OnMentorSolveDone(GameRecord* game) {
  if (game == nullptr || (game->mentorTasks & kTaskMateSolving) == 0) return;
  TellSolver(game, kSolveSolved);
  EndMateSolvingTask(game);
  ForceEngine(&game->white);
  if (game->black.connection != game->white.connection) ForceEngine(&game->black);
}

// --- the mentor's answers ---

void OnMentorMove(const GameGuid& guid, const MoveRecord& move) {
  GameRecord* game = GameByGuid(guid);
  if (game == nullptr) return;
  const std::uint32_t tasks = game->mentorTasks;
  if (tasks & kTaskAdvice) {
    AdviceMove(game, move);
  } else if (tasks & kTaskGameAnalysis) {
    OnAnalysisMove(game, move);
  } else if (tasks & kTaskHint) {
    HintMove(game, move);
  } else if (tasks & kTaskBlunderCheck) {
    EndBlunderCheck(game, false);
  } else if (tasks & kTaskBlunderExplanation) {
    OnExplanationMove(game, move);
  }
}

void OnMentorThinking(GameRecord* game, const ThinkingLine& line) {
  if (game == nullptr) return;
  if (Mentor().addMentorLine) Mentor().addMentorLine(game);
  if ((game->mentorTasks & kTaskBlunderCheck) != 0) {
    if (MoveRecord* checked = CheckedMove(game)) {
      const std::vector<MoveRecord> reply =
          ParseMoveList(line.pv, game->board, game->sideToMove, 1, true);
      const int from = reply.empty() ? kNoReplySquare : reply.front().from;
      const int to = reply.empty() ? kNoReplySquare : reply.front().to;
      WriteEvaluation(game, checked, EvaluationWord(line.score, from, to));
    }
  }
  if ((game->mentorTasks & kTaskMateSolving) != 0) {
    SolveNews news;
    news.line = line;
    TellSolver(game, kSolveThinking, news);
  }
}

void OnMentorStats(GameRecord* game, const EngineStats& statistics) {
  if (game == nullptr) return;
  if ((game->mentorTasks & kTaskMateSolving) != 0) {
    SolveNews news;
    news.statistics = statistics;
    TellSolver(game, kSolveStatistics, news);
  }
  if (Mentor().updateMentorStats) Mentor().updateMentorStats(game);
}

void OnMentorEnded(GameRecord* game) {
  if (game == nullptr || (game->mentorTasks == 0 && game->mentorTaskCount == 0)) return;
  for (std::uint32_t task = kTaskAdvice; task <= kTaskBlunderExplanation; task <<= 1)
    if ((game->mentorTasks & task) != 0) GiveUpTask(game, task);
  ClearTaskBlock(game);
  StopEnginePlayer(&game->mentor);
  ShowMentorStatus(game, kMentorInactiveText);
  TellUser(kMentorEndedText);
}

int SendMentorLine(EngineSlot* slot, const std::string& text) {
  if (slot == nullptr || slot->connection == nullptr) return -1;
  SendEngineLine(slot->connection, text);
  return 0;
}

// --- opening-move hints ---

void CollectBookMoveArrows() {
  ShownBookArrows().count = 0;
  GameRecord* game = CurrentGame();
  if (game == nullptr) return;
  // Every move the mentor's book holds for the line so far, weighed or not.
  std::vector<MoveRecord> line;
  const auto& pick = Services().PickBookMoveEx;
  std::vector<MoveRecord> replies;
  if (pick && CursorLine(game, line) &&
      pick(kMentorBookSlot, line.data(), static_cast<int>(line.size()), true, replies)) {
    for (const MoveRecord& reply : replies) {
      if (ShownBookArrows().count == kMaxBookArrows) break;
      ShownBookArrows().moves[ShownBookArrows().count] = reply;
      ShownBookArrows().classes[ShownBookArrows().count] = std::clamp(reply.tag, 0, 3);
      ++ShownBookArrows().count;
    }
  }
  if (!BookHintsApply(game)) return;
  const MentorServices& m = Mentor();
  for (int i = 0; i < ShownBookArrows().count; ++i) {
    const int from = ShownBookArrows().moves[i].from;
    const std::uint32_t bits = m.boardHighlight(from);
    const std::uint32_t kind = 0x40u << ShownBookArrows().classes[i];
    if ((bits & 0x3C0u) < kind) m.setBoardHighlight(from, (bits & ~0x3C0u) | kind);
  }
}

void ShowBookMoveArrows(int square, bool on) {
  GameRecord* game = CurrentGame();
  if (!BookHintsApply(game)) return;
  // No online session exists to be connected to: in the online room a
  // game of the network shows no hints.
  if (PlayOptions().currentRoom == kRoomOnline && (game->flags & 0x30u) != 0) return;
  const int origin = square != 0 ? square : ShownBookArrows().lastSquare;
  const MentorServices& m = Mentor();
  for (int i = 0; i < ShownBookArrows().count; ++i) {
    if (ShownBookArrows().moves[i].from != origin) continue;
    const int to = ShownBookArrows().moves[i].to;
    const std::uint32_t bits = m.boardHighlight(to) & ~0x3C0u;
    m.setBoardHighlight(to, on ? bits | (0x40u << ShownBookArrows().classes[i]) : bits);
  }
  ShownBookArrows().lastSquare = origin;
}

// --- the watch and the workers' results ---

void WatchMentorTask(GameRecord* game, int levelSeconds) {
  if (game == nullptr) return;
  const std::uint32_t task = game->mentorTasks & ~kTaskMentorLines;
  if (task != 0) WatchTask(game, task, levelSeconds);
}

void UnwatchMentorTask(GameRecord* game) {
  if (game == nullptr) return;
  const std::uint32_t task = game->mentorTasks & ~kTaskMentorLines;
  if (task != 0) Unwatch(game, task);
}

void PostMentorWork(std::function<void()> work) {
  std::lock_guard lock(WorkMutex());
  PostedWork().push_back(std::move(work));
}

void PollMentorTasks() {
  SettleHintModalState();
  std::deque<std::function<void()>> work;
  {
    std::lock_guard lock(WorkMutex());
    work.swap(PostedWork());
  }
  for (std::function<void()>& item : work)
    if (item) item();

  const bool paused = EngineAnswersPaused();
  std::vector<std::pair<GameGuid, std::uint32_t>> expired;
  for (auto it = Watches().begin(); it != Watches().end();) {
    GameRecord* game = GameByGuid(it->guid);
    if (game == nullptr || (game->mentorTasks & it->task) == 0) {
      it = Watches().erase(it);
      continue;
    }
    const std::uint32_t now = game->Now();
    if (!paused) it->elapsedMs += now - it->lastTick;
    it->lastTick = now;
    if (it->elapsedMs > it->limitMs) {
      expired.emplace_back(it->guid, it->task);
      it = Watches().erase(it);
      continue;
    }
    ++it;
  }
  for (const auto& [guid, task] : expired) {
    GameRecord* game = GameByGuid(guid);
    if (game == nullptr || (game->mentorTasks & task) == 0) continue;
    GiveUpTask(game, task);
    TellUser(kMentorSilentText);
  }
}

}  // namespace qv

#include "game/engine/mentor_services.h"

namespace qv {

MentorServices& TheMentorServices() {
  static MentorServices table;
  return table;
}

void VisitSlots(const MentorServices& table, const SlotVisit& visit) {
  QV_VISIT_SLOT(visit, table, showBlunderAlert);
  QV_VISIT_SLOT(visit, table, recordMoveEvaluation);
  QV_VISIT_SLOT(visit, table, generateAdvice);
  QV_VISIT_SLOT(visit, table, annotateGame);
  QV_VISIT_SLOT(visit, table, clearMentorLines);
  QV_VISIT_SLOT(visit, table, addMentorLine);
  QV_VISIT_SLOT(visit, table, updateMentorStats);
  QV_VISIT_SLOT(visit, table, showAnnotationWindow);
  QV_VISIT_SLOT(visit, table, setModalState);
  QV_VISIT_SLOT(visit, table, boardHighlight);
  QV_VISIT_SLOT(visit, table, setBoardHighlight);
  QV_VISIT_SLOT(visit, table, openingHintsSide);
}

}  // namespace qv
