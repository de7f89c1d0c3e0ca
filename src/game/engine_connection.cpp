#include "game/engine_connection.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace qv {

namespace {

constexpr int kMaxLiveEngines = 3;

std::mutex& LiveMutex() {
  static std::mutex m;
  return m;
}

std::vector<EngineConnection*>& LiveList() {
  static std::vector<EngineConnection*> list;
  return list;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::vector<std::string_view> Words(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && IsBlank(s[i]))
      ++i;
    const size_t start = i;
    while (i < s.size() && !IsBlank(s[i]))
      ++i;
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
    s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
    s.remove_suffix(1);
  return s;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// The command an engine rejected, from "Error (...): cmd" or "Illegal move...: cmd".
std::string_view RejectedCommand(std::string_view line) {
  const size_t colon = line.find(':');
  return colon == std::string_view::npos ? std::string_view() : Trim(line.substr(colon + 1));
}

// "Error (unknown command): white", "Command 'black' is currently not
// supported." and the like.
bool IsSideCommandRefusal(std::string_view line) {
  for (std::string_view side : {"white", "black"}) {
    const std::string quoted = "'" + std::string(side) + "'";
    if (line.find("not supported") != std::string_view::npos &&
        line.find(quoted) != std::string_view::npos)
      return true;
    if ((StartsWith(line, "Error") || StartsWith(line, "Illegal")) && RejectedCommand(line) == side)
      return true;
  }
  return false;
}

void Log(EngineConnection* c, std::string text) {
  if (!c->output) return;
  EngineOutput log;
  log.kind = EngineLineKind::kLog;
  log.text = std::move(text);
  c->output(c->settings, log);
}

std::string Format(const char* fmt, int a) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, a);
  return buf;
}

}  // namespace

std::unique_ptr<EngineConnection> OpenEngineConnection(const EngineSettings& settings,
                                                       EngineOutputFn output,
                                                       FallbackMoveReader fallback, int priority) {
  if (!output) return nullptr;
  auto c = std::make_unique<EngineConnection>();
  c->settings = settings;
  c->output = std::move(output);
  c->fallback = std::move(fallback);
  EngineConnection* raw = c.get();
  auto onLine = [raw](std::string_view line) { ParseEngineLine(line, raw); };
  auto onEnd = [raw](const PipeEnd& end) {
    EngineOutput ended;
    ended.kind = EngineLineKind::kEnded;
    ended.end = end;
    ended.text = PipeErrorText(end.code);
    raw->output(raw->settings, ended);
    Log(raw, "-> " + ended.text + "\r\n");
  };
  const int rc = PipeChannel::Start(settings.executable, settings.arguments, onLine, onEnd,
                                    priority, c->channel);
  if (rc != kPipeSuccess) {
    std::string args;
    for (const auto& a : settings.arguments)
      args += (args.empty() ? "" : " ") + a;
    Log(raw, std::string(PipeErrorText(rc)) + "\n" + kEngineCreationFailedText + " (" +
                 settings.executable + " " + args + ")\n");
    return nullptr;
  }
  std::lock_guard lock(LiveMutex());
  if (static_cast<int>(LiveList().size()) < kMaxLiveEngines) LiveList().push_back(raw);
  return c;
}

void CloseEngineConnection(std::unique_ptr<EngineConnection>& connection) {
  if (!connection) return;
  {
    std::lock_guard lock(LiveMutex());
    auto& list = LiveList();
    list.erase(std::remove(list.begin(), list.end(), connection.get()), list.end());
  }
  SendEngineLine(connection.get(), "quit");
  if (connection->writer) connection->writer->Finish();
  if (connection->channel) connection->channel->Stop(kPipeQuitGraceMs);
  connection.reset();
}

void QuitLiveEngines() {
  std::lock_guard lock(LiveMutex());
  auto& list = LiveList();
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if ((*it)->channel) (*it)->channel->Send("quit\n");
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if ((*it)->channel) (*it)->channel->Stop(kPipeQuitGraceMs);
  list.clear();
}

int LiveEngineCount() {
  std::lock_guard lock(LiveMutex());
  return static_cast<int>(LiveList().size());
}

EngineLineWriter::EngineLineWriter(EngineConnection* connection) : connection_(connection) {
  thread_ = std::thread(&EngineLineWriter::Main, this);
}

