// Analysis Mode: in the rooms whose game must not be disturbed (online, LAN,
// the tournaments) the player may still think on the board. "Analyze" turns
// the current game into a sandbox on the player's turn: both sides become
// human and every move entered is played and listed without clocks, engines,
// comments or network messages. "Clear Moves" goes back to where analysis
// began; "Quit Analysis" removes the sandbox moves and gives the game back
// exactly as it stood: its moves (the whole line and its variations after the
// start, when analysis began further back), its starting side, its players
// and its clocks. The thinking is not free: a stopwatch runs from "Analyze"
// on and the Game Status clock of the player who was to move counts it; the
// sandbox ends by itself when that clock runs out.
//
// One program-wide object, main thread only. A game is in the sandbox while
// its `sandbox` word is set.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>

#include "app/command_ids.h"
#include "chess/board.h"

namespace qv {

struct GameRecord;
struct MoveTree;

// Analysis Mode commands of the room menus.

// Where the stopwatch reads the time: the process clock in milliseconds and
// the calendar in seconds. Tests install their own; empty: the real clocks.
struct StopwatchClocks {
  std::function<std::uint32_t()> milliseconds;
  std::function<std::int64_t()> calendarSeconds;
};
void SetStopwatchClocks(StopwatchClocks clocks);

class Stopwatch {
 public:
  void Reset();
  void Start();
  // Seconds since Start: from the process clock below an hour, whole calendar
  // seconds from an hour on (the process clock's count may wrap).
  double Elapsed() const;
  void Stop() { running_ = false; }
  bool Running() const { return running_; }

 private:
  bool running_ = false;
  std::uint32_t startTicks_ = 0;
  std::int64_t startTime_ = 0;
};

class AnalysisSandbox {
 public:
  AnalysisSandbox();
  ~AnalysisSandbox();
  AnalysisSandbox(const AnalysisSandbox&) = delete;
  AnalysisSandbox& operator=(const AnalysisSandbox&) = delete;

  // The current game is in the sandbox.
  bool IsActive() const;
  void Start();
  void Quit();
  void ReturnToStart();
  void Toggle();
  // A move entered while the sandbox runs: 1 played, 0 refused (the cursor
  // is not at the end of the line), -1 illegal.
  int AddMove(GameRecord* game, const MoveRecord& move);
  // Around the take-back, move-list and clock work of other code: whatever
  // that work does to the cursor, the game keeps its real starting side and
  // a side to move that matches its board.
  void SaveSides();
  void RestoreSides();
  // The Analysis Mode menu states while the sandbox runs, and when it does not.
  void EnableActiveMenus();
  void EnableIdleMenus();
  // The menu states that fit the current state.
  void UpdateMenus();

  // The side (16 or 32) to move when analysis began.
  int StartingMover() const { return startingMover_; }
  int StartPly() const { return startPly_; }
  int ElapsedSeconds() const;
  // The clock of the starting mover as shown (seconds), kept by the Game
  // Status clock; 24 hours while idle.
  void SetTimeLeft(int seconds) { timeLeft_ = seconds; }
  int TimeLeft() const { return timeLeft_; }
  // The low-time tick of the last ten seconds: "time4.wav" once per new value.
  void Tick();
  // Sandbox moves are announced as game event 10 (dropped) when set, else 9.
  void SetMoveEvent(bool dropped) { moveEventDropped_ = dropped; }

  // The tick sound; empty: the file "time4.wav" of the Wav folder.
  std::function<void()> playTickSound;

 private:
  struct TreeDeleter {
    void operator()(MoveTree* tree) const;
  };
  bool MayStart(GameRecord* game) const;
  void CutAfterStart(GameRecord* game);
  void RestoreCutLine(GameRecord* game);

  GameRecord* game_ = nullptr;  // the game in the sandbox (checked against the current one)
  std::int32_t savedWhiteKind_ = 0;
  std::int32_t savedBlackKind_ = 0;
  int startPly_ = 0;
  int mainLineLength_ = 0;
  // The moves after the start ply when analysis began there (the line and
  // its variations, with their comments), put back by Quit.
  std::unique_ptr<MoveTree, TreeDeleter> cutLine_;
  bool unsavedMoves_ = false;
  bool navigationWas_ = true;  // the Game Status navigation before analysis
  std::uint8_t startingMover_ = kWhite;
  // SaveSides' work fields.
  std::uint8_t savedStartSide_ = kWhite;
  std::uint8_t savedSideToMove_ = kWhite;
  int savedPly_ = 0;
  int sidesSaved_ = 0;
  bool moveEventDropped_ = true;
  bool quitting_ = false;
  Stopwatch stopwatch_;
  int tickValue_ = 0;
  int lastTickValue_ = 0;
  int timeLeft_ = 86400;
};

AnalysisSandbox& TheAnalysisSandbox();

// Fills the sandbox's hooks: the room commands, the game layer's move handler
// and side keeping, the Game Status clock's sandbox calls, the room timer's
// time-out and the board's quit on a new position.
void InstallAnalysisSandbox();

}  // namespace qv
