#include "database/ui/sboard.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cstring>

#include "database/ui/board_animation.h"
#include "gui/data/data_slots.h"
#include "gui/data/resource_manager.h"
#include "platform/qt/app_event.h"

namespace qv::db {

namespace {

constexpr int kColumns = 9;
constexpr int kSourceRows = 6;
constexpr int kEmptyColumn = 6;
constexpr int kMaxCell = 100;

bool ValidSquare(int square) {
  return square >= 0 && square < 64;
}

// The kind 1..6 of a square byte, 0 for anything else.
int PieceKind(int piece) {
  const int kind = piece & 7;
  return (piece & ~15) == 0 && kind >= 1 && kind <= 6 ? kind : 0;
}

// Packs a point the way the messages carry it: x in the low 16 bits.
QPoint UnpackPoint(std::intptr_t value) {
  return QPoint(static_cast<std::int16_t>(value & 0xFFFF),
                static_cast<std::int16_t>((value >> 16) & 0xFFFF));
}

std::intptr_t PackPoint(QPoint point) {
  return static_cast<std::intptr_t>((static_cast<std::uint32_t>(point.y() & 0xFFFF) << 16) |
                                    static_cast<std::uint32_t>(point.x() & 0xFFFF));
}

}  // namespace

const std::array<int, 64>& SpiralOrder() {
  static const std::array<int, 64> order = {
      0,  1,  2,  3,  4,  5,  6,  7,  15, 23, 31, 39, 47, 55, 63, 62, 61, 60, 59, 58, 57, 56,
      48, 40, 32, 24, 16, 8,  9,  10, 11, 12, 13, 14, 22, 30, 38, 46, 54, 53, 52, 51, 50, 49,
      41, 33, 25, 17, 18, 19, 20, 21, 29, 37, 45, 44, 43, 42, 34, 26, 27, 28, 36, 35};
  return order;
}

bool PreparePieceSet(const QImage& source, PreparedPieceSet& out) {
  out = PreparedPieceSet{};
  const int width = source.width();
  const int pitch = width / kColumns;  // cell plus its gap
  if (pitch < 3) return false;
  const int cell = pitch - 2;
  if (cell < 1 || cell > kMaxCell) return false;
  // Every cell of the six rows must lie inside the picture.
  if ((cell + 2) * (kSourceRows - 1) + 1 + cell > source.height()) return false;
  const int rest = width % pitch;
  const int border = rest == 0 ? 0 : std::clamp(rest - 2, 0, cell);

  // Only the six rows are read: a taller picture is not converted whole.
  const QImage rgb = source.copy(0, 0, width, std::min(source.height(), kSourceRows * (cell + 2)))
                         .convertToFormat(QImage::Format_RGB32);
  QImage prepared(kColumns * cell, 2 * kSourceRows * cell, QImage::Format_RGB32);
  prepared.fill(Qt::black);
  for (int row = 0; row < kSourceRows; ++row) {
    const int sourceY = (cell + 2) * row + 1;
    for (int column = 0; column < kColumns; ++column) {
      const int sourceX = (cell + 2) * column + 1;
      for (int y = 0; y < cell; ++y)
        std::memcpy(prepared.scanLine(2 * row * cell + y) + column * cell * 4,
                    rgb.constScanLine(sourceY + y) + sourceX * 4,
                    static_cast<std::size_t>(cell) * 4);
    }
    const QRgb transparent = rgb.pixel(1, sourceY);
    MakeMaskedRow(prepared, 0, (2 * row + 1) * cell, kColumns * cell, cell, prepared, 0,
                  2 * row * cell, transparent);
  }
  out.image = std::move(prepared);
  out.cell = cell;
  out.border = border;
  return true;
}

// ---------------------------------------------------------------------------
// SBoard

SBoard::SBoard(QWidget* parent, unsigned frameStyle)
    : QWidget(parent),
      frameStyle_(frameStyle),
      frame_(frameStyle == 0 ? 0 : ControlFrameWidth(frameStyle)),
      animator_(std::make_unique<BoardAnimator>(this)) {
  setFocusPolicy(Qt::ClickFocus);
  if (const ResourceManager* manager = DataSlotResources(kResourceSlot))
    SetPieceSet(manager, "PIECESET25");
}

SBoard::~SBoard() {
  // The animator's image may live on the parent: take it down first.
  animator_.reset();
}

void SBoard::SetPosition(const SBoardSquares& squares) {
  wanted_ = squares;
}

std::vector<int> SBoard::UpdateSquares() {
  // A slide's last image and the square it left give way to the position.
  animator_->DropLeftImage();
  if (vacated_ != kNoSquare) {
    drawn_[static_cast<std::size_t>(vacated_)] = 255;
    vacated_ = kNoSquare;
  }
  std::vector<int> redrawn;
  for (int square : SpiralOrder()) {
    const auto s = static_cast<std::size_t>(square);
    if (drawn_[s] == wanted_[s]) continue;
    drawn_[s] = wanted_[s];
    redrawn.push_back(square);
    update(SquareRect(square));
  }
  return redrawn;
}

bool SBoard::AnimateMove(int from, int to, int piece, QPoint start) {
  if (editable_ || !ValidSquare(from) || !ValidSquare(to)) return false;
  if (animator_->state() != BoardAnimator::kIdle) return animator_->AnimationBusy(false);
  const QImage image = PieceImage(piece);
  if (image.isNull()) return false;
  bool started;
  if (from == to) {
    // A piece from outside the board flies in over the parent.
    QWidget* window = parentWidget() != nullptr ? parentWidget() : this;
    const QPoint offset =
        window == this ? QPoint(frame_, frame_) : mapTo(window, QPoint(frame_, frame_));
    started =
        animator_->StartMoveAnimation(window, start + offset, SquareOrigin(to) + offset, image);
  } else {
    const QPoint offset(frame_, frame_);
    started = animator_->StartMoveAnimation(this, SquareOrigin(from) + offset,
                                            SquareOrigin(to) + offset, image);
    if (started) {
      vacated_ = from;
      update(SquareRect(from));
    }
  }
  if (!started) return false;
  drawn_[static_cast<std::size_t>(from)] = 255;
  drawn_[static_cast<std::size_t>(to)] = 255;
  return true;
}

bool SBoard::AnimationBusy(bool abort) {
  return animator_->AnimationBusy(abort);
}

bool SBoard::SetPieceSet(const ResourceManager* manager, std::string_view name) {
  const QImage source = manager != nullptr ? getDIBByName(manager, name) : QImage();
  return SetPieceSetImage(source);
}

bool SBoard::SetPieceSetImage(const QImage& source) {
  const bool ok = !source.isNull() && PreparePieceSet(source, set_);
  if (!ok) set_ = PreparedPieceSet{};
  // With a piece set every pixel is painted: nothing to erase first.
  setAttribute(Qt::WA_OpaquePaintEvent, ok);
  FitToPieceSet();
  update();
  return ok;
}

void SBoard::FitToPieceSet() {
  if (!set_.Loaded()) return;
  const int side = 8 * set_.cell + set_.border + 2 * frame_;
  setFixedSize(side, side);
}

bool SBoard::DragPiece(int piece, QPoint start, QPoint grab) {
  if (!editable_ || PieceKind(piece) == 0) return false;
  const QImage image = PieceImage(piece);
  if (image.isNull()) return false;
  QWidget* window = parentWidget() != nullptr ? parentWidget() : this;
  return animator_->StartPieceDrag(window, -1, piece, start, grab, image);
}

QImage SBoard::PieceBitmap(int piece, int square) const {
  if (!set_.Loaded()) return {};
  QImage cell(set_.cell, set_.cell, QImage::Format_RGB32);
  QPainter painter(&cell);
  const bool light = square != kDarkBackground && ValidSquare(square) && IsLightSquare(square);
  const int c = set_.cell;
  painter.drawImage(QPoint(0, 0), set_.image, QRect(kEmptyColumn * c, light ? 0 : 2 * c, c, c));
  if (const int kind = PieceKind(piece)) {
    const int row = (piece & 8) != 0 ? 0 : 2 * c;
    DrawMaskedPiece(painter, 0, 0, c, set_.image, (kind - 1) * c, row, (kind - 1) * c, row + c);
  }
  return cell;
}

QImage SBoard::PieceImage(int piece) const {
  const int kind = PieceKind(piece);
  if (!set_.Loaded() || kind == 0) return {};
  const int c = set_.cell;
  const int row = (piece & 8) != 0 ? 0 : 2 * c;
  QImage image = set_.image.copy((kind - 1) * c, row, c, c).convertToFormat(QImage::Format_ARGB32);
  const QImage mask = set_.image.copy((kind - 1) * c, row + c, c, c);
  for (int y = 0; y < c; ++y)
    for (int x = 0; x < c; ++x)
      if ((mask.pixel(x, y) & 0xFFFFFF) != 0) image.setPixel(x, y, 0);
  return image;
}

int SBoard::HitTest(QPoint client) const {
  const int cell = set_.cell;
  if (cell <= 0 || client.x() < 0 || client.y() < 0 || client.x() >= 8 * cell ||
      client.y() >= 8 * cell)
    return kNoSquare;
  return client.x() / cell + 8 * (7 - client.y() / cell);
}

QPoint SBoard::SquareOrigin(int square) const {
  return QPoint((square % 8) * set_.cell, (7 - square / 8) * set_.cell);
}

QRect SBoard::SquareRect(int square) const {
  return QRect(SquareOrigin(square) + QPoint(frame_, frame_), QSize(set_.cell, set_.cell));
}

void SBoard::ForgetSquare(int square) {
  if (ValidSquare(square)) drawn_[static_cast<std::size_t>(square)] = 255;
}

void SBoard::DrawSquare(QPainter& painter, int square, int piece) const {
  if (!set_.Loaded() || set_.cell < 1 || set_.cell > kMaxCell) return;
  painter.drawImage(SquareRect(square).topLeft(), PieceBitmap(piece, square));
}

void SBoard::DrawBorder(QPainter& painter) const {
  const int c = set_.cell, b = set_.border;
  if (b <= 0) return;
  const QPoint at(frame_, frame_);
  const QRect light(kEmptyColumn * c, 0, b, c);
  for (int rank = 0; rank < 8; ++rank)
    painter.drawImage(at + QPoint(8 * c, rank * c), set_.image, light);
  for (int file = 0; file < 8; ++file)
    painter.drawImage(at + QPoint(file * c, 8 * c), set_.image, QRect(kEmptyColumn * c, 0, c, b));
  painter.drawImage(at + QPoint(8 * c, 8 * c), set_.image, QRect(kEmptyColumn * c, 1, b, b));
}

void SBoard::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  if (frame_ > 0) {
    // The board paints every pixel it owns, the frame's margin too: a piece
    // image that passed over it leaves nothing behind.
    const QRegion margin =
        QRegion(rect()) - QRegion(rect().adjusted(frame_, frame_, -frame_, -frame_));
    for (const QRect& strip : margin)
      painter.fillRect(strip, palette().window());
    DrawControlFrame(painter, rect(), frameStyle_);
  }
  if (!set_.Loaded()) return;
  for (int square : SpiralOrder()) {
    if (!event->region().intersects(SquareRect(square))) continue;
    const int piece = square == vacated_ ? 0 : wanted_[static_cast<std::size_t>(square)];
    DrawSquare(painter, square, piece);
  }
  DrawBorder(painter);
}