EngineLineWriter::~EngineLineWriter() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void EngineLineWriter::Add(std::string text, int mark) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back({std::move(text), mark, false, {}, {}});
  }
  wake_.notify_all();
}

void EngineLineWriter::AddPosition(std::string setboard, std::vector<std::string> edit,
                                   std::chrono::milliseconds featureWait) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back({std::move(setboard), 0, true, std::move(edit), featureWait});
  }
  wake_.notify_all();
}

void EngineLineWriter::Finish() {
  {
    std::lock_guard lock(mutex_);
    finishing_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

std::size_t EngineLineWriter::Queued() {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

bool EngineLineWriter::InputRead() const {
  // -1: the pipe cannot tell; the line is taken as read. An engine whose
  // output has closed reads no more: nothing is waited for.
  const PipeChannel* channel = connection_->channel.get();
  return channel == nullptr || channel->ended() || channel->UnreadInput() <= 0;
}

bool EngineLineWriter::Paced() const {
  return !connection_->answered.load() && !connection_->featuresDone.load();
}

bool EngineLineWriter::WaitFor(const std::function<bool()>& done,
                               std::chrono::steady_clock::time_point until) {
  // The engine's reading and answering are not signalled: they are looked at
  // every few milliseconds.
  constexpr std::chrono::milliseconds kLook{2};
  std::unique_lock lock(mutex_);
  for (;;) {
    if (ending_) return false;
    if (finishing_) return true;
    lock.unlock();
    const bool ready = done();
    lock.lock();
    if (ready || std::chrono::steady_clock::now() >= until) return !ending_;
    wake_.wait_for(lock, kLook);
  }
}

void EngineLineWriter::Main() {
  using Clock = std::chrono::steady_clock;
  EngineConnection* c = connection_;
  const auto never = Clock::time_point::max();
  const auto heard = [c] { return c->linesHeard.load() > 0; };
  bool first = true;
  Clock::time_point lastWrite{};
  for (;;) {
    Item item;
    bool unpaced = false;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return ending_ || finishing_ || !queue_.empty(); });
      if (ending_ || queue_.empty()) return;  // finishing with nothing left
      item = std::move(queue_.front());
      queue_.pop_front();
      unpaced = finishing_;
    }
    if (item.position) {
      // The engine's answer to "protover 2" tells which form it takes; the
      // chosen lines go next, in their order.
      const auto told = [c] { return c->featuresDone.load(); };
      if (!unpaced && !WaitFor(told, Clock::now() + item.featureWait)) return;
      std::vector<std::string> lines;
      if (c->setboard.load())
        lines.push_back(std::move(item.text));
      else
        lines = std::move(item.edit);
      std::lock_guard lock(mutex_);
      for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        queue_.push_front({std::move(*it), 0, false, {}, {}});
      continue;
    }
    if (!unpaced && first && !WaitFor(heard, Clock::now() + kEngineStartWait)) return;
    if (!unpaced && Paced()) {
      // The line reaches the engine alone: the one before has been read, and
      // a moment has passed. However long the engine takes, no line is
      // skipped and none goes with another.
      if (!WaitFor([this] { return InputRead(); }, never)) return;
      if (!WaitFor([] { return false; }, lastWrite + kPacedLineGap)) return;
    }
    Log(c, "<- " + item.text + "\r\n");
    if (c->channel) c->channel->Send(item.text + "\n");
    lastWrite = Clock::now();
    if (unpaced) continue;
    if (first && !heard()) {
      // An engine that has said nothing yet shows it is alive before it gets
      // more: some drop lines that reach them with the first they read.
      if (!WaitFor(heard, Clock::now() + kXboardAnswerWait)) return;
    }
    first = false;
    if (item.mark != 0) {
      if (!WaitFor([this] { return InputRead(); }, never)) return;
      std::unique_lock lock(mutex_);
      if (finishing_ || ending_) continue;
      lock.unlock();
      if (c->output) {
        EngineOutput read;
        read.kind = EngineLineKind::kGoRead;
        read.text = item.text;
        read.mark = item.mark;
        c->output(c->settings, read);
      }
    }
  }
}

