#include "corvid/xboard.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <random>
#include <sstream>
#include <vector>

#include "corvid/time_budget.h"

namespace corvid {

namespace {

std::vector<std::string> Words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> w;
  std::string t;
  while (in >> t)
    w.push_back(t);
  return w;
}

// Times from the host are held within about 115 days, far beyond any game, so
// that the time budget's arithmetic cannot overflow.
constexpr int64_t kMaxTimeMs = 10'000'000'000;
constexpr double kMaxSeconds = double(kMaxTimeMs / 1000);

// The number at the start of text, read as atoll would read it (blanks, a sign,
// digits; anything after is ignored) and held within [lo, hi]. False when text
// starts with no number.
bool ReadInt(const std::string& text, long long lo, long long hi, long long& out) {
  const char* begin = text.c_str();
  char* end = nullptr;
  const long long v = std::strtoll(begin, &end, 10);  // saturates when out of range
  if (end == begin) return false;
  out = std::clamp(v, lo, hi);
  return true;
}

// The same for a decimal number, as atof reads it; not-a-number counts as none.
bool ReadDecimal(const std::string& text, double lo, double hi, double& out) {
  const char* begin = text.c_str();
  char* end = nullptr;
  const double v = std::strtod(begin, &end);
  if (end == begin || std::isnan(v)) return false;
  out = std::clamp(v, lo, hi);
  return true;
}

// Reads "M" (minutes, maybe with a fraction) or "M:S" as milliseconds.
bool ReadMinutes(const std::string& s, int64_t& ms) {
  const size_t colon = s.find(':');
  if (colon == std::string::npos) {
    double minutes = 0;
    if (!ReadDecimal(s, 0, kMaxSeconds / 60, minutes)) return false;
    ms = int64_t(minutes * 60000.0);
    return true;
  }
  long long m = 0, sec = 0;
  if (!ReadInt(s.substr(0, colon), 0, kMaxTimeMs / 60000, m) ||
      !ReadInt(s.substr(colon + 1), 0, kMaxTimeMs / 1000, sec))
    return false;
  ms = std::min<int64_t>((m * 60 + sec) * 1000, kMaxTimeMs);
  return true;
}

std::string BadNumber(const std::string& line) {
  return "Error (bad number): " + line;
}

bool LooksLikeMove(const std::string& s) {
  return s.size() >= 4 && s.size() <= 6 && s[0] >= 'a' && s[0] <= 'h' && s[1] >= '1' &&
         s[1] <= '8' && s[2] >= 'a' && s[2] <= 'h' && s[3] >= '1' && s[3] <= '8';
}

uint64_t FreshSeed() {
  std::random_device rd;
  uint64_t t = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
  return (uint64_t(rd()) << 32) ^ rd() ^ (t * 0x9E3779B97F4A7C15ULL);
}

}  // namespace

XboardSession::XboardSession(Writer writer, const SessionBounds& bounds)
    : writer_(std::move(writer)),
      bounds_(bounds),
      searcher_(bounds.maxHashBytes > 0 ? std::min(Params().hashBytes, bounds.maxHashBytes)
                                        : Params().hashBytes,
                bounds.maxHashBytes) {
  params_.hashBytes = searcher_.GetParams().hashBytes;
  searcher_.SetNoiseSeed(FreshSeed());
  searcher_.SetParams(params_);
}

XboardSession::~XboardSession() {
  StopJob(true);
}

void XboardSession::Send(const std::string& line) {
  std::lock_guard<std::mutex> lock(outMutex_);
  writer_(line);
}

void XboardSession::StopJob(bool discardMove) {
  if (worker_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(gameMutex_);
      discard_ = discardMove;
    }
    searcher_.Stop();
    worker_.join();
  }
  job_ = Job::kNone;
  discard_ = false;
  pondering_ = false;
}