void SBoard::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !editable_ ||
      animator_->state() != BoardAnimator::kIdle) {
    QWidget::mousePressEvent(event);
    return;
  }
  const QPoint client = event->position().toPoint() - QPoint(frame_, frame_);
  const int square = HitTest(client);
  if (square == kNoSquare) return;
  const int piece = wanted_[static_cast<std::size_t>(square)];
  if (PieceKind(piece) == 0) return;
  const QPoint origin = SquareRect(square).topLeft();
  if (!animator_->StartPieceDrag(this, square, piece, origin, event->position().toPoint() - origin,
                                 PieceImage(piece)))
    return;
  // The square is empty while its piece is in the hand.
  drawn_[static_cast<std::size_t>(square)] = 0;
  wanted_[static_cast<std::size_t>(square)] = 0;
  update(SquareRect(square));
}

void SBoard::mouseMoveEvent(QMouseEvent* event) {
  if (animator_->state() != BoardAnimator::kDragging) return;
  QWidget* window = animator_->Window();
  const QPoint at = event->position().toPoint();
  animator_->MovePieceDrag(window == nullptr || window == this ? at : mapTo(window, at));
}

void SBoard::mouseReleaseEvent(QMouseEvent* event) {
  if (animator_->state() != BoardAnimator::kDragging || event->button() != Qt::LeftButton) return;
  QWidget* window = animator_->Window();
  const QPoint at = event->position().toPoint();
  animator_->EndPieceDrag(window == nullptr || window == this ? at : mapTo(window, at), false);
}

