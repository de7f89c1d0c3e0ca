// The Game Status tool window (window slot 8): the two player panels with
// portrait, name, rating, clock and time control, and between them the move
// list with its seven navigation buttons and the two replay timers. It follows
// the current game through the game-event broadcast, rebuilds itself from the
// game and never writes game state; navigation requests go to the game.
#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <array>
#include <string>
#include <vector>

#include "board/panels/move_list.h"
#include "board/panels/panel_portraits.h"
#include "board/panels/panel_texts.h"
#include "board/panels/status_layout.h"
#include "game/game_events.h"
#include "game/game_services.h"

class QListWidget;
class QToolButton;

namespace qv {

struct GameRecord;

// What the window takes from the current skin: the panel and move-list colours
// of its "global" file, the frame colour, the alternatives markers and the two
// kings of the captured-pieces pictures (their size is that of its White pawn).
struct GameStatusSkin {
  struct Side {
    QColor name, rating, timeControl, clockOn, clockOnBack, clockOff, lastMove;
    QImage king;
  };
  Side white, black;
  QColor moveListDisabled, moveListSelected, border;
  QImage markerUp, markerDown;
  QSize kingSize;
};
// The values of the skin in use; black colours and no pictures without one.
GameStatusSkin CurrentGameStatusSkin();

// The boxes of the compact form: king icon, name and clock of each side.
struct CompactBoxes {
  QRect whiteKing, blackKing, whiteName, blackName, whiteClock, blackClock;
};

// Navigation buttons in their row order.
enum StatusButton {
  kFirstMove,
  kAutoBack,
  kBackOne,
  kStopReplay,
  kForwardOne,
  kAutoForward,
  kLastMove
};

class GameStatusWindow : public QWidget {
  Q_OBJECT

 public:
  explicit GameStatusWindow(QWidget* parent = nullptr);
  ~GameStatusWindow() override;

  // Rebuilds list and panels from the current game; -1 without a current game.
  int Refresh();
  void OnGameEvent(GameEvent code, GameRecord* game);
  void UpdateClock(int colour, bool force);
  void UpdateClocks(bool force);
  void EnableNavigation(bool enable);
  void EnableMoveListMenu(bool on) { menuEnabled_ = on; }
  // Cuts the list and the game's main line after ply k (the analysis moves
  // of the sandbox go); 1, or -1 when k is out of range.
  int Truncate(int k);
  // Makes a ply the list position; -1 when it is out of range.
  int SelectPly(int ply);
  void SetCloseEnabled(bool enable) { closingDisabled_ = !enable; }
  void StopAutoReplay();
  void PauseAutoReplay() { replayPaused_ = true; }
  void ResumeAutoReplay() { replayPaused_ = false; }
  // The navigation commands (the buttons run them).
  void RunButton(StatusButton button);
  // A click on the list at a row and list x position.
  void ClickMoveList(int row, int x);
  // The alternatives of a half-move as the menu lists them, and playing one.
  std::vector<std::string> AlternativeTexts(int ply);
  void SelectListedAlternative(int n);
  // 16 White, 32 Black, 0 elsewhere.
  int MoveListColumnAt(int x) const;
  bool Compact() const { return compact_; }
  void SetCompact(bool compact);