void PaceEngineUntilAnswered(EngineConnection* c) {
  if (c && !c->writer) c->writer = std::make_unique<EngineLineWriter>(c);
}

bool IsEnginePaced(EngineConnection* c) {
  return c && c->writer && !c->answered.load() && !c->featuresDone.load();
}

namespace {

void SendMarkedLine(EngineConnection* c, std::string_view text, int mark) {
  if (!c || text.empty()) return;
  if (c->writer) {
    c->writer->Add(std::string(text), mark);
    return;
  }
  Log(c, "<- " + std::string(text) + "\r\n");
  if (c->channel) c->channel->Send(std::string(text) + "\n");
}

}  // namespace

void SendEngineLine(EngineConnection* c, std::string_view text) {
  SendMarkedLine(c, text, 0);
}

void SendEngineXboard(EngineConnection* c) {
  SendEngineLine(c, "xboard");
}

void SendEnginePost(EngineConnection* c, bool on) {
  SendEngineLine(c, on ? "post" : "nopost");
}

void SendEngineNew(EngineConnection* c) {
  if (!c) return;
  SendEngineLine(c, "new");
  c->forced = false;
}

void SendEngineLevel(EngineConnection* c, int moves, int seconds, int increment,
                     int secondPeriodSeconds) {
  if (!c) return;
  char buf[128];
  if (seconds % 60 == 0) {
    int n = std::snprintf(buf, sizeof buf, "level %d %d %d", moves, seconds / 60, increment);
    if (secondPeriodSeconds != 0)
      std::snprintf(buf + n, sizeof buf - n, " %d %d %d", 0, secondPeriodSeconds / 60, 0);
  } else {
    std::snprintf(buf, sizeof buf, "level %d %d:%d %d", moves, seconds / 60, seconds % 60,
                  increment);
  }
  SendEngineLine(c, buf);
}

void SendEngineHard(EngineConnection* c, bool on) {
  SendEngineLine(c, on ? "hard" : "easy");
}

void SendEngineForce(EngineConnection* c) {
  if (!c) return;
  SendEngineLine(c, "force");
  c->forced = true;
}

void SendEngineSetboard(EngineConnection* c, std::string_view fen) {
  SendEngineLine(c, "setboard " + std::string(fen));
}

void SendEngineMove(EngineConnection* c, const CoordMove& move) {
  SendEngineLine(c, FormatCoordMove(move));
}

void SendEngineClocks(EngineConnection* c, int time, int otim) {
  SendEngineLine(c, Format("time %d", time));
  SendEngineLine(c, Format("otim %d", otim));
}

void SendEngineGo(EngineConnection* c, int whiteTime, int blackTime, int sideToMove, bool withTimes,
                  int mark) {
  if (!c || !c->forced) return;
  if (sideToMove == 0) SendEngineLine(c, "white");
  if (sideToMove == 1) SendEngineLine(c, "black");
  if (withTimes) {
    bool whiteIsOwn = c->settings.side == kEngineWhite;
    if (c->settings.side == kEngineMentor) whiteIsOwn = sideToMove != 1;
    if (whiteIsOwn)
      SendEngineClocks(c, whiteTime, blackTime);
    else
      SendEngineClocks(c, blackTime, whiteTime);
  }
  SendMarkedLine(c, "go", mark);
  c->forced = false;
}

void SendEngineMoveNow(EngineConnection* c) {
  if (!c) return;
  SendEngineLine(c, "?");
  c->forced = false;
}

void SendEngineAnalyze(EngineConnection* c, bool on, int lines) {
  if (!c) return;
  if (!on)
    SendEngineLine(c, "exit");
  else if (lines < 2)
    SendEngineLine(c, "analyze");
  else
    SendEngineLine(c, Format("analyze %d", lines));
  c->analyzing = on;
}

void SendEngineStatusRequest(EngineConnection* c) {
  if (c && !c->suspended) SendEngineLine(c, ".");
}

void SendEngineUndo(EngineConnection* c) {
  SendEngineLine(c, "undo");
}

void SendEngineDraw(EngineConnection* c) {
  SendEngineLine(c, "draw");
}

void SendEngineHint(EngineConnection* c) {
  SendEngineLine(c, "hint");
}