void SBoard::keyPressEvent(QKeyEvent* event) {
  // Escape puts a dragged piece back where it came from.
  if (event->key() == Qt::Key_Escape && animator_->state() == BoardAnimator::kDragging) {
    animator_->EndPieceDrag(animator_->Current(), true);
    // The user let go of the piece, so the mouse is free again.
    if (QWidget::mouseGrabber() == this) releaseMouse();
    return;
  }
  QWidget::keyPressEvent(event);
}

int SBoard::Drop(int source, int target, int piece) {
  DropAnswer dropAnswer;
  const std::uintptr_t word = static_cast<std::uintptr_t>(source & 0xFF) |
                              (static_cast<std::uintptr_t>(target & 0xFF) << 8) |
                              (static_cast<std::uintptr_t>(piece & 0xFF) << 16);
  if (parentWidget() != nullptr) SendAppMessageWith(parentWidget(), SBN_DROP, dropAnswer, word);
  const std::uint16_t answer = dropAnswer.landing;
  int square = source;
  int landing = piece;
  // No answer: the piece goes back where it came from.
  if ((answer & 0x3F) != 0) {
    square = answer >> 8;
    landing = answer & 0x3F;
  }
  if (!ValidSquare(square)) return kNoSquare;
  wanted_[static_cast<std::size_t>(square)] = static_cast<std::uint8_t>(landing);
  return square;
}

