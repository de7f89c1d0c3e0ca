// The Solve For Mate window: the mentor searches the current position for a
// forced mate. While it searches the window tells which mate depths were
// searched in vain and how many positions it looked at; when the mate is
// found, "Move" plays it into the game one move per press. While the window
// is open the game's clock stands (unless it already stood, or the game is
// online) and the board takes no moves, though it still follows the game.
//
// Our own engine answers the search request itself ("qv_solve"). Any other
// mentor is simply made to analyse: the window takes its first line scored as
// a mate that reaches checkmate, counts the mate from that line, and gives up
// after kOutsideMentorMateLimitMs without one.
//
// The mentor's answers arrive as WM_QV_SOLVESTATE (see mentor_tasks.h) app
// messages. One window at a time; main thread only.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

#include "board/board_view.h"
#include "chess/board.h"
#include "platform/guid.h"

class QEvent;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace qv {

class AppMessageEvent;
struct EngineStats;
struct GameRecord;
struct SolveNews;
struct ThinkingLine;

// WM_QV_SOLVESTATE's line or statistics (mentor_tasks.h); null for a state
// without them and for any other message.
const SolveNews* SolveNewsOf(AppMessageEvent& event);

// Control ids (object names).
inline constexpr int kSolveTextId = 5274;
inline constexpr int kSolvePaneId = 5275;
inline constexpr int kSolveMoveId = 1;
inline constexpr int kSolveCancelId = 2;

// The window's own WM_QV_SOLVESTATE values besides the mentor's.
inline constexpr std::uintptr_t kSolveShowPane = 5;  // lParam 1: "Move" enabled
inline constexpr std::uintptr_t kSolveClose = 7;

inline constexpr int kMaxMateLine = 45;
// How long another mentor's analysis is given to show a mate.
inline constexpr int kOutsideMentorMateLimitMs = 60000;

class SolveForMateWindow : public QDialog {
 public:
  SolveForMateWindow(GameRecord* game, QWidget* owner);
  ~SolveForMateWindow() override;

  // Whether the window took the game over (it needs a game).
  bool SetUp() const { return setUp_; }
  // Posts the pane's first showing and starts the mentor's search.
  void StartMateSearch();

  QPlainTextEdit* Text() const { return text_; }
  QWidget* Pane() const { return pane_; }
  QPushButton* MoveButton() const { return move_; }
  QPushButton* CancelButton() const { return cancel_; }
  QTimer* OutsideMentorLimit() const { return limit_; }
  const std::vector<MoveRecord>& MateLine() const { return line_; }
  int NextMove() const { return next_; }

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  GameRecord* Game() const;
  void OnThinking(const ThinkingLine& line);
  void OnStatistics(const EngineStats& statistics);
  void OnSolved();
  void ShowPane(bool moveEnabled);
  void ShowSearching();
  void PlayNextMove();
  void GiveUp();
  void Finish();

  GameGuid guid_{};
  bool setUp_ = false;
  bool finished_ = false;
  bool searching_ = false;
  bool ownMentor_ = true;
  bool clockWasPaused_ = false;
  bool online_ = false;
  BoardView* view_ = nullptr;
  BoardEventHandler savedHandler_ = nullptr;
  std::intptr_t savedData_ = 0;
  std::vector<MoveRecord> line_;
  int next_ = 0;
  int depth_ = 0;  // in moves
  std::uint32_t nodes_ = 0;
  QPlainTextEdit* text_ = nullptr;
  QWidget* pane_ = nullptr;
  QPushButton* move_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QTimer* limit_ = nullptr;
};

// Opens the window on the game and starts the search (a window already open
// is closed first). Null when the window could not take the game over.
SolveForMateWindow* OpenSolveForMate(GameRecord* game);
// Closes the open window, if any.
void CloseSolveForMate();
SolveForMateWindow* CurrentSolveForMate();
// The "not found" lines of the current search.
const std::string& SolveForMateText();

// The board's handler while the window is open: game events redraw the
// board, every other event is taken.
int SolveForMateBoardFilter(BoardWindow* window, std::uint32_t event, std::uintptr_t wParam,
                            std::intptr_t lParam, std::intptr_t data);

}  // namespace qv