SearchLimits XboardSession::PlayLimits() const {
  SearchLimits lim;
  lim.maxNodes = bounds_.maxNodes;
  lim.maxDepth = std::min(params_.maxDepth >= 99 ? 99 : params_.maxDepth, depthLimit_);
  const int64_t overhead = 15;
  if (fixedMoveMs_ > 0) {
    lim.softMs = lim.hardMs = std::max<int64_t>(fixedMoveMs_ - overhead, 10);
    return lim;
  }
  // The level's own budget for one move.
  int64_t perMove =
      levelMoves_ > 0 ? levelBaseMs_ / levelMoves_ + levelIncMs_ : levelBaseMs_ / 40 + levelIncMs_;
  int64_t clock = clockCs_ < 0 ? levelBaseMs_ : clockCs_ * 10;
  if (clockCs_ >= 0 && clockCs_ <= 2 && perMove > 0) {
    // A clock of a few hundredths is a placeholder (hints and checks); the level decides.
    lim.softMs = std::max<int64_t>(perMove * 9 / 10 - overhead, 10);
    lim.hardMs = std::max<int64_t>(perMove * 95 / 100 - overhead, 10);
    return lim;
  }
  if (clock <= 0) clock = 50;
  int movesToGo = 0;
  if (levelMoves_ > 0) movesToGo = levelMoves_ - (game_.FullmoveNumber() - 1) % levelMoves_;
  const MoveBudget budget = MoveTimeBudget(clock, movesToGo, levelIncMs_, overhead);
  lim.softMs = budget.softMs;
  lim.hardMs = budget.hardMs;
  return lim;
}

// The commands keep the game a chess position (setboard, edit, white and black
// refuse anything else; undo and remove retrace moves); a search never starts
// on one that slipped through.
bool XboardSession::Searchable() {
  if (game_.IsChessPosition()) return true;
  Send("tellusererror Illegal position");
  return false;
}

void XboardSession::StartThinking() {
  if (!Searchable()) return;
  MoveList legal;
  game_.GenerateLegal(legal);
  if (legal.count == 0) return;
  job_ = Job::kThink;
  SearchLimits lim = PlayLimits();
  searcher_.SetParams(params_);
  searcher_.SetThreads(1);
  searcher_.SetPost(post_);
  Position copy = game_;
  int own = engineColor_;
  searcher_.Prepare();
  worker_ = std::thread([this, copy, lim, own]() mutable {
    SearchResult r = searcher_.Run(copy, lim, own, [this](const std::string& s) { Send(s); });
    {
      std::lock_guard<std::mutex> lock(gameMutex_);
      if (discard_ || r.best == kNoMove) return;
      game_.MakeMove(r.best);
      Send("move " + MoveToText(r.best));
      if (!ponder_ || r.ponder == kNoMove) return;
      // Pondering: think on the expected reply while the opponent thinks, silently;
      // the hash table keeps what was found. Any next command ends it.
      copy.MakeMove(r.best);
      if (!copy.MakeMove(r.ponder)) return;
      pondering_ = true;
      searcher_.Prepare();
    }
    SearchLimits ponderLimits;
    ponderLimits.infinite = true;
    ponderLimits.maxDepth = lim.maxDepth;
    ponderLimits.maxNodes = lim.maxNodes;
    searcher_.Run(copy, ponderLimits, own, [](const std::string&) {});
  });
}

void XboardSession::StartAnalysis() {
  if (!Searchable()) return;
  job_ = Job::kAnalyze;
  SearchLimits lim;
  lim.infinite = true;
  lim.multiPv = analyzeLines_;
  lim.maxNodes = bounds_.maxNodes;
  // Analysis runs until it is stopped and always shows the real best lines:
  // the personality's depth and strength are for its own moves only.
  lim.maxDepth = depthLimit_;
  Params p = params_;
  p.strength = 100;
  searcher_.SetParams(p);
  searcher_.SetThreads(cores_);
  searcher_.SetPost(true);
  Position copy = game_;
  int own = game_.SideToMove();
  searcher_.Prepare();
  worker_ = std::thread([this, copy, lim, own]() mutable {
    searcher_.Run(copy, lim, own, [this](const std::string& s) { Send(s); });
  });
}

