#include "game/engine/game_analysis.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "app/named_thread.h"
#include "app/room_ids.h"
#include "app/text_table.h"
#include "app/window_table.h"
#include "game/chess_clock.h"
#include "game/engine/engine_player.h"
#include "game/engine/mentor_services.h"
#include "game/engine/mentor_tasks.h"
#include "game/engine_answer.h"
#include "game/game_cursor.h"
#include "game/game_events.h"
#include "game/game_record.h"
#include "game/game_result.h"
#include "game/game_services.h"
#include "game/submit_move.h"
#include "platform/gui_thread.h"
#include "platform/profile_ini.h"

namespace qv {

namespace {

// Text-table entries of the analysis comment, and the program texts.
constexpr int kBookEntryText = 150;
constexpr int kScoreText = 151;
constexpr int kTimeDepthText = 152;
constexpr int kMateText = 202;
constexpr int kNoBetterMoveText = 60014;
// The mentor's scores at or beyond this magnitude are mates.
constexpr int kMateScore = 9100;
constexpr int kMateBase = 10001;
// The room whose games keep their engines stopped after an analysis.

// The wording used when the current text table has no such entry.
constexpr const char* kBookWording = "Book move.";
constexpr const char* kScoreWording = "Score %d.%02d";
constexpr const char* kSmallLossWording = "Score -0.%02d";
constexpr const char* kTimeDepthWording = "(%d:%02d, depth %d/%d)";
constexpr const char* kMateWording = "%sMATE IN %d.";

// The texts of one comment, looked up once on the main thread so that the
// worker never reads the text tables.
struct CommentTexts {
  std::string book, score, smallLoss, timeDepth, mate;
};

CommentTexts LoadCommentTexts() {
  const AnalysisServices& services = TheAnalysisServices();
  auto table = [&services](int id, int key1, const char* wording) {
    std::string text = services.tableText ? services.tableText(id, key1, 0) : std::string();
    return text.empty() ? std::string(wording) : text;
  };
  CommentTexts texts;
  texts.book = table(kBookEntryText, 0, kBookWording);
  texts.score = table(kScoreText, 0, kScoreWording);
  texts.smallLoss = table(kScoreText, 1, kSmallLossWording);
  texts.timeDepth = table(kTimeDepthText, 0, kTimeDepthWording);
  texts.mate = LoadText(kMateText);
  if (texts.mate.empty()) texts.mate = kMateWording;
  return texts;
}

// Fills a table text's "%d" (with an optional zero flag and width) from the
// numbers in order and its "%s" from the words; "%%" is a percent sign. The
// text is never handed to printf, so any other '%' stays as written.
std::string FillText(const std::string& format, std::initializer_list<long long> numbers,
                     std::initializer_list<std::string> words = {}) {
  std::string out;
  auto number = numbers.begin();
  auto word = words.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 >= format.size()) {
      out += format[i];
      continue;
    }
    if (format[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    if (format[i + 1] == 's') {
      if (word != words.end()) out += *word++;
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    const bool zero = format[j] == '0';
    if (zero) ++j;
    int width = 0;
    while (j < format.size() && format[j] >= '1' && format[j] <= '9' && width < 10) {
      width = width * 10 + (format[j] - '0');
      ++j;
    }
    if (j >= format.size() || format[j] != 'd') {
      out += format[i];
      continue;
    }
    const long long value = number != numbers.end() ? *number++ : 0;
    std::string digits = std::to_string(value < 0 ? -value : value);
    const std::size_t sign = value < 0 ? 1 : 0;
    if (digits.size() + sign < static_cast<std::size_t>(width))
      digits.insert(0, static_cast<std::size_t>(width) - digits.size() - sign, zero ? '0' : ' ');
    if (value < 0) digits.insert(zero ? 0 : digits.find_first_not_of(' '), 1, '-');
    out += digits;
    i = j;
  }
  return out;
}

int EntryComment(const CommentTexts& texts, const AnalysisEntry& entry, const Board88& board,
                 int side, int ply, int moveNumber, int notationStyle, std::string& out) {
  out.clear();
  if (entry.variationLength <= 0) {
    out = texts.book;
    return 1;
  }
  const int score = entry.score;
  const int magnitude = std::abs(score);
  if (magnitude >= kMateScore && magnitude <= kMateBase) {
    out = FillText(texts.mate, {(kMateBase - magnitude) / 2}, {""}) + "  ";
  } else if (score < 0 && score > -100) {
    out = FillText(texts.smallLoss, {magnitude % 100}) + "  ";
  } else {
    out = FillText(texts.score, {score / 100, magnitude % 100}) + "  ";
  }
  // The variation is numbered from the position's own move number: the game
  // began at moveNumber with White or Black, ply plies ago.
  const int count = std::min<int>(entry.variationLength, std::size(entry.variation));
  const bool startedWithBlack = (side == kBlack) != (ply % 2 == 1);
  const int number = moveNumber + (ply + (startedWithBlack ? 1 : 0)) / 2;
  const int plyOffset = 2 * (number - 1) + (side == kBlack ? 1 : 0);
  out += MoveSequenceText(board, std::span<const MoveRecord>(entry.variation, count), 0, plyOffset,
                          side, kWhite, notationStyle, true, true);
  out += "  ";
  out += FillText(texts.timeDepth, {entry.searchTime / 6000, entry.searchTime % 6000 / 100,
                                    entry.depth % 1000, entry.depth / 1000});
  return 1;
}

// --- the running analyses ---

struct AnalysisJob;

struct AnalysisRecord {
  GameGuid guid{};
  void* window = nullptr;
  std::uint32_t task = 0;
  int seconds = 0;
  int minutes = 1;  // the mentor's level: seconds x 40 / 60, at least 1
  std::vector<AnalysisEntry> entries;
  Board88 startBoard;
  int startSide = kWhite;
  int startMoveNumber = 1;
  int notationStyle = 0;
  bool standardStart = false;
  Board88 work;
  int workSide = kWhite;
  std::vector<MoveRecord> moves;
  int count = 0;
  int originalPly = 0;
  // The clocks as the analysis found them.
  ChessClock whiteClock, blackClock;
  int first = 0, last = 0, next = 0, done = 0;
  std::uint32_t searchStart = 0;  // game tick of the current search
  // The worker writes the comments; a cancel now only marks the record.
  bool finishing = false;
  bool cancelled = false;
};

// The GUI thread's alone (checked in the check build): the workers get their
// own record handed to them.
std::vector<std::unique_ptr<AnalysisRecord>>& Records() {
  QV_ASSERT_GUI_THREAD();
  static std::vector<std::unique_ptr<AnalysisRecord>> records;
  return records;
}

AnalysisRecord* RecordOf(const GameRecord* game, std::uint32_t task) {
  if (game == nullptr) return nullptr;
  for (const auto& record : Records())
    if (record->guid == game->guid && (task == 0 || record->task == task)) return record.get();
  return nullptr;
}

void Forget(AnalysisRecord* record) {
  auto& records = Records();
  records.erase(std::remove_if(records.begin(), records.end(),
                               [record](const auto& r) { return r.get() == record; }),
                records.end());
}

void Post(void* window, int code, int percent = 0) {
  if (window != nullptr && TheAnalysisServices().postProgress)
    TheAnalysisServices().postProgress(window, code, percent);
}

// The entry of a ply; the list grows with the analysis, so a long game costs
// only what is analysed.
AnalysisEntry& EntryAt(AnalysisRecord& record, int ply) {
  const auto index = static_cast<std::size_t>(ply);
  if (record.entries.size() <= index) record.entries.resize(index + 1);
  return record.entries[index];
}

int Percent(const AnalysisRecord& record) {
  const int span = std::max(record.last - record.first, 1);
  return record.done * 100 / span;
}

void GameJumped(GameRecord* game) {
  PublishGameEvent(game, kEventJumpEnded);
}

// Whether the game's line of that many plies is in the reference book (slot
// 0, asked by number so the current slot never moves): only for games from
// the standard start.
bool InBook(const AnalysisRecord& record, int plies) {
  if (!record.standardStart || plies < 1 || plies > record.count) return false;
  const GameServices& services = Services();
  return services.BookLookupLine && services.BookLookupLine(0, record.moves.data(), plies);
}

void PlayOnWork(AnalysisRecord& record, int index) {
  MoveRecord move = record.moves[static_cast<std::size_t>(index)];
  MakeMove(move, record.work);
  record.workSide = OtherSide(record.workSide);
}

void MarkBook(AnalysisEntry& entry) {
  entry = AnalysisEntry{};
  entry.variationLength = -1;
}

// Makes the mentor search the work position with both clocks at the level;
// a mentor that never answers gives the task up.
void MentorGo(GameRecord* game, AnalysisRecord& record) {
  EngineSlot& mentor = game->mentor;
  // The entry of this position must not take the last position's line.
  mentor.lastLine = ThinkingLine{};
  record.searchStart = game->Now();
  const int clock = record.minutes * 6000;
  SendEngineGo(mentor.connection, clock, clock, record.workSide == kWhite ? 0 : 1, true);
  WatchMentorTask(game, record.seconds);
}

// A finished game's clocks show how it ended: stepping through its moves and
// starting its engines again would count them anew from the move times.
void KeepFinishedClocks(GameRecord* game, const ChessClock& white, const ChessClock& black) {
  if (!game->IsGameOver()) return;
  game->whiteClock = white;
  game->blackClock = black;
}

// The game's engines run again as before the analysis.
void RestartEngines(GameRecord* game) {
  const ChessClock white = game->whiteClock;
  const ChessClock black = game->blackClock;
  StartGameEngines(game);
  KeepFinishedClocks(game, white, black);
}

// The end of every analysis: the record freed, the game back on the ply it
// had, the clock paused and the task ended. Answers the task and the window.
std::pair<std::uint32_t, void*> ReturnGame(GameRecord* game, AnalysisRecord* record) {
  const std::uint32_t task = record->task;
  const int ply = record->originalPly;
  void* const window = record->window;
  const ChessClock white = record->whiteClock;
  const ChessClock black = record->blackClock;
  Forget(record);
  GoToPly(game, ply);
  PauseClock(*game);
  KeepFinishedClocks(game, white, black);
  GameJumped(game);
  EndMentorTask(game, task);
  return {task, window};
}

// Undoes a start or a cancel: the game as it was and its engines running
// again.
void Abandon(GameRecord* game, AnalysisRecord* record, int code) {
  void* const window = ReturnGame(game, record).second;
  RestartEngines(game);
  Post(window, code);
}

// --- the worker ---

struct AnnotatorComment {
  int index;
  std::string text;
};

// What the worker reads and writes: copies only.
struct AnalysisJob {
  GameGuid guid{};
  std::uint32_t task = 0;
  std::vector<AnalysisEntry> entries;
  Board88 startBoard;
  int startSide = kWhite;
  int startMoveNumber = 1;
  int notationStyle = 0;
  bool standardStart = false;
  std::vector<MoveRecord> moves;
  int first = 0, last = 0, analysed = 0;
  int seconds = 0;
  int winner = -1;
  int slightly = 65, better = 135, much = 450;
  CommentTexts texts;
  std::string noBetterMove;
  // Written by the worker.
  std::vector<std::pair<int, std::string>> entryComments;  // move index, comment 2
  std::vector<AnnotatorComment> annotations;
};

// The colour that won: 32 Black, 16 White, -1 none, 0 any other result.
int WinnerOf(int result) {
  switch (result) {
    case kWhiteCheckmated:
    case kWhiteResigned:
    case kWhiteLostOnTime:
      return kBlack;
    case kBlackCheckmated:
    case kBlackResigned:
    case kBlackLostOnTime:
      return kWhite;
    case kResultRunning:
    case kGameAdjourned:
      return -1;
    default:
      return 0;
  }
}

void RunJob(AnalysisJob& job) {
  Board88 board = job.startBoard;
  int side = job.startSide;
  const int count = static_cast<int>(job.moves.size());
  for (int i = 0; i < job.first && i < count; ++i) {
    MoveRecord move = job.moves[static_cast<std::size_t>(i)];
    MakeMove(move, board);
    side = OtherSide(side);
  }
  const Board88 stretchBoard = board;
  const int stretchSide = side;
  // The annotator takes the scores from the mover's point of view.
  std::vector<AnalysisEntry> entries = job.entries;
  const int end = std::min({job.first + job.analysed, count + 1, static_cast<int>(entries.size())});
  for (int p = job.first; p < end; ++p) {
    AnalysisEntry& entry = entries[static_cast<std::size_t>(p)];
    if (job.task == kTaskGameAnalysis && p < count) {
      std::string comment;
      if (EntryComment(job.texts, entry, board, side, p, job.startMoveNumber, job.notationStyle,
                       comment) != 0)
        job.entryComments.emplace_back(p, std::move(comment));
    }
    if (side == kBlack) entry.score = -entry.score;
    if (p >= count) break;
    MoveRecord move = job.moves[static_cast<std::size_t>(p)];
    MakeMove(move, board);
    side = OtherSide(side);
  }

  const auto& annotate = TheMentorServices().annotateGame;
  if (!annotate) return;
  AnnotationRequest request;
  request.startBoard = stretchBoard;
  request.startSide = stretchSide;
  request.startMoveNumber = job.startMoveNumber;
  request.firstPly = job.first;
  request.lastPly = job.task == kTaskGameAnalysis ? job.last : std::min(job.first + 1, job.last);
  request.moves = job.moves.data();
  request.entries = entries.data();
  request.notationStyle = job.notationStyle;
  request.secondsPerMove = job.seconds;
  request.winner = job.winner;
  request.standardStart = job.standardStart;
  request.slightly = job.slightly;
  request.better = job.better;
  request.much = job.much;
  request.extraText = job.noBetterMove;
  request.explanation = job.task == kTaskBlunderExplanation;
  request.comment = [&job](int index, const std::string& text) {
    job.annotations.push_back({index, text});
  };
  annotate(request);
}

// Plain text and brace commands of an annotator's text. An unclosed brace
// stays in the plain text, so nothing is lost.
void SplitBraces(const std::string& text, std::string& plain, std::string& commands) {
  plain.clear();
  commands.clear();
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t open = text.find('{', i);
    const std::size_t close = open == std::string::npos ? open : text.find('}', open);
    if (close == std::string::npos) {
      plain += text.substr(i);
      break;
    }
    plain += text.substr(i, open - i);
    commands += text.substr(open, close - open + 1);
    i = close + 1;
  }
}

// Appends to a comment that this analysis already wrote, replaces an older one.
void WriteComment(GameRecord* game, int index, int set, const std::string& text,
                  std::vector<std::pair<int, int>>& written) {
  if (text.empty()) return;
  const bool again =
      std::find(written.begin(), written.end(), std::make_pair(index, set)) != written.end();
  if (!again) written.emplace_back(index, set);
  if (index < 0) {
    const auto& old = game->header.StartComment(set);
    if (again && old && !old->empty())
      game->header.SetStartComment(set, *old + "\r\n" + text);
    else
      game->header.SetStartComment(set, text);
    return;
  }
  if (MoveRecord* move = MoveAt(game, index + 1))
    SetGameMoveComment(game, move, text.c_str(), set, again);
}

// Main thread: the worker's results go into the game, and the game and its
// engines go back to where they were.
void ApplyJob(const std::shared_ptr<AnalysisJob>& job, const NamedThreadHandle& worker) {
  // Let the worker's thread end, so that its name is free for the next one.
  if (worker) NamedThreadStop(worker, 1000);
  AnalysisRecord* record = nullptr;
  for (const auto& r : Records())
    if (r->guid == job->guid && r->task == job->task && r->finishing) record = r.get();
  if (record == nullptr) return;
  GameRecord* game = GameByGuid(job->guid);
  if (game == nullptr) {
    void* const window = record->task == kTaskGameAnalysis ? record->window : nullptr;
    Forget(record);
    Post(window, kAnalysisFailed);
    return;
  }
  if (record->cancelled) {
    Abandon(game, record, kAnalysisCancelled);
    return;
  }
  std::vector<std::pair<int, int>> written;
  if (job->task == kTaskGameAnalysis) {
    for (const auto& [index, text] : job->entryComments)
      WriteComment(game, index, kCommentAnalysis, text, written);
  }
  for (const AnnotatorComment& comment : job->annotations) {
    std::string plain, commands;
    SplitBraces(comment.text, plain, commands);
    if (job->task == kTaskGameAnalysis) {
      WriteComment(game, comment.index, kCommentAnnotation, plain, written);
      WriteComment(game, comment.index, kCommentHidden, commands, written);
    } else if (TheAnalysisServices().explainBlunder && record->window != nullptr) {
      TheAnalysisServices().explainBlunder(record->window, plain, commands);
    }
  }

  const auto [task, window] = ReturnGame(game, record);
  if (task == kTaskGameAnalysis) {
    if (PlayOptions().currentRoom != kRoomTournament) RestartEngines(game);
  } else {
    // The Blunder Alert dialog is still open: the engines' answers wait for it.
    SetEngineAnswerPause(true);
    RestartEngines(game);
  }
  Post(window, kAnalysisDone);
}

void StartWorker(GameRecord* game, AnalysisRecord& record) {
  record.finishing = true;
  // However long the comments take, the mentor is not waited for any more.
  UnwatchMentorTask(game);
  auto job = std::make_shared<AnalysisJob>();
  job->guid = record.guid;
  job->task = record.task;
  // The annotator reads the entries by ply up to the stretch's end.
  EntryAt(record,
          record.task == kTaskGameAnalysis ? record.last : std::min(record.first + 1, record.last));
  job->entries = std::move(record.entries);
  job->startBoard = record.startBoard;
  job->startSide = record.startSide;
  job->startMoveNumber = record.startMoveNumber;
  job->notationStyle = record.notationStyle;
  job->standardStart = record.standardStart;
  job->moves = record.moves;
  job->first = record.first;
  job->last = record.last;
  job->analysed = record.done;
  job->seconds = record.seconds;
  job->winner = WinnerOf(game->result);
  const std::string ini = UserIniPath();
  job->slightly = GetProfileInt(ini, "annotator", "slightly", 65);
  job->better = GetProfileInt(ini, "annotator", "better", 135);
  job->much = GetProfileInt(ini, "annotator", "much", 450);
  job->texts = LoadCommentTexts();
  if (record.task == kTaskBlunderExplanation) {
    const AnalysisEntry& before = job->entries[static_cast<std::size_t>(record.first)];
    if (before.variationLength > 0 && record.first < record.count &&
        MovesEqual(before.variation[0], record.moves[static_cast<std::size_t>(record.first)]))
      job->noBetterMove = LoadText(kNoBetterMoveText);
  }

  // The handle is known only once the thread runs; its end waits for it.
  auto handle = std::make_shared<NamedThreadHandle>();
  auto ready = std::make_shared<std::mutex>();
  std::unique_lock hold(*ready);
  *handle = NamedThreadStart(
      kAnalysisThreadName, nullptr,
      [job](void*) {
        RunJob(*job);
        return 0;
      },
      [job, handle, ready](void*) {
        std::lock_guard wait(*ready);
        // Taken out, so that the thread and its own callbacks hold no cycle.
        const NamedThreadHandle worker = std::move(*handle);
        PostMentorWork([job, worker] { ApplyJob(job, worker); });
      },
      {});
  if (*handle) return;
  hold.unlock();
  // No worker to be had: the work is done here, at once.
  RunJob(*job);
  ApplyJob(job, nullptr);
}

int Start(GameRecord* game, int secondsPerMove, void* window, std::uint32_t task) {
  // The records of games closed during their analysis go.
  std::erase_if(Records(),
                [](const auto& r) { return !r->finishing && GameByGuid(r->guid) == nullptr; });
  if (game == nullptr || (game->mentorTasks & ~kTaskMentorLines) != 0) return 0;
  if (RecordOf(game, 0) != nullptr) return 0;
  auto record = std::make_unique<AnalysisRecord>();
  record->task = task;
  record->seconds = secondsPerMove;
  record->minutes = std::max(secondsPerMove * 40 / 60, 1);
  int ply = 0;
  try {
    record->moves = CopyMainLine(game, &ply);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  record->count = static_cast<int>(record->moves.size());
  // Refused before anything changed: the game and its engines stay as they are.
  if (record->count < 1 || record->count > kMaxAnalysedMoves) return 0;

  // A running mentor-lines request survives the analysis.
  const bool lines = (game->mentorTasks & kTaskMentorLines) != 0;
  const int lineRequests = lines ? game->mentorTaskCount : 0;
  StopGameEngines(game);

  record->guid = game->guid;
  record->window = window;
  record->startBoard = game->startBoard;
  record->startSide = game->startSide;
  record->startMoveNumber = game->startMoveNumber;
  record->notationStyle = game->notationStyle;
  record->standardStart = game->startSide == kWhite && IsInitialPosition(&game->startBoard);
  record->work = game->startBoard;
  record->workSide = game->startSide;
  record->originalPly = std::clamp(ply, 0, record->count);
  record->whiteClock = game->whiteClock;
  record->blackClock = game->blackClock;
  if (task == kTaskBlunderExplanation)
    record->first = std::max(ply - 1, 0);
  else
    record->first = ply > 0 && ply < record->count ? ply - 1 : 0;
  record->last = record->count;
  for (int i = 0; i < record->first; ++i)
    PlayOnWork(*record, i);
  record->next = record->first;

  AnalysisRecord& r = *record;
  Records().push_back(std::move(record));
  {
    while (r.next < r.last && InBook(r, r.next + 1)) {
      MarkBook(EntryAt(r, r.next));
      PlayOnWork(r, r.next);
      ++r.next;
      ++r.done;
      if (task == kTaskGameAnalysis) Post(r.window, kAnalysisProgress, Percent(r));
    }
  }

  GoToPly(game, r.next);
  ResetClocks(*game);
  PauseClock(*game);
  GameJumped(game);

  if (StartMentorTask(game, task, &r) == 0) {
    const ChessClock white = r.whiteClock;
    const ChessClock black = r.blackClock;
    Forget(&r);
    GoToPly(game, ply);
    KeepFinishedClocks(game, white, black);
    GameJumped(game);
    RestartEngines(game);
    return 0;
  }
  if (lines) {
    game->mentorTasks |= kTaskMentorLines;
    game->mentorTaskCount += lineRequests;
  }

  EngineSlot& mentor = game->mentor;
  SetUpEngineGame(&mentor, r.startBoard, r.moves.data(), r.next, r.startSide);
  SendEngineLevel(mentor.connection, 0, r.minutes * 60, 0, 0);
  SendEngineHard(mentor.connection, false);
  MentorGo(game, r);
  // Book positions have shown their progress already.
  if (task == kTaskGameAnalysis && r.done == 0) Post(r.window, kAnalysisProgress, 0);
  return 1;
}

void OnMove(GameRecord* game, const MoveRecord& move, std::uint32_t task) {
  AnalysisRecord* record = RecordOf(game, task);
  if (record == nullptr || record->finishing) return;
  if ((game->mentorTasks & task) == 0) {
    // The task was ended under the analysis.
    Abandon(game, record, kAnalysisCancelled);
    return;
  }
  AnalysisRecord& r = *record;
  MoveRecord played = move;
  CompleteMoveFlags(r.work, r.workSide, &played, 1);
  if (played.flags == kMoveNotFound) return;  // the search goes on

  AnalysisEntry& entry = EntryAt(r, r.next);
  entry = AnalysisEntry{};
  const bool book = InBook(r, r.next + 1);
  if (book) {
    MarkBook(entry);
  } else {
    const ThinkingLine& line = game->mentor.lastLine;
    std::vector<MoveRecord> variation = ParseMoveList(
        line.pv, r.work, r.workSide, static_cast<int>(std::size(entry.variation)), false);
    // A mentor that moved without a line still named its best move.
    if (variation.empty()) variation.push_back(played);
    std::copy(variation.begin(), variation.end(), entry.variation);
    entry.variationLength = static_cast<std::int32_t>(variation.size());
    entry.score = line.score;
    if (task == kTaskGameAnalysis) entry.depth = line.ply;
  }
  if (task == kTaskGameAnalysis)
    entry.searchTime = static_cast<std::int32_t>((game->Now() - r.searchStart) / 10);
  ++r.done;

  if (task == kTaskGameAnalysis) {
    const int percent = Percent(r);
    Post(r.window, kAnalysisProgress, percent);
    if (percent >= 100) {
      StartWorker(game, r);
      return;
    }
  } else if (r.done >= 2) {
    StartWorker(game, r);
    return;
  }
  if (r.next >= r.count) {
    // No game move left to step to.
    StartWorker(game, r);
    return;
  }

  EngineConnection* c = game->mentor.connection;
  SendEngineForce(c);
  SendEngineUndo(c);
  CoordMove coord;
  MoveToCoord(coord, r.moves[static_cast<std::size_t>(r.next)]);
  SendEngineMove(c, coord);
  PlayOnWork(r, r.next);
  ++r.next;
  StepForward(game);
  PauseClock(*game);
  GameJumped(game);
  MentorGo(game, r);
}

void Finish(GameRecord* game, std::uint32_t task) {
  AnalysisRecord* record = RecordOf(game, task);
  if (record == nullptr) return;
  if (record->finishing) {
    // The worker is writing: its end undoes the analysis instead, and the
    // window that asked for the cancel hears nothing more.
    record->cancelled = true;
    record->window = nullptr;
    return;
  }
  Abandon(game, record, kAnalysisCancelled);
}

}  // namespace

AnalysisServices& TheAnalysisServices() {
  static AnalysisServices table;
  return table;
}

void VisitSlots(const AnalysisServices& table, const SlotVisit& visit) {
  QV_VISIT_SLOT(visit, table, postProgress);
  QV_VISIT_SLOT(visit, table, tableText);
  QV_VISIT_SLOT(visit, table, explainBlunder);
}

int StartGameAnalysis(GameRecord* game, int secondsPerMove, void* window) {
  return Start(game, secondsPerMove, window, kTaskGameAnalysis);
}

int StartBlunderExplanation(GameRecord* game, int secondsPerMove, void* window) {
  return Start(game, secondsPerMove, window, kTaskBlunderExplanation);
}

void OnAnalysisMove(GameRecord* game, const MoveRecord& move) {
  OnMove(game, move, kTaskGameAnalysis);
}

void OnExplanationMove(GameRecord* game, const MoveRecord& move) {
  OnMove(game, move, kTaskBlunderExplanation);
}

void FinishGameAnalysis(GameRecord* game) {
  Finish(game, kTaskGameAnalysis);
}

void FinishBlunderExplanation(GameRecord* game) {
  Finish(game, kTaskBlunderExplanation);
}

void GiveUpMentorAnalysis(GameRecord* game, std::uint32_t task) {
  AnalysisRecord* record = RecordOf(game, task);
  if (record == nullptr) {
    EndMentorTask(game, task);
    return;
  }
  // The worker has every answer it needs: its end ends the task.
  if (record->finishing) return;
  Abandon(game, record, kAnalysisFailed);
}

bool IsAnalysisRunning(const GameRecord* game) {
  return RecordOf(game, 0) != nullptr;
}

int AnalysisEntryComment(const AnalysisEntry& entry, const Board88& board, int side, int ply,
                         int moveNumber, std::string& out, int notationStyle) {
  return EntryComment(LoadCommentTexts(), entry, board, side, ply, moveNumber, notationStyle, out);
}

}  // namespace qv
