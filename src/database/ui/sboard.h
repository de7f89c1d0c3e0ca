// The database's small board controls. SBoard is a flat 8 x 8 board that shows
// a position, redraws only the squares that changed, slides a piece for a
// move, and, when made editable, lets the user drag pieces about; SPiece is a
// single piece picture from which pieces are dragged onto an editable SBoard.
// The game view, the Key Info page, the Position Search page and the
// classic-games picker put them on their pages.
//
// Every message of the controls is a method; the same ids arrive on the
// program's private event type (AppMessageEvent) for callers that only hold a
// QWidget, with the packings of the method comments; what does not fit in two
// numbers travels as the message's payload, read through the accessor of the
// message below. An SBoard
// tells its parent where a dragged piece lands with SBN_DROP and a palette
// piece tells its parent of a click with SPN_CLICK, both sent as private
// events.
//
// Squares run a1 = 0, b1 = 1, ..., h8 = 63; a square byte is 0 for empty, else
// kind (1 pawn .. 6 king) with bit 3 set for White: black pieces 1..6, white
// 9..14. White is always at the bottom.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "database/ui/db_painting.h"

namespace qv {
class AppMessageEvent;
class ResourceManager;
}  // namespace qv

namespace qv::db {

class BoardAnimator;
class SPiece;

inline constexpr std::uint32_t SBM_SETPOSITION = 0x8064;  // payload: the SBoardSquares
inline constexpr std::uint32_t SBM_UPDATE = 0x8065;
// wParam: source (bits 0-5), target (8-13), piece (16-23); lParam: the start
// point (x low 16 bits, y high, board coordinates) when source equals target.
// Answers non-zero while an animation runs or was started.
inline constexpr std::uint32_t SBM_ANIMATEMOVE = 0x8066;
inline constexpr std::uint32_t SBM_ANIMBUSY = 0x8067;     // wParam non-zero: abort
inline constexpr std::uint32_t SBM_SETPIECESET = 0x8069;  // payload: a PieceSetChoice
inline constexpr std::uint32_t SBM_GETPOSITION = 0x806A;  // payload: SBoardSquares out
inline constexpr std::uint32_t SBM_SETEDITABLE = 0x806B;
// To the parent. wParam: source (bits 0-7, 255 from outside the board), target
// (8-15, 255 for none), piece (16-23); payload: the DropAnswer, 0 on entry;
// the parent writes (square << 8) | piece there.
inline constexpr std::uint32_t SBN_DROP = 0x806C;
// wParam: piece; payload: the PieceDrag.
inline constexpr std::uint32_t SBM_DRAGPIECE = 0x806D;
// wParam: piece (bits 0-15), square (bits 16-31, signed; -2 the dark square);
// payload: the QImage that gets the picture. Answers 1, or 0 without a piece
// set.
inline constexpr std::uint32_t SBM_PIECEBITMAP = 0x8082;
// payload: the QImage the SPiece shows (none ignored).
inline constexpr std::uint32_t SPM_SETBITMAP = 0x808C;
// To the parent. payload: the SPiece*; lParam: click point (x low 16, y high).
inline constexpr std::uint32_t SPN_CLICK = 0x808D;

using SBoardSquares = std::array<std::uint8_t, 64>;

// The piece set of SBM_SETPIECESET: the set's name in the manager's library.
struct PieceSetChoice {
  const ResourceManager* manager = nullptr;
  std::string name;
};
// The parent's answer to SBN_DROP: (square << 8) | piece, 0 for none.
struct DropAnswer {
  std::uint16_t landing = 0;
};
// SBM_DRAGPIECE: the image's top-left corner in the parent's coordinates and
// the point of the image under the mouse.
struct PieceDrag {
  QPoint corner;
  QPoint grab;
};

// The payload of each message that carries one; null for another message or
// a payload of another type.
const SBoardSquares* PositionToShowOf(AppMessageEvent& message);   // SBM_SETPOSITION
SBoardSquares* PositionWantedOf(AppMessageEvent& message);         // SBM_GETPOSITION
const PieceSetChoice* PieceSetChoiceOf(AppMessageEvent& message);  // SBM_SETPIECESET
DropAnswer* DropAnswerOf(AppMessageEvent& message);                // SBN_DROP
const PieceDrag* PieceDragOf(AppMessageEvent& message);            // SBM_DRAGPIECE
QImage* PieceBitmapOf(AppMessageEvent& message);                   // SBM_PIECEBITMAP
const QImage* PieceImageOf(AppMessageEvent& message);              // SPM_SETBITMAP
SPiece* ClickedPieceOf(AppMessageEvent& message);                  // SPN_CLICK

inline constexpr int kNoSquare = -1;
inline constexpr int kDarkBackground = -2;  // square of SBM_PIECEBITMAP: the dark square

// The order in which the board draws its squares: from a1 along the first
// rank, up the h-file, back along the eighth rank, down the a-file, inwards.
const std::array<int, 64>& SpiralOrder();

inline bool IsLightSquare(int square) {
  return (square % 2) != ((square / 8) % 2);
}

// The piece set the controls draw from: 9 cells by 12, row 2r the pictures of
// source row r and row 2r + 1 their masks. Row 0 holds the white pieces, row 2
// the black ones, pawn to king in columns 0-5; column 6 the empty light (row
// 0) and dark (row 2) squares.
struct PreparedPieceSet {
  QImage image;
  int cell = 0;
  int border = 0;
  bool Loaded() const { return !image.isNull(); }
};
// From the source picture of 6 rows of 9 cells with 1-pixel gaps, each row
// transparent where it has the colour of its first cell's top-left pixel.
// False (out emptied) when the picture is too small or its cells would be
// outside 1..100 pixels.
bool PreparePieceSet(const QImage& source, PreparedPieceSet& out);

class SBoard : public QWidget {
  Q_OBJECT