void XboardSession::StartSolving() {
  if (!Searchable()) {
    Send("qv_solve no mate");  // the host waits for this line to end the task
    return;
  }
  job_ = Job::kSolve;
  searcher_.SetParams(params_);
  Position copy = game_;
  // The personality's depth cap bounds the mate search too (in plies, so md 5 is mate in 3).
  int maxMoves = std::clamp((params_.maxDepth + 1) / 2, 1, 10);
  searcher_.Prepare();
  const uint64_t maxNodes = bounds_.maxNodes;
  worker_ = std::thread([this, copy, maxMoves, maxNodes]() mutable {
    SearchResult r = searcher_.SolveMate(
        copy, maxMoves, 120000, [this](const std::string& s) { Send(s); }, maxNodes);
    if (r.best != kNoMove)
      Send("qv_solve mate " + std::to_string((r.depth + 1) / 2));
    else
      Send("qv_solve no mate");
  });
}

void XboardSession::AfterPositionChange() {
  if (analyzing_) {
    StartAnalysis();
    return;
  }
  if (!force_ && game_.SideToMove() == engineColor_) StartThinking();
}

void XboardSession::ApplyParm(const std::string& args) {
  for (const std::string& item : Words(args)) {
    if (item == "default") {
      size_t hash = params_.hashBytes;
      params_.Reset();
      params_.hashBytes = hash;
      continue;
    }
    size_t eq = item.find('=');
    if (eq == std::string::npos) continue;
    std::string key = item.substr(0, eq);
    long long v = 0;
    if (!ReadInt(item.substr(eq + 1), LLONG_MIN, LLONG_MAX, v)) continue;
    auto clampInt = [&](long long lo, long long hi) { return int(std::clamp(v, lo, hi)); };
    static const char* kPieces = "pnbrq";
    static const char* kTerms[kTermCount] = {"cc", "mob", "ks", "pp", "pw"};
    bool done = false;
    for (int who = 0; who < 2 && !done; ++who) {
      std::string prefix = who == 0 ? "my" : "op";
      if (key.compare(0, 2, prefix) != 0) continue;
      std::string rest = key.substr(2);
      if (rest.size() == 1 && std::string(kPieces).find(rest[0]) != std::string::npos) {
        params_.pieceValue[who][std::string(kPieces).find(rest[0])] = clampInt(0, 1000);
        done = true;
      }
      for (int t = 0; t < kTermCount && !done; ++t)
        if (rest == kTerms[t]) {
          params_.weight[who][t] = clampInt(0, 1000);
          done = true;
        }
    }
    if (done) continue;
    if (key == "cfd") params_.contempt = clampInt(-4000, 4000);
    if (key == "sop") params_.strength = clampInt(0, 100);
    if (key == "avd") params_.attack = clampInt(-100, 100);
    if (key == "rnd") params_.randomness = clampInt(0, 100);
    if (key == "sel") params_.selectivity = clampInt(0, 16);
    if (key == "md") params_.maxDepth = clampInt(1, 99);
    if (key == "tts") {
      size_t bytes = size_t(std::clamp<long long>(v, 4096, 1LL << 30));
      if (bounds_.maxHashBytes > 0) bytes = std::min(bytes, bounds_.maxHashBytes);
      if (bytes != params_.hashBytes) {
        params_.hashBytes = bytes;
        searcher_.Table().Resize(bytes);
      }
    }
    // "opk" (handshake) and "ana" (mentor mode) need nothing from the engine.
  }
  searcher_.SetParams(params_);
}

bool XboardSession::ParseLevel(const std::string& args) {
  std::vector<std::string> w = Words(args);
  if (w.size() < 3) return true;
  long long moves = 0;
  int64_t baseMs = 0;
  double incSeconds = 0;
  // A session longer than this many moves is one without moves to go.
  if (!ReadInt(w[0], 0, 10000, moves) || !ReadMinutes(w[1], baseMs) ||
      !ReadDecimal(w[2], 0, kMaxSeconds, incSeconds))
    return false;
  levelMoves_ = int(moves);
  levelBaseMs_ = baseMs;
  levelIncMs_ = int64_t(incSeconds * 1000.0);
  fixedMoveMs_ = 0;
  return true;
}