bool SBoard::event(QEvent* event) {
  if (event->type() != AppMessageEvent::EventType()) return QWidget::event(event);
  auto* message = static_cast<AppMessageEvent*>(event);
  const std::uintptr_t w = message->wParam();
  const std::intptr_t l = message->lParam();
  switch (message->id()) {
    case SBM_SETPOSITION:
      if (const SBoardSquares* squares = PositionToShowOf(*message)) SetPosition(*squares);
      message->setResult(0);
      return true;
    case SBM_UPDATE:
      UpdateSquares();
      message->setResult(0);
      return true;
    case SBM_ANIMATEMOVE:
      message->setResult(AnimateMove(static_cast<int>(w & 63), static_cast<int>((w >> 8) & 63),
                                     static_cast<int>((w >> 16) & 0xFF), UnpackPoint(l))
                             ? 1
                             : 0);
      return true;
    case SBM_ANIMBUSY:
      message->setResult(AnimationBusy(w != 0) ? 1 : 0);
      return true;
    case SBM_SETPIECESET: {
      const PieceSetChoice* choice = PieceSetChoiceOf(*message);
      message->setResult(choice != nullptr && SetPieceSet(choice->manager, choice->name) ? 1 : 0);
      return true;
    }
    case SBM_GETPOSITION:
      if (SBoardSquares* out = PositionWantedOf(*message)) *out = wanted_;
      message->setResult(0);
      return true;
    case SBM_SETEDITABLE:
      SetEditable(w != 0);
      message->setResult(0);
      return true;
    case SBM_DRAGPIECE: {
      const PieceDrag* drag = PieceDragOf(*message);
      const bool ok = drag != nullptr && DragPiece(static_cast<int>(w), drag->corner, drag->grab);
      message->setResult(ok ? 1 : 0);
      return true;
    }
    case SBM_PIECEBITMAP: {
      QImage* out = PieceBitmapOf(*message);
      const QImage cell =
          PieceBitmap(static_cast<int>(w & 0xFFFF), static_cast<std::int16_t>((w >> 16) & 0xFFFF));
      if (out != nullptr && !cell.isNull()) *out = cell;
      message->setResult(out != nullptr && !cell.isNull() ? 1 : 0);
      return true;
    }
    default:
      return QWidget::event(event);
  }
}