void SendEngineResult(EngineConnection* c, std::string_view result, std::string_view comment) {
  SendEngineLine(c, "result " + std::string(result) + " " + std::string(comment));
}

void SendEngineSt(EngineConnection* c, int seconds) {
  if (seconds != 0) SendEngineLine(c, Format("st %d", seconds));
}

void PauseEngine(EngineConnection* c) {
  if (!c) return;
  SendEngineForce(c);
  c->suspended = true;
  if (c->channel) c->channel->Suspend();
}

void ResumeEngine(EngineConnection* c) {
  if (!c) return;
  if (c->channel) c->channel->Resume();
  c->suspended = false;
}

bool IsEngineForced(const EngineConnection* c) {
  return c && c->forced;
}

bool IsEngineAnalyzing(const EngineConnection* c) {
  return c && c->analyzing;
}

std::string FormatCoordMove(const CoordMove& m) {
  std::string s;
  s += static_cast<char>(m.fromFile);
  s += static_cast<char>(m.fromRank);
  s += static_cast<char>(m.toFile);
  s += static_cast<char>(m.toRank);
  if (m.promotion >= 1 && m.promotion <= 4) s += "qrbn"[m.promotion - 1];
  return s;
}

bool ParseCoordMove(CoordMove& out, std::string_view text, bool whiteToMove) {
  out = {};
  const char rank = whiteToMove ? '1' : '8';
  for (const char* castle : {"o-o", "0-0"}) {
    if (EqualsNoCase(text, castle)) {
      out = {'e', rank, 'g', rank, 0};
      return true;
    }
  }
  for (const char* castle : {"o-o-o", "0-0-0"}) {
    if (EqualsNoCase(text, castle)) {
      out = {'e', rank, 'c', rank, 0};
      return true;
    }
  }
  size_t i = 0;
  auto next = [&]() -> int { return i < text.size() ? static_cast<unsigned char>(text[i++]) : 0; };
  auto peek = [&]() -> int { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0; };
  out.fromFile = std::tolower(next());
  out.fromRank = next();
  if (peek() == 'x' || peek() == 'X' || peek() == '-') ++i;
  out.toFile = std::tolower(next());
  out.toRank = next();
  if (peek() == '=' || peek() == '/' || peek() == '\\' || peek() == '(') ++i;
  switch (std::tolower(peek())) {
    case 'q':
      out.promotion = 1;
      break;
    case 'r':
      out.promotion = 2;
      break;
    case 'b':
      out.promotion = 3;
      break;
    case 'n':
      out.promotion = 4;
      break;
    default:
      break;
  }
  auto file = [](int f) { return f >= 'a' && f <= 'h'; };
  auto rankOk = [](int r) { return r >= '1' && r <= '8'; };
  return file(out.fromFile) && rankOk(out.fromRank) && file(out.toFile) && rankOk(out.toRank);
}

bool IsMoveWord(std::string_view w) {
  while (!w.empty() && (w.back() == '+' || w.back() == '#' || w.back() == '!' || w.back() == '?'))
    w.remove_suffix(1);
  for (const char* castle : {"o-o", "0-0", "o-o-o", "0-0-0"})
    if (EqualsNoCase(w, castle)) return true;
  auto isFile = [](char c) { return c >= 'a' && c <= 'h'; };
  auto isRank = [](char c) { return c >= '1' && c <= '8'; };
  auto isPiece = [](char c) { return std::strchr("KQRBNP", c) != nullptr && c != '\0'; };
  auto isPromotion = [](char c) { return std::strchr("QRBNqrbn", c) != nullptr && c != '\0'; };
  // A drop ("N@f3") of the variants with pockets.
  if (w.size() == 4 && isPiece(static_cast<char>(std::toupper(w[0]))) && w[1] == '@' &&
      isFile(w[2]) && isRank(w[3]))
    return true;
  if (!w.empty() && isPiece(w[0])) w.remove_prefix(1);
  // The promotion piece: "e8=Q", "e7e8q", "e8Q", "e8(Q)".
  if (w.size() >= 2 && w.back() == ')' && isPromotion(w[w.size() - 2])) {
    w.remove_suffix(2);
    if (!w.empty() && w.back() == '(') w.remove_suffix(1);
  } else if (w.size() >= 3 && isPromotion(w.back()) &&
             (w[w.size() - 2] == '=' || w[w.size() - 2] == '/' || isRank(w[w.size() - 2]))) {
    w.remove_suffix(w[w.size() - 2] == '=' || w[w.size() - 2] == '/' ? 2 : 1);
  }
  // Now [file][rank][- x :]file rank, each of the first three optional.
  if (w.size() < 2 || !isFile(w[w.size() - 2]) || !isRank(w.back())) return false;
  w.remove_suffix(2);
  if (!w.empty() && (w.back() == '-' || w.back() == 'x' || w.back() == ':')) w.remove_suffix(1);
  if (!w.empty() && isRank(w.back())) w.remove_suffix(1);
  if (!w.empty() && isFile(w.back())) w.remove_suffix(1);
  return w.empty();
}

