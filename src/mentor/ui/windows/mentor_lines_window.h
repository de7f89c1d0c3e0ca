// The Mentor Lines tool window (window slot 40): what the mentor engine is
// thinking, one row per candidate first move with its time, depth, score,
// positions searched and moves, a one-row statistics list of the search under
// way, and in the compact form only the text of the best line. While it is
// shown it keeps the mentor in multi-line analysis of the current position
// with the number of lines the player chose (the MaxBestLines setting).
//
// The rows are kept in a MentorLinesTable, which knows nothing of Qt: the
// window reads the mentor's slot, builds the cells and lets the table decide
// which rows stay, in which order, and which line is the best.
#pragma once

#include <QTimer>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "app/command_ids.h"
#include "app/window_slot_ids.h"
#include "chess/board.h"
#include "game/game_events.h"
#include "platform/guid.h"

class QLabel;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace qv {

struct GameRecord;

// Sent by the room command "Copy Contents" (wParam 2).
inline constexpr std::uint32_t WM_QV_COPYMENTORLINES = 0x40B;

// "0:%02d", "%d:%02d" or "%d:%02d:%02d" of a time in centiseconds.
std::string MentorTimeText(int centiseconds);
// "%d/%d" of (value % 1000, value / 1000); "%d" of the value with plain set
// (the statistics row of an engine other than ours).
std::string MentorDepthText(int value, bool plain = false);
// Pawns with two decimals ("-0.05", "1.50"), or "Mate03"/"-Mate03" from 9100
// centipawns on.
std::string MentorScoreText(int centipawns);
// A score on our engine's scale: an XBoard engine's mate in n moves
// (100000 + n, negative when mated) becomes ours (10001 - 2n), so that its
// text reads as a mate and a shorter mate ranks higher. Other scores stay.
int MentorScoreValue(int score);

// One row of the lines list. A separator row has no line: its cells are "----".
struct MentorLineRow {
  std::string cells[5];  // Time, Depth, Score, Positions, Moves
  bool separator = false;
  int depth = 0;         // the depth value as the mentor gave it
  int score = 0;         // centipawns from White's point of view
  MoveRecord firstMove;  // the move a click on the row plays
};

// The rows of the lines list and the best line seen since the last clear.
class MentorLinesTable {
 public:
  // Adds a line with N the lines wanted: below 1 the list is a log of at most
  // a page; from 1 on a line replaces the row of the same first move; from 2
  // on the rows are ordered (deeper first, then the better score for the side
  // to move) and cut to N. Answers whether the line became the best line.
  bool AddLine(MentorLineRow row, int lines, int sideToMove);
  // Between moves while one line is wanted: a "----" row, unless one is the
  // last thing added; the oldest rows give way so that at most a page remain.
  // Answers whether a row was added.
  bool AddSeparator();
  void Clear();
  void SetPageRows(int rows) { pageRows_ = rows < 1 ? 1 : rows; }
  int PageRows() const { return pageRows_; }

  const std::vector<MentorLineRow>& Rows() const { return rows_; }
  // The best line: the highest score with White to move, the lowest with
  // Black, compared as numbers (a mate beats any number of pawns).
  const std::optional<MentorLineRow>& Best() const { return best_; }

 private:
  std::vector<MentorLineRow> rows_;
  std::optional<MentorLineRow> best_;
  int pageRows_ = 8;
  bool separatorLast_ = false;
};

// The clipboard text of the rows: the heading line, then each row with its
// cells tab-separated (a second tab after a short Positions cell) and a long
// Moves cell broken at blanks under the Moves column. The text grows as far
// as the rows need.
std::string MentorLinesCopyText(const std::vector<MentorLineRow>& rows);

class MentorLinesWindow : public QWidget {
  Q_OBJECT

 public:
  explicit MentorLinesWindow(QWidget* parent = nullptr);
  ~MentorLinesWindow() override;

  // The mentor's slot holds a new thinking line / statistics record.
  void AddMentorLine();
  void UpdateMentorStats();
  void ClearMentorLines();
  void OnGameEvent(GameEvent code);
  // Puts the rows on the clipboard and answers the text.
  std::string CopyContents();
  // Plays the first move of a row of the lines list (a double click) or of
  // the best line (a click on the compact text).
  void ActivateRow(int row);
  void PlayBestLine();
  void SetLineCount(int lines);
  void SetCompact(bool compact);

  const MentorLinesTable& Table() const { return table_; }
  bool Compact() const { return compact_; }
  bool Frozen() const { return frozen_; }
  bool LinesOn() const { return linesOn_; }
  std::string StatsCell(int column) const;
  std::string BestLineText() const;
  QTreeWidget* LinesList() const { return lines_; }
  QSpinBox* LineCountBox() const { return count_; }

 protected:
  bool event(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  bool Accepting() const;
  void ShowRows();
  void OnShown(bool shown);
  void StartLines(GameRecord* game, int lines);
  void StopLines();
  void ResetLineCountBox();
  void StripCaption();
  void LayOut();
  void SyncPageRows();
  void PlayMove(const MoveRecord& move);

  QLabel* showLabel_ = nullptr;
  QSpinBox* count_ = nullptr;
  QLabel* bestLabel_ = nullptr;
  QTreeWidget* lines_ = nullptr;
  QTreeWidget* stats_ = nullptr;
  QLabel* bestLine_ = nullptr;
  MentorLinesTable table_;
  // Asks the mentor for its statistics while the window is shown.
  QTimer statsTimer_;
  bool frozen_ = false;
  bool linesOn_ = false;
  GameGuid linesGame_{};  // the game the window's lines request is for
  bool compact_ = false;
  bool settingCount_ = false;
  GameEventSubscription gameEvents_;
};

// Made with the other tool windows at start-up, destroyed at shutdown.
MentorLinesWindow* CreateMentorLinesWindow(QWidget* owner);
void DestroyMentorLinesWindow(MentorLinesWindow* window);
MentorLinesWindow* TheMentorLinesWindow();

// Fills the mentor's hooks for the window and adds it to the tool windows.
void InstallMentorLinesWindow();

}  // namespace qv