const SBoardSquares* PositionToShowOf(AppMessageEvent& message) {
  return MessagePayload<const SBoardSquares>(message, SBM_SETPOSITION);
}
SBoardSquares* PositionWantedOf(AppMessageEvent& message) {
  return MessagePayload<SBoardSquares>(message, SBM_GETPOSITION);
}
const PieceSetChoice* PieceSetChoiceOf(AppMessageEvent& message) {
  return MessagePayload<const PieceSetChoice>(message, SBM_SETPIECESET);
}
DropAnswer* DropAnswerOf(AppMessageEvent& message) {
  return MessagePayload<DropAnswer>(message, SBN_DROP);
}
const PieceDrag* PieceDragOf(AppMessageEvent& message) {
  return MessagePayload<const PieceDrag>(message, SBM_DRAGPIECE);
}
QImage* PieceBitmapOf(AppMessageEvent& message) {
  return MessagePayload<QImage>(message, SBM_PIECEBITMAP);
}
const QImage* PieceImageOf(AppMessageEvent& message) {
  return MessagePayload<const QImage>(message, SPM_SETBITMAP);
}
SPiece* ClickedPieceOf(AppMessageEvent& message) {
  return MessagePayload<SPiece>(message, SPN_CLICK);
}

void ShowBoardPosition(SBoard* board, const SBoardSquares& squares) {
  if (board == nullptr) return;
  board->SetPosition(squares);
  board->UpdateSquares();
}

void SetSBoardPosition(QWidget* board, const std::uint8_t squares[64]) {
  SBoardSquares shown;
  std::copy(squares, squares + shown.size(), shown.begin());
  SendAppMessageWith(board, SBM_SETPOSITION, shown);
  SendAppMessage(board, SBM_UPDATE);
}

// ---------------------------------------------------------------------------
// SPiece

SPiece::SPiece(const QString& text, QWidget* parent, unsigned frameStyle)
    : QWidget(parent),
      text_(text),
      frameStyle_(frameStyle),
      frame_(frameStyle == 0 ? 0 : ControlFrameWidth(frameStyle)) {
  setWindowTitle(text);
}

void SPiece::SetBitmap(const QImage& bitmap) {
  if (bitmap.isNull()) return;
  bitmap_ = bitmap;
  setFixedSize(bitmap.width() + 2 * frame_, bitmap.height() + 2 * frame_);
  update();
}

void SPiece::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (frame_ > 0) DrawControlFrame(painter, rect(), frameStyle_);
  if (!bitmap_.isNull()) painter.drawImage(QPoint(frame_, frame_), bitmap_);
}

void SPiece::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || parentWidget() == nullptr) {
    QWidget::mousePressEvent(event);
    return;
  }
  SendAppMessage(parentWidget(), SPN_CLICK, 0,
                 PackPoint(event->position().toPoint() - QPoint(frame_, frame_)), this);
}

bool SPiece::event(QEvent* event) {
  if (event->type() == AppMessageEvent::EventType()) {
    auto* message = static_cast<AppMessageEvent*>(event);
    if (message->id() == SPM_SETBITMAP) {
      if (const QImage* bitmap = PieceImageOf(*message)) SetBitmap(*bitmap);
      message->setResult(0);
      return true;
    }
  }
  return QWidget::event(event);
}

}  // namespace qv::db