std::string LeadingMoveText(std::string_view pv) {
  auto isNumber = [](std::string_view w) {
    size_t digits = 0;
    while (digits < w.size() && std::isdigit(static_cast<unsigned char>(w[digits])))
      ++digits;
    if (digits == w.size()) return false;  // a bare number is no move number
    for (size_t i = digits; i < w.size(); ++i)
      if (w[i] != '.') return false;
    return digits > 0 || w.size() == 3;  // "12.", "12...", or "..."
  };
  size_t end = 0;  // just past the last move word
  size_t at = 0;
  while (at < pv.size()) {
    while (at < pv.size() && std::isspace(static_cast<unsigned char>(pv[at])))
      ++at;
    size_t stop = at;
    while (stop < pv.size() && !std::isspace(static_cast<unsigned char>(pv[stop])))
      ++stop;
    if (stop == at) break;
    const std::string_view word = pv.substr(at, stop - at);
    if (IsMoveWord(word)) {
      end = stop;
    } else if (!isNumber(word)) {
      break;
    }
    at = stop;
  }
  return std::string(pv.substr(0, end));
}

EngineOutput ClassifyEngineLine(std::string_view line, int side,
                                const FallbackMoveReader& fallback) {
  while (!line.empty() && line.front() == '\a')
    line.remove_prefix(1);
  EngineOutput out;
  out.text = std::string(line);
  const bool white = side == kEngineWhite;

  const auto words = Words(line);
  std::string_view moveText;
  bool moveLine = false;
  if (words.size() >= 2 && EqualsNoCase(words[0], "move")) {
    moveText = words[1];
    moveLine = true;
  } else if (words.size() >= 3 && words[1] == "...") {
    moveText = words[2];
    moveLine = true;
  }
  if (moveLine) {
    if (ParseCoordMove(out.move, moveText, white) ||
        (fallback && fallback(out.move, moveText, white))) {
      out.kind = EngineLineKind::kMove;
    } else {
      out.unreadableMove = true;
    }
    return out;
  }

  // The formats below are the protocol's own scanf patterns; lines are at most 4095 bytes.
  const std::string s(line);
  static thread_local char rest[kPipeLineBufferSize];
  int ply = 0, score = 0, time = 0;
  unsigned nodes = 0;
  if (std::sscanf(s.c_str(), " %d %d %d %u %4095[^\n]", &ply, &score, &time, &nodes, rest) == 5) {
    out.kind = EngineLineKind::kThinking;
    out.thinking = {"", ply, score, time, nodes, LeadingMoveText(rest)};
    return out;
  }
  char label[8] = {};
  if (std::sscanf(s.c_str(), " %7[0-9.:] %d %d %u %4095[^\n]", label, &score, &time, &nodes,
                  rest) == 5) {
    out.kind = EngineLineKind::kThinking;
    out.thinking = {label, std::atoi(label), score, time, nodes, LeadingMoveText(rest)};
    return out;
  }
  int movesLeft = 0, total = 0;
  rest[0] = '\0';
  const int stats = std::sscanf(s.c_str(), " stat01: %d %u %d %d %d %4095[^\n]", &time, &nodes,
                                &ply, &movesLeft, &total, rest);
  if (stats >= 5) {
    out.kind = EngineLineKind::kStats;
    out.stats = {time, nodes, ply, movesLeft, total, stats == 6 ? rest : ""};
    return out;
  }

  // Commands the engine sends are whole lines in their protocol form; a line
  // that merely contains one of the words (an error echo, a comment) is text.
  const std::string_view t = Trim(line);
  if (StartsWith(t, "Hint:")) {
    out.kind = EngineLineKind::kHint;
    out.argument = std::string(Trim(t.substr(5)));
  } else if (t == "resign") {
    out.kind = EngineLineKind::kResign;
  } else if (t == "offer draw") {
    out.kind = EngineLineKind::kOfferDraw;
  } else if (StartsWith(t, "qv_solve")) {
    out.kind = EngineLineKind::kSolveDone;
  } else if (IsSideCommandRefusal(t)) {
    // Engines that play the side they are told by "go" alone refuse "white"
    // and "black" in many words; the game goes on as it was set up.
    out.logOnly = true;
  } else if (StartsWith(RejectedCommand(t), "qv_")) {
    // An engine that does not know our own extension lines ("Error (unknown
    // command): qv_parm", "Invalid move: qv_parm ...") costs only a log line.
    out.logOnly = true;
  } else if (StartsWith(t, "Illegal move") || StartsWith(t, "Error (") || StartsWith(t, "Error:")) {
    out.kind = StartsWith(t, "Error") ? EngineLineKind::kError : EngineLineKind::kIllegalMove;
    out.argument = std::string(RejectedCommand(t));
  }
  return out;
}

