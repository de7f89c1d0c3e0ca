// The Visual Thinking tool window (window slot 11): the best line of one
// source (White's engine, Black's engine or the mentor) shown as the position
// it leads to on a small board, with a light for the side to move there.
// While live it follows each new line; after Hold the user steps through the
// line with four buttons.
#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>
#include <array>
#include <vector>

#include "app/window_slot_ids.h"
#include "chess/board.h"
#include "game/game_events.h"

class QPushButton;
class QRadioButton;
class QGroupBox;

namespace qv {

struct GameRecord;

inline constexpr int kMaxBestLine = 63;

// Sources of the line.
inline constexpr int kSourceBlack = 0;
inline constexpr int kSourceWhite = 1;
inline constexpr int kSourceMentor = 2;

// Steps through the line.
enum BestLineStep : int { kStepToEnd = 1, kStepForward = 2, kStepBack = 3, kStepToStart = 4 };

class VisualThinkingWindow : public QWidget {
  Q_OBJECT

 public:
  explicit VisualThinkingWindow(QWidget* parent = nullptr);
  ~VisualThinkingWindow() override;

  // The line of the source in the game's current position; false when there
  // is none (or a mentor line of the depth last read that is not better for
  // the side to move).
  bool ReadBestLine(GameRecord* game, int source, std::vector<MoveRecord>& moves,
                    bool& whiteToMove);
  // Command 1: while live, the newest line is read and played to its end.
  void LoadBestLine();
  void StepBestLine(int kind);
  void Hold();
  void Resume();
  void SelectSource(int source);
  void OnGameEvent(GameEvent code, GameRecord* game);
  void LoadImages();

  bool Live() const { return live_; }
  int Source() const { return source_; }
  int LineLength() const { return static_cast<int>(line_.size()); }
  int StepIndex() const { return step_; }
  bool WhiteToMove() const { return whiteToMove_; }
  const Board88& ShownBoard() const { return shown_; }
  QRect BoardRect() const { return boardRect_; }
  QRect TurnLightRect() const;
  // The composed picture of the board as it is painted.
  QImage ComposedImage();
  QPushButton* Button(int id) const;

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  void Arrange();
  void DrawBoard();
  void EnableSteps(bool on);
  void ApplyShowState(bool show);
  bool BlackOnBottom() const;
  bool SlotShown() const;

  bool live_ = true;
  bool mentorLinesActive_ = false;
  int lastDepth_ = 0;
  int lastScore_ = 0;
  int source_ = kSourceMentor;
  Board88 shown_{};
  Board88 start_{};
  std::vector<MoveRecord> line_;
  int step_ = 0;
  bool redraw_ = true;
  bool whiteToMove_ = true;
  bool startWhiteToMove_ = true;

  QImage board_, composed_;
  std::array<QImage, 12> pieces_;
  std::array<QImage, 4> lights_;
  QSize pieceSize_, lightSize_;
  QRect boardRect_;
  QPoint lightPos_;

  QPushButton* toStart_ = nullptr;
  QPushButton* back_ = nullptr;
  QPushButton* forward_ = nullptr;
  QPushButton* toEnd_ = nullptr;
  QGroupBox* group_ = nullptr;
  QRadioButton* white_ = nullptr;
  QRadioButton* mentor_ = nullptr;
  QRadioButton* black_ = nullptr;
  QPushButton* hold_ = nullptr;
  QPushButton* resume_ = nullptr;
  GameEventSubscription gameEvents_;
};

int ShowVisualThinking(QWidget* parent);
int DestroyVisualThinking(QWidget* window);
VisualThinkingWindow* TheVisualThinkingWindow();
// After a skin change: the window's pictures from the new skin.
void ReloadVisualThinkingImages();

}  // namespace qv