void XboardSession::UserMove(const std::string& text) {
  Move m = game_.ParseMove(text);
  if (m == kNoMove) {
    if (LooksLikeMove(text)) Send("Illegal move: " + text);
    return;
  }
  game_.MakeMove(m);
  AfterPositionChange();
}

void XboardSession::EditCommand(const std::string& line) {
  if (line == ".") {
    editing_ = false;
    game_.AssumeCastling();
    if (!game_.IsChessPosition()) {
      game_ = beforeEdit_;
      Send("tellusererror Illegal position");
      if (analyzing_) StartAnalysis();
      return;
    }
    AfterPositionChange();
    return;
  }
  if (line == "#") {
    int stm = game_.SideToMove();
    game_.Clear();
    game_.SetSideToMove(stm);
    return;
  }
  if (line == "c") {
    editColor_ ^= 1;
    return;
  }
  if (line.size() < 3) return;
  int file = line[1] - 'a', rank = line[2] - '1';
  if (file < 0 || file > 7 || rank < 0 || rank > 7) return;
  int sq = rank * 8 + file;
  const std::string kLetters = "PNBRQK";
  size_t t = kLetters.find(char(std::toupper(static_cast<unsigned char>(line[0]))));
  if (line[0] == 'x' || line[0] == 'X')
    game_.RemovePiece(sq);
  else if (t != std::string::npos)
    game_.PutPiece(editColor_ * 6 + int(t), sq);
}

bool XboardSession::Handle(const std::string& line) {
  const bool more = HandleLine(line);
  if (bounds_.waitForSearch && worker_.joinable()) worker_.join();
  return more;
}