static void NoteEngineFeatures(std::string_view line, EngineConnection* c) {
  if (line.starts_with("feature ")) {
    std::string_view rest = line.substr(8);
    while (!rest.empty()) {
      const std::size_t start = rest.find_first_not_of(' ');
      if (start == std::string_view::npos) break;
      rest.remove_prefix(start);
      std::size_t end = rest.find(' ');
      // A quoted value (myname="...") runs to its closing quote.
      const std::size_t quote = rest.find('"');
      if (quote != std::string_view::npos && quote < end) {
        const std::size_t close = rest.find('"', quote + 1);
        end = close == std::string_view::npos ? rest.size() : rest.find(' ', close);
      }
      const std::string_view token = rest.substr(0, end);
      if (token == "setboard=1") c->setboard = true;
      if (token == "done=1") c->featuresDone = true;
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end);
    }
    return;
  }
  // An engine of the first protocol version answers that it does not know
  // the command: it will announce nothing.
  if (line.find("protover") != std::string_view::npos &&
      (line.starts_with("Error") || line.starts_with("Illegal")))
    c->featuresDone = true;
}

void ParseEngineLine(std::string_view line, EngineConnection* c) {
  if (!c || !c->output) return;
  c->linesHeard.fetch_add(1);
  while (!line.empty() && line.front() == '\a')
    line.remove_prefix(1);
  NoteEngineFeatures(line, c);
  const EngineOutput out = ClassifyEngineLine(line, c->settings.side, c->fallback);
  // A refusal of "white" or of our own lines comes from a reader that may
  // still be starting up; a move, a thinking line or any other answer does not.
  if ((out.kind != EngineLineKind::kText && !out.logOnly) || out.unreadableMove)
    c->answered.store(true);
  std::string log = "-> " + std::string(line);
  if (out.unreadableMove)
    log += std::string(" <- ") + kUnreadableMoveText;
  else if (!out.logOnly)
    c->output(c->settings, out);
  Log(c, log + "\r\n");
}

bool IsOwnEngineProgram(std::string_view executable) {
  std::string name = BaseFileName(std::string(executable));
  if (name.size() > 4 && EqualsNoCase(std::string_view(name).substr(name.size() - 4), ".exe"))
    name.resize(name.size() - 4);
  return name == "Corvid350" || name == "Corvid350_64" || name == "Corvid333";
}

std::vector<std::string> BuildEngineArguments(const std::string& executable,
                                              const std::string& argumentText, int engineVersion,
                                              int threads) {
  std::vector<std::string> args = SplitArgumentText(argumentText);
  if (engineVersion != 1 && threads > 0 && IsOwnEngineProgram(executable))
    args.push_back("-t" + std::to_string(threads));
  return args;
}

int EngineTimeCentiseconds(int ownMs) {
  return std::max((ownMs - kEngineTimeMarginMs) / 10, kMinEngineTimeCs);
}

}  // namespace qv
