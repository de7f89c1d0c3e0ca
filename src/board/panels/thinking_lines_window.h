// The Thinking Lines tool window (window slot 10): for each side of the current
// game that an engine plays, its search lines as they arrive and a one-row
// status list, or in the compact form one line of text per engine side. It
// reads the game's engine slots and never writes the game.
#pragma once

#include <QTimer>
#include <QWidget>
#include <array>
#include <string>

#include "app/window_slot_ids.h"
#include "board/panels/thinking_format.h"
#include "game/engine_connection.h"
#include "game/game_events.h"

class QLabel;
class QTreeWidget;
class QFrame;

namespace qv {

struct GameRecord;
struct EngineSlot;

inline constexpr std::uint32_t WM_QV_COPYLINES = 1025;

class ThinkingLinesWindow : public QWidget {
  Q_OBJECT

 public:
  explicit ThinkingLinesWindow(QWidget* parent = nullptr);
  ~ThinkingLinesWindow() override;

  // A line (or status block) was stored in the slot of a role (1 White, 0 Black).
  int NotifyThinkingLine(const GameGuid& guid, int role);
  int NotifyEngineStats(const GameGuid& guid, int role);
  void OnGameEvent(GameEvent code, GameRecord* game);
  void ApplyShowState(GameRecord* game, bool show, bool clear);
  // The 500 ms tick: pending lines and status rows, every third tick a status request.
  void Tick();
  // Copies the lines list of a side (0 White, 1 Black); answers the text copied.
  std::string CopyLines(int sideIndex);
  void SetCompact(bool compact);
  bool Compact() const { return compact_; }
  void Clear();

  const ThinkingRowList& Rows(int sideIndex) const { return rows_[sideIndex]; }
  std::string StatusCell(int sideIndex, int column) const;
  std::string HeadingText(int sideIndex) const;
  std::string CompactText(int sideIndex) const;
  bool ListsShown(int sideIndex) const;
  QTreeWidget* LinesList(int sideIndex) const { return lines_[sideIndex]; }
  QTreeWidget* StatusList(int sideIndex) const { return status_[sideIndex]; }

 protected:
  bool event(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  bool SlotShown() const;
  void AddLineRow(int role);
  void AddSeparator(int role);
  void UpdateStatusRow(int role);
  void ShowRows(int sideIndex);
  void LayoutNormal();
  void ArrangeCompactLines();
  void SetCompactLabels();
  std::string MovesText(GameRecord* game, const EngineSlot& slot, const std::string& text,
                        bool& unreadable);
  void SyncPageRows();
  int CompactHeight() const;
  void UpdateMinimumSize();

  std::array<QLabel*, 2> headings_{};
  std::array<QTreeWidget*, 2> lines_{};
  std::array<QTreeWidget*, 2> status_{};
  std::array<QLabel*, 2> compactLines_{};
  QFrame* splitter_ = nullptr;
  std::array<ThinkingRowList, 2> rows_{ThinkingRowList(8), ThinkingRowList(8)};
  std::array<bool, 2> linePending_{};
  std::array<bool, 2> statusPending_{};
  std::array<bool, 2> engineSide_{};
  CompactLineRouter router_;
  QTimer timer_;
  int ticks_ = 0;
  bool jumpInProgress_ = false;
  bool compact_ = false;
  GameEventSubscription gameEvents_;
};

int ShowThinkingLines(QWidget* parent);
int DestroyThinkingLines(QWidget* window);
ThinkingLinesWindow* TheThinkingLinesWindow();

}  // namespace qv