bool XboardSession::HandleLine(const std::string& rawLine) {
  std::string line = rawLine;
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
    line.pop_back();
  size_t lead = line.find_first_not_of(" \t\a");
  if (lead == std::string::npos) return true;
  line = line.substr(lead);
  std::string cmd = line.substr(0, line.find(' '));
  std::string args = cmd.size() < line.size() ? line.substr(cmd.size() + 1) : "";

  if (editing_ && cmd != "quit") {
    EditCommand(line);
    return true;
  }
  // Requests that never disturb a running search.
  if (cmd == "quit") {
    StopJob(true);
    return false;
  }
  if (cmd == ".") {
    if ((searcher_.Active() && !pondering_) || analyzing_) Send(searcher_.StatusLine());
    return true;
  }
  if (cmd == "?") {
    if (job_ == Job::kThink) searcher_.Stop();
    return true;
  }
  if (cmd == "time" || cmd == "otim") {
    long long cs = 0;
    if (!ReadInt(args, -kMaxTimeMs / 10, kMaxTimeMs / 10, cs)) {
      Send(BadNumber(line));
      return true;
    }
    (cmd == "time" ? clockCs_ : otherClockCs_) = cs;
    return true;
  }
  if (cmd == "post" || cmd == "nopost") {
    post_ = cmd == "post";
    searcher_.SetPost(post_ || analyzing_);
    return true;
  }
  if (cmd == "hard" || cmd == "easy") {
    ponder_ = cmd == "hard";
    return true;
  }
  if (cmd == "ping") {
    Send("pong " + args);
    return true;
  }
  if (cmd == "protover") {
    Send(
        "feature setboard=1 analyze=1 colors=1 usermove=0 time=1 draw=0 sigint=0 sigterm=0 "
        "reuse=1 ping=1 playother=0 san=0 myname=\"Corvid\" done=1");
    return true;
  }
  if (cmd == "xboard" || cmd == "accepted" || cmd == "rejected" || cmd == "random" ||
      cmd == "computer" || cmd == "name" || cmd == "rating" || cmd == "draw" || cmd == "hint" ||
      cmd == "bk" || cmd == "ics" || cmd == "variant" || cmd == "memory" || cmd == "option")
    return true;
  if (cmd == "level") {
    if (!ParseLevel(args)) Send(BadNumber(line));
    return true;
  }
  if (cmd == "st") {
    double seconds = 0;
    if (ReadDecimal(args, 0, kMaxSeconds, seconds))
      fixedMoveMs_ = int64_t(seconds * 1000.0);
    else
      Send(BadNumber(line));
    return true;
  }
  if (cmd == "cores") {
    // Analysis searches on up to this many threads; the engine's own moves on one.
    long long cores = 0;
    if (ReadInt(args, 1, Searcher::kMaxThreads, cores))
      cores_ = int(cores);
    else
      Send(BadNumber(line));
    return true;
  }
  if (cmd == "sd") {
    long long depth = 0;
    if (ReadInt(args, 1, 99, depth))
      depthLimit_ = int(depth);
    else
      Send(BadNumber(line));
    return true;
  }

  // Everything below changes the game or the mode: finish the current job first.
  bool wasAnalysing = job_ == Job::kAnalyze;
  StopJob(true);
  if (cmd == "new") {
    game_.SetStart();
    force_ = false;
    analyzing_ = false;
    engineColor_ = kBlack;
    fixedMoveMs_ = 0;
    depthLimit_ = 99;
    clockCs_ = otherClockCs_ = -1;
    searcher_.Table().Clear();
    searcher_.SetNoiseSeed(FreshSeed());
  } else if (cmd == "force") {
    force_ = true;
    if (wasAnalysing) StartAnalysis();
  } else if (cmd == "result") {
    force_ = true;
  } else if (cmd == "go") {
    force_ = false;
    analyzing_ = false;
    engineColor_ = game_.SideToMove();
    StartThinking();
  } else if (cmd == "white" || cmd == "black") {
    int side = cmd == "white" ? kWhite : kBlack;
    // The side that moves next may not be able to take the other king. Handing
    // the move over starts the game anew from this board (undo then has
    // nothing to take back); naming the side already to move changes nothing.
    Position turned = game_;
    turned.SetSideToMove(side);
    if (turned.IsChessPosition())
      game_ = std::move(turned);
    else
      Send("tellusererror Illegal position");
    engineColor_ = side ^ 1;
    if (analyzing_) StartAnalysis();
  } else if (cmd == "analyze") {
    analyzing_ = true;
    long long lines = 1;
    ReadInt(args, 1, 64, lines);  // no number: one line
    analyzeLines_ = int(lines);
    StartAnalysis();
  } else if (cmd == "exit") {
    analyzing_ = false;
  } else if (cmd == "undo" || cmd == "remove") {
    int n = cmd == "undo" ? 1 : 2;
    for (int i = 0; i < n && game_.Ply() > 0; ++i)
      game_.UnmakeMove();
    if (analyzing_) StartAnalysis();
  } else if (cmd == "setboard") {
    if (!game_.SetFen(args)) Send("tellusererror Illegal position");
    if (analyzing_) StartAnalysis();
  } else if (cmd == "edit") {
    editing_ = true;
    editColor_ = kWhite;
    beforeEdit_ = game_;
  } else if (cmd == "qv_parm") {
    ApplyParm(args);
    if (wasAnalysing) StartAnalysis();
  } else if (cmd == "qv_solve") {
    StartSolving();
  } else if (cmd == "usermove") {
    UserMove(args);
  } else if (LooksLikeMove(cmd)) {
    UserMove(cmd);
  } else if (wasAnalysing) {
    StartAnalysis();  // an unknown line leaves the analysis running
  }
  return true;
}

int XboardSession::Run(std::istream& in) {
  std::string line;
  while (std::getline(in, line)) {
    if (!Handle(line)) return 0;
  }
  StopJob(true);
  return 0;
}

}  // namespace corvid
