#include "database/ui/board_animation.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "app/app_state.h"
#include "database/engine/records.h"
#include "database/ui/sboard.h"
#include "platform/gui_thread.h"
#include "platform/native_path.h"

namespace qv::db {

namespace {

AnimationClock& ClockSlot() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static AnimationClock clock;
  return clock;
}

std::int64_t Now() {
  if (const AnimationClock& clock = ClockSlot()) return clock();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// One step toward the target on one axis, or none once it is reached.
int Toward(int from, int to, std::int64_t steps) {
  const std::int64_t distance = std::abs(to - from);
  const std::int64_t moved = std::min(distance, steps);
  return from + static_cast<int>(to > from ? moved : -moved);
}

// The drag cursor: the picture tools/cursors draws into the Ani folder, a
// closed hand when it is missing.
QCursor DragCursor() {
  const QString path =
      QDir(QString::fromStdString(ResolveDataPath(DataFolder(), "Ani"))).filePath("piece_drag.png");
  const QImage image(path);
  if (image.isNull()) return QCursor(Qt::ClosedHandCursor);
  return QCursor(QPixmap::fromImage(image), image.text("HotSpotX").toInt(),
                 image.text("HotSpotY").toInt());
}

// Holds back the user's input to the waiting window while a slide runs; a
// key press in that window or a left click on it ends the slide.
class SlideInputFilter : public QObject {
 public:
  SlideInputFilter(QWidget* window, SBoard* board, int& result)
      : window_(window), board_(board), result_(result) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    const bool key = type == QEvent::KeyPress || type == QEvent::KeyRelease;
    const bool button = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                        type == QEvent::MouseButtonDblClick;
    if ((!key && !button) || !watched->isWidgetType() || window_ == nullptr) return false;
    auto* widget = static_cast<QWidget*>(watched);
    const bool inWindow = widget == window_ || window_->isAncestorOf(widget);
    const bool inTopLevel = widget->window() == window_->window();
    if (!(key ? inTopLevel : inWindow)) return false;
    const bool ends =
        type == QEvent::KeyPress || (type == QEvent::MouseButtonPress &&
                                     static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton);
    if (ends && board_ != nullptr && board_->AnimationBusy(true)) result_ = 1;
    return true;
  }

 private:
  QPointer<QWidget> window_;
  QPointer<SBoard> board_;
  int& result_;
};

}  // namespace

void SetBoardAnimationClock(AnimationClock clock) {
  ClockSlot() = std::move(clock);
}

// ---------------------------------------------------------------------------
// PieceSprite

PieceSprite::PieceSprite(QWidget* window, const QImage& image, QPoint at)
    : QWidget(window), image_(image) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setGeometry(QRect(at, image.size()));
  raise();
  show();
}

void PieceSprite::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(QPoint(0, 0), image_);
}

// ---------------------------------------------------------------------------
// BoardAnimator

BoardAnimator::BoardAnimator(SBoard* board) : board_(board), timer_(new QTimer(this)) {
  timer_->setTimerType(Qt::PreciseTimer);
  // One step is 2 ms; the schedule, not the timer, says where the image is.
  timer_->setInterval(1000 / kAnimationStepsPerSecond);
  connect(timer_, &QTimer::timeout, this, &BoardAnimator::Tick);
}

BoardAnimator::~BoardAnimator() {
  const bool sliding = state_ == kAnimating;
  state_ = kStopping;
  timer_->stop();
  EndDragCursor();
  delete sprite_.data();
  if (sliding) Q_EMIT finished();
}

bool BoardAnimator::StartMoveAnimation(QWidget* window, QPoint start, QPoint end,
                                       const QImage& image) {
  if (state_ != kIdle || window == nullptr || image.isNull()) return false;
  DropLeftImage();
  window_ = window;
  sprite_ = new PieceSprite(window, image, start);
  start_ = current_ = start;
  target_ = end;
  startTime_ = Now();
  state_ = kAnimating;
  if (current_ == target_) {
    Finish();
    return true;
  }
  timer_->start();
  return true;
}