  const MoveListModel& List() const { return list_; }
  const StatusLayout& Layout() const { return layout_; }
  QToolButton* Button(StatusButton b) const { return buttons_[b]; }
  QListWidget* ListWidget() const { return listWidget_; }
  QWidget* Indicator(int i) const { return indicators_[static_cast<size_t>(i)]; }
  std::string ClockTextOf(int colour) const;
  std::string NameTextOf(int colour) const;
  std::string RatingTextOf(int colour) const;
  std::string TimeControlTextOf(int colour) const;
  const ClockWarnings& WarningsOf(int colour) const;
  bool ForwardReplayRunning() const { return forwardTimer_.isActive(); }
  bool BackReplayRunning() const { return backTimer_.isActive(); }
  bool JumpInProgress() const { return jumpInProgress_; }
  // The shown side to move (16 or 32) of the game: its own side-to-move byte,
  // which the game keeps for its cursor, also in the variants of several moves.
  static int ShownSide(const GameRecord* game);
  const QPixmap& PortraitOf(int colour) const { return Side(colour).portrait; }
  const PortraitChoice& PortraitChoiceOf(int colour) const { return Side(colour).choice; }
  const GameStatusSkin& Skin() const { return skin_; }
  const CompactBoxes& Compacts() const { return compactBoxes_; }
  int MarkerWidth() const { return markerWidth_; }
  // After a skin change: the colours, markers and kings again, and both
  // portraits chosen anew without moving the panels.
  void ReloadPictures();

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void changeEvent(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  struct PanelTexts {
    std::string name, rating, clock, timeControl;
    QPixmap portrait;
    PortraitChoice choice;
    ClockWarnings warnings;
  };
  friend class MoveListDelegate;

  PanelTexts& Side(int colour) { return colour == 16 ? white_ : black_; }
  const PanelTexts& Side(int colour) const { return colour == 16 ? white_ : black_; }
  PlayerPanelBoxes& Boxes(int colour) { return colour == 16 ? layout_.white : layout_.black; }
  void RefreshPlayerPanels(GameRecord* game);
  void MeasureItems();
  void Arrange();
  void ApplyLayoutToChildren();
  void AppendMove(GameRecord* game);
  void SyncListRows();
  void KeepCurrentRowVisible();
  void KillTimers();
  void OnForwardTick();
  void OnBackTick();
  void ShowAlternativesMenu(int ply, const QPoint& global);
  void PaintFull(class QPainter& p);
  void PaintCompact(class QPainter& p, GameRecord* game);
  void ComputeCompactBoxes(GameRecord* game);
  void ChoosePortraits(GameRecord* game);
  void LoadSkinValues();
  void UpdateMinimumSize();
  void PlaceIndicators();
  void ShowStatus(int textId, const char* text);

  MoveListModel list_;
  StatusLayout layout_;
  PanelTexts white_, black_;
  std::array<QToolButton*, 7> buttons_{};
  QListWidget* listWidget_ = nullptr;
  // The correspondence indicators: [0] while the state is 25, [1] otherwise.
  std::array<QWidget*, 2> indicators_{};
  QWidget* whiteMarker_ = nullptr;
  QWidget* blackMarker_ = nullptr;
  QTimer forwardTimer_, backTimer_;
  GameStatusSkin skin_;
  CompactBoxes compactBoxes_;
  QFont nameFont_, clockFont_, moveFont_;
  int markerWidth_ = 6;
  int baseMoveColumnWidth_ = 0;
  int lastMouseX_ = 0;
  int lastRoom_ = -1;
  int lastShownSeconds_ = -1;
  int lastWhiteSeconds_ = -1, lastBlackSeconds_ = -1;
  bool replayPaused_ = false;
  bool navigationLocked_ = false;
  bool closingDisabled_ = false;
  bool jumpInProgress_ = false;
  bool menuEnabled_ = true;
  bool compact_ = false;
  GameEventSubscription gameEvents_;
};

// The program-wide window: created once with the main window as parent and
// registered in slot 8.
int ShowGameStatusWindow(QWidget* parent);
int DestroyGameStatusWindow(QWidget* window);
// After a skin change: the window's skin values and portraits again.
void ReloadGameStatusPictures();
GameStatusWindow* TheGameStatusWindow();
// The room window's 250 ms tick.
void UpdateGameStatusClocks(bool force);

// What other windows ask of the Game Status window (callers pass the window
// of slot 8). Nothing happens for a null window or one of another kind; the
// results are -1 then where there is one.
int RefreshGameStatus(QWidget* window);
int SetGameStatusCloseEnabled(QWidget* window, bool enable);
int EnableMoveNavigation(QWidget* window, bool enable);
int EnableMoveListMenu(QWidget* window, bool on);
int StopAutoReplay(QWidget* window);
int PauseAutoReplay(QWidget* window);
int ResumeAutoReplay(QWidget* window);
int SelectMoveListPly(QWidget* window, int ply);
// These find the window in slot 8 themselves.
int TruncateMoveList(int ply);

}  // namespace qv
