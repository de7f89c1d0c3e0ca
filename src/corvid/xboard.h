// The engine's command loop: reads XBoard commands and the program's own
// "qv_parm" / "qv_solve" lines, runs the searcher on a thread of its own and
// writes moves, thinking lines and statistics.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <mutex>
#include <string>
#include <thread>

#include "corvid/position.h"
#include "corvid/search.h"

namespace corvid {

// Bounds for tests that drive the command loop in-process (the fuzz entry);
// the engine program runs without any.
struct SessionBounds {
  uint64_t maxNodes = 0;       // every search stops after about this many nodes; 0 none
  size_t maxHashBytes = 0;     // the hash table and the evaluation cache stay within this; 0 none
  bool waitForSearch = false;  // Handle returns once the search it started has ended
};

class XboardSession {
 public:
  using Writer = std::function<void(const std::string&)>;

  explicit XboardSession(Writer writer, const SessionBounds& bounds = {});
  ~XboardSession();

  // Reads commands until "quit" or the end of input. Returns the exit code.
  int Run(std::istream& in);
  // Handles one command line; false after "quit".
  bool Handle(const std::string& line);

 private:
  bool HandleLine(const std::string& line);
  enum class Job { kNone, kThink, kAnalyze, kSolve };

  void Send(const std::string& line);
  void StopJob(bool discardMove);
  bool Searchable();  // false, with the host told, when the game is no chess position
  void StartThinking();
  void StartAnalysis();
  void StartSolving();
  SearchLimits PlayLimits() const;
  void ApplyParm(const std::string& args);
  bool ParseLevel(const std::string& args);  // false when an argument is no number
  void UserMove(const std::string& text);
  void EditCommand(const std::string& line);
  void AfterPositionChange();  // restarts analysis, or starts thinking when it is our turn

  Writer writer_;
  SessionBounds bounds_;
  std::mutex outMutex_;
  std::mutex gameMutex_;
  Position game_;
  Searcher searcher_;
  Params params_;
  std::thread worker_;
  Job job_ = Job::kNone;
  bool discard_ = false;
  std::atomic<bool> pondering_{false};

  bool force_ = false;
  int engineColor_ = kBlack;
  bool post_ = true;
  std::atomic<bool> ponder_{false};
  bool editing_ = false;
  int editColor_ = kWhite;
  Position beforeEdit_;  // what "." goes back to when the edited board is no chess position
  int analyzeLines_ = 1;
  bool analyzing_ = false;

  int levelMoves_ = 0;
  int64_t levelBaseMs_ = 300000;
  int64_t levelIncMs_ = 0;
  int64_t fixedMoveMs_ = 0;  // "st"
  int64_t clockCs_ = -1;     // "time"; -1 until told
  int64_t otherClockCs_ = -1;
  int depthLimit_ = 99;  // "sd"
  int cores_ = 1;        // "cores": threads for analysis
};

}  // namespace corvid
