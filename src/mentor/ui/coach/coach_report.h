// The Current Situation Report (window slot 19): every legal move of the side
// to move in the current game with the coach's short explanation and, where
// the endgame tablebase knows the position it leads to, its outcome; a second
// page lists the moves played from the position in the open game database
// with their results. A double click plays a move, once per refresh.
//
// The report is computed at most once between two game events, and only while
// it is shown; the database is asked only while its page is shown.
#pragma once

#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "app/window_slot_ids.h"
#include "chess/board.h"
#include "database/engine/position_move_stats.h"
#include "game/game_events.h"
#include "platform/guid.h"

class QListWidget;
class QTabWidget;
class QTreeWidget;

namespace qv {

struct GameRecord;

// The tablebase's word on the position after a move (value for the side then
// to move, mover the colour that moved): "Game is Drawn", "White Mates in 3",
// ...; empty for a value that says neither.
std::string TablebaseNote(int value, int mover);

class CoachReport : public QWidget {
  Q_OBJECT

 public:
  explicit CoachReport(QWidget* parent);
  ~CoachReport() override;

  void OnGameEvent(GameEvent code, GameRecord* game);
  // Computes the report when it is not computed yet (shown, with a game that
  // no script, drill or lesson plays).
  void Refresh();
  // Page 0 the advice, 1 the database's findings.
  void SelectPage(int page);
  // Plays legal move index of the report: 1 played, 0 refused with a beep
  // (no game, the computer to move, already played this refresh, no such
  // move), -1 for 0xFFFF, which asks nothing.
  int PlayReportMove(int index);
  // The completion of a database search: its tag and entries in use.
  void StatisticsDone(std::uint32_t tag, int count);

  QTabWidget* Tabs() const { return tabs_; }
  QListWidget* AdviceList() const { return advice_; }
  QTreeWidget* DatabaseList() const { return database_; }
  GameRecord* ReportedGame() const { return game_; }
  int LegalMoveCount() const { return legalCount_; }
  bool Computed() const { return computed_; }
  int Beeps() const { return beeps_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  void Reset();
  void Beep();
  void FillPages();
  void FillAdvicePage();
  void FillDatabasePage();
  void ClearDatabasePage();
  void AddDatabaseRows(int count);
  void AddDatabaseMessage(const std::string& text);
  // The game still open under the reported pointer, else null.
  GameRecord* LiveGame() const;

  QTabWidget* tabs_ = nullptr;
  QListWidget* advice_ = nullptr;
  QTreeWidget* database_ = nullptr;
  int currentPage_ = 0;
  GameRecord* game_ = nullptr;
  GameGuid guid_{};
  std::vector<MoveRecord> mainLine_;
  int ply_ = 0;
  int legalCount_ = 0;
  MoveList legal_;
  int permissionWord_ = 1000;
  bool permissionFlag_ = true;
  bool computed_ = false;
  bool frozen_ = false;
  bool adviceFilled_ = false;
  bool databaseFilled_ = false;
  // The database page's pending request.
  std::vector<MoveStatisticsEntry> entries_;
  int nextEntry_ = 0;
  std::uint32_t queryId_ = 0;
  int beeps_ = 0;
  GameEventSubscription gameEvents_;
};

// Start-up and shutdown: the report made (owned by the main window) and put
// in its slot; shown or hidden through the room layout; destroyed.
int CreateCoachReport();
void ShowCoachReport(bool show);
void DestroyCoachReport();
CoachReport* TheCoachReport();

}  // namespace qv