 public:
  // frameStyle: 0 none, kFrameModal (the dialogs' boards) or another style of
  // DrawControlFrame. The piece set "PIECESET25" of the skin library is
  // loaded at once when the library is open.
  explicit SBoard(QWidget* parent = nullptr, unsigned frameStyle = kFrameModal);
  ~SBoard() override;

  // SBM_SETPOSITION: the position to show; nothing is drawn yet.
  void SetPosition(const SBoardSquares& squares);
  // SBM_UPDATE: redraws every square whose shown byte differs from the wanted
  // one and answers them in drawing order.
  std::vector<int> UpdateSquares();
  // SBM_ANIMATEMOVE; false while editable. start is used when from == to.
  bool AnimateMove(int from, int to, int piece, QPoint start = {});
  // SBM_ANIMBUSY.
  bool AnimationBusy(bool abort);
  // SBM_SETPIECESET: false (no piece set afterwards) when the library has no
  // such picture or it does not make a piece set.
  bool SetPieceSet(const ResourceManager* manager, std::string_view name);
  bool SetPieceSetImage(const QImage& source);
  // SBM_GETPOSITION.
  const SBoardSquares& Position() const { return wanted_; }
  // SBM_SETEDITABLE.
  void SetEditable(bool editable) { editable_ = editable; }
  bool Editable() const { return editable_; }
  // SBM_DRAGPIECE: a piece from outside the board, its image drawn on the
  // parent from start (parent coordinates) with the point grab of the image
  // under the mouse. False unless editable and idle.
  bool DragPiece(int piece, QPoint start, QPoint grab);
  // SBM_PIECEBITMAP: a cell of the piece on the background of square (-2 the
  // dark square); null without a piece set.
  QImage PieceBitmap(int piece, int square) const;

  // The square under a point of the client area, or -1.
  int HitTest(QPoint client) const;
  // The square's top-left corner in the client area.
  QPoint SquareOrigin(int square) const;
  // The square's rectangle in widget coordinates.
  QRect SquareRect(int square) const;
  // The client area's top-left corner in widget coordinates (the frame width).
  int FrameWidth() const { return frame_; }

  const SBoardSquares& Drawn() const { return drawn_; }
  // Marks a square unknown, so that the next update redraws it.
  void ForgetSquare(int square);
  int Cell() const { return set_.cell; }
  int Border() const { return set_.border; }
  bool HasPieceSet() const { return set_.Loaded(); }
  BoardAnimator& Animator() { return *animator_; }
  // The piece with transparent surroundings, for the sliding image.
  QImage PieceImage(int piece) const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  friend class BoardAnimator;
  void DrawSquare(QPainter& painter, int square, int piece) const;
  void DrawBorder(QPainter& painter) const;
  // The drop of a drag: asks the parent and writes the landing piece.
  int Drop(int source, int target, int piece);
  void FitToPieceSet();

  SBoardSquares drawn_{};
  SBoardSquares wanted_{};
  PreparedPieceSet set_;
  unsigned frameStyle_;
  int frame_;
  bool editable_ = false;
  // The square a slide's piece has left: shown empty until the next update.
  int vacated_ = kNoSquare;
  std::unique_ptr<BoardAnimator> animator_;
};

// SBM_SETPOSITION then SBM_UPDATE: how the pages show a position.
void ShowBoardPosition(SBoard* board, const SBoardSquares& squares);
// The same for a caller that holds the board as a plain widget (the
// reference rooms' classic-games picker): the two private messages.
void SetSBoardPosition(QWidget* board, const std::uint8_t squares[64]);

class SPiece : public QWidget {
  Q_OBJECT

 public:
  // text: the piece code in decimal ("9" to "14", "1" to "6"); frameStyle
  // kFrameStaticEdge, kFrameClientEdge (or both), or 0 for none.
  SPiece(const QString& text, QWidget* parent = nullptr, unsigned frameStyle = kFrameStaticEdge);

  QString Text() const { return text_; }
  // SPM_SETBITMAP: ignored for a null picture; else kept, and the control
  // sized to it plus its frame.
  void SetBitmap(const QImage& bitmap);
  const QImage& Bitmap() const { return bitmap_; }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QString text_;
  QImage bitmap_;
  unsigned frameStyle_;
  int frame_;
};

}  // namespace qv::db
