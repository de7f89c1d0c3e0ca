// Sliding and dragging a piece over an SBoard. A piece image (PieceSprite, a
// small child widget over its drawing window) moves pixel by pixel; Qt
// repaints only what it leaves and enters, so the board underneath is never
// redrawn during a slide or a drag.
//
// A slide runs on the main thread: a precise timer wakes it, and its position
// follows an absolute schedule of 500 steps a second from its start (each
// step at most one pixel along each axis, so 175 pixels take 350 ms however
// late the timer fires). Painting never leaves the main thread. A test
// replaces the clock (SetBoardAnimationClock) and calls Tick itself.
#pragma once

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class QTimer;

namespace qv::db {

class SBoard;

// Steps of a slide per second.
inline constexpr int kAnimationStepsPerSecond = 500;

// Nanoseconds of a monotonic clock.
using AnimationClock = std::function<std::int64_t()>;
// Replaces the clock of every animator; an empty function restores the steady
// clock.
void SetBoardAnimationClock(AnimationClock clock);

// The piece image: transparent around the piece, never taking the mouse.
class PieceSprite : public QWidget {
  Q_OBJECT

 public:
  PieceSprite(QWidget* window, const QImage& image, QPoint at);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
};

class BoardAnimator : public QObject {
  Q_OBJECT

 public:
  enum State { kStopping = 0, kIdle = 1, kAnimating = 2, kDragging = 3 };

  explicit BoardAnimator(SBoard* board);
  // Stops a slide or drag at once; the image goes with it.
  ~BoardAnimator() override;

  State state() const { return state_; }

  // Slides image from start to end (window coordinates). Only when idle:
  // answers whether it started.
  bool StartMoveAnimation(QWidget* window, QPoint start, QPoint end, const QImage& image);
  // True while sliding; abort ends the slide now with the piece on its target.
  bool AnimationBusy(bool abort);
  // Moves the image to where the schedule says it is by now; the last step
  // ends the slide. The timer calls it; a test with its own clock may too.
  void Tick();
  // Where the image of the slide or drag is now (window coordinates).
  QPoint Current() const { return current_; }
  QWidget* Sprite() const { return sprite_; }
  // The window the image is drawn on.
  QWidget* Window() const { return window_; }
  // Takes away the image a slide left on its target (the board shows that
  // square itself again).
  void DropLeftImage();

  // A drag of piece from source (-1 from outside the board): the image starts
  // at start in window; grab is the point of the image under the mouse. Puts
  // up the drag cursor and takes the mouse for the board. Only when idle.
  bool StartPieceDrag(QWidget* window, int source, int piece, QPoint start, QPoint grab,
                      const QImage& image);
  // The mouse in window coordinates.
  void MovePieceDrag(QPoint mouse);
  // Ends the drag at the mouse (window coordinates): the landing square, or -1
  // when the piece left the board or no drag ran. cancel: back to the source,
  // the parent is not asked and the mouse is left as it is.
  int EndPieceDrag(QPoint mouse, bool cancel);
  int DragSource() const { return source_; }
  int DragPiece() const { return piece_; }

 Q_SIGNALS:
  // A slide ended (its last step, an abort, or the animator going away).
  void finished();

 private:
  void Finish();
  void EndDragCursor();

  SBoard* board_;
  State state_ = kIdle;
  QPointer<QWidget> window_;
  QPointer<PieceSprite> sprite_;
  QTimer* timer_;
  QPoint start_, current_, target_, grab_;
  std::int64_t startTime_ = 0;
  int source_ = -1;
  int piece_ = 0;
  bool cursorSet_ = false;
};

// Waits until the board's slide ends. A key press in window's top-level
// window or a left click in window while it slides ends it at once with the
// piece on its target: then 1, else 0. Other input to that window waits.
int WaitForBoardAnimation(QWidget* window, SBoard* board);
// Slides the piece of a database move word (from bits 0-5, to bits 8-13) and
// waits for it; 1.
int AnimateBoardMove(QWidget* window, SBoard* board, std::uint16_t move, int piece);

}  // namespace qv::db