bool BoardAnimator::AnimationBusy(bool abort) {
  if (state_ != kAnimating) return false;
  if (abort) {
    // The piece jumps to its end point.
    current_ = target_;
    Finish();
  }
  return true;
}

void BoardAnimator::Tick() {
  if (state_ != kAnimating) return;
  const std::int64_t elapsed = std::max<std::int64_t>(0, Now() - startTime_);
  const std::int64_t steps = elapsed * kAnimationStepsPerSecond / 1'000'000'000;
  current_ = QPoint(Toward(start_.x(), target_.x(), steps), Toward(start_.y(), target_.y(), steps));
  if (current_ == target_) {
    Finish();
    return;
  }
  if (sprite_) sprite_->move(current_);
}

void BoardAnimator::Finish() {
  timer_->stop();
  if (sprite_) sprite_->move(target_);
  // The image stays on its target until the board shows its next position.
  state_ = kIdle;
  Q_EMIT finished();
}

void BoardAnimator::DropLeftImage() {
  if (state_ == kIdle) delete sprite_.data();
}

bool BoardAnimator::StartPieceDrag(QWidget* window, int source, int piece, QPoint start,
                                   QPoint grab, const QImage& image) {
  if (state_ != kIdle || window == nullptr || image.isNull()) return false;
  DropLeftImage();
  window_ = window;
  sprite_ = new PieceSprite(window, image, start);
  current_ = start;
  grab_ = grab;
  source_ = source;
  piece_ = piece;
  QApplication::setOverrideCursor(DragCursor());
  cursorSet_ = true;
  if (board_->isVisible()) board_->grabMouse();
  state_ = kDragging;
  return true;
}

void BoardAnimator::MovePieceDrag(QPoint mouse) {
  if (state_ != kDragging) return;
  current_ = mouse - grab_;
  if (sprite_) sprite_->move(current_);
}

int BoardAnimator::EndPieceDrag(QPoint mouse, bool cancel) {
  if (state_ != kDragging) return -1;
  if (!cancel) current_ = mouse - grab_;
  int square = -1;
  if (cancel) {
    if (source_ >= 0 && source_ < 64) {
      SBoardSquares position = board_->Position();
      position[static_cast<std::size_t>(source_)] = static_cast<std::uint8_t>(piece_);
      board_->SetPosition(position);
      square = source_;
    }
  } else {
    // The square under the centre of the image.
    const int frame = board_->FrameWidth();
    QPoint corner = current_;
    if (window_ != nullptr && window_ != board_) corner = board_->mapFrom(window_.data(), corner);
    const int half = board_->Cell() / 2;
    const int target = board_->HitTest(corner - QPoint(frame, frame) + QPoint(half, half));
    square = board_->Drop(source_ < 0 ? 255 : source_, target < 0 ? 255 : target, piece_);
  }
  delete sprite_.data();
  state_ = kIdle;
  EndDragCursor();
  if (!cancel && QWidget::mouseGrabber() == board_) board_->releaseMouse();
  board_->UpdateSquares();
  return square;
}

void BoardAnimator::EndDragCursor() {
  if (!cursorSet_) return;
  cursorSet_ = false;
  QApplication::restoreOverrideCursor();
}

// ---------------------------------------------------------------------------

int WaitForBoardAnimation(QWidget* window, SBoard* board) {
  if (board == nullptr || !board->AnimationBusy(false)) return 0;
  int result = 0;
  QPointer<SBoard> guard(board);
  QEventLoop loop;
  QObject::connect(&board->Animator(), &BoardAnimator::finished, &loop, &QEventLoop::quit);
  QObject::connect(&board->Animator(), &QObject::destroyed, &loop, &QEventLoop::quit);
  SlideInputFilter filter(window != nullptr ? window : board, board, result);
  qApp->installEventFilter(&filter);
  if (guard && guard->AnimationBusy(false)) loop.exec();
  qApp->removeEventFilter(&filter);
  return result;
}

int AnimateBoardMove(QWidget* window, SBoard* board, std::uint16_t move, int piece) {
  if (board == nullptr) return 1;
  board->AnimateMove(MoveFrom(move), MoveTo(move), piece);
  WaitForBoardAnimation(window, board);
  return 1;
}

}  // namespace qv::db
