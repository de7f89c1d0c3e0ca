// The display of flat (2D) board sets, drawn with QPainter into the board
// window: squares, frame and coordinates, highlight styles, arrows (bent for
// knight jumps), translucent ghosts, labels, marks, the square under the
// pointer, the dragged piece and sliding pieces. Nothing is drawn while
// nothing changes: every change asks the window for one repaint.
#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <QTimer>
#include <array>
#include <memory>
#include <vector>

#include "board/display_board.h"
#include "board/scene_file.h"

namespace qv {

class BoardView;

// The loaded look of a flat set.
struct FlatSetLook {
  std::array<QImage, 12> figures;  // by figure index
  QColor light{0xEE, 0xDD, 0xBB};
  QColor dark{0xB5, 0x88, 0x63};
  QImage lightImage;
  QImage darkImage;
  QColor frame{0x4A, 0x30, 0x1E};
  QImage frameImage;
  QColor letters{0xF0, 0xE6, 0xD0};
  std::array<QColor, kCursorMaterialsMin> cursors{};
};

// The picture of a square mark under the data folder, in the program's
// spelling: mark A 2..23 (fruit and the point steps), mark B 2..4 (crater,
// mine, unsafe square), mark C 2 (a blocked square); "" for a value that
// draws nothing.
enum class SquareMark { kA, kB, kC };
std::string MarkPicturePath(SquareMark mark, int value);
// The loaded picture of a mark (a null image when it draws nothing or its
// file is missing or damaged); read once from the data folder and kept.
const QImage& MarkPicture(SquareMark mark, int value);
void ForgetMarkPictures();

// The colour a figure of the piece code is tinted with (kTintRed, kTintByKind),
// invalid when it keeps its own colours (no tint, or a bishop by kind).
QColor FigureTintColour(int tint, int piece);

// Reads a flat set pack's scene into a look; false (error text set) when the
// pack lacks what a flat set needs or a picture does not decode.
bool LoadFlatSetLook(const std::string& bytes, FlatSetLook& out, std::string* error = nullptr);

// The side in pixels of the flat board, frame included, in a view of the
// given size at the board size (1100..5000).
double FlatBoardSide(int viewWidth, int viewHeight, int boardSize);

class FlatDisplayBoard : public DisplayBoard {
 public:
  explicit FlatDisplayBoard(BoardView* view);
  ~FlatDisplayBoard() override;

  bool LoadBoardSet(const BoardSetInfo& set) override;
  bool IsActive() const override { return loaded_; }
  bool IsFlatSet() const override { return true; }
  bool HasAnimatedFigures() const override { return false; }

  PieceFigure* CreatePieceFigure(BoardSquare& record, int square, bool ghost) override;
  void ReleasePieceFigure(PieceFigure* figure) override;
  void SetSquarePieceHidden(BoardSquare& record, int keepPiece) override;
  void PlaceFigureOnSquare(PieceFigure* figure, int square) override;
  void SetObjectOpacity(PieceFigure* figure, float opacity) override;
  void AnimateMove(PieceFigure* moving, PieceFigure* met, int to, std::uint16_t flags, bool animate,
                   int speed) override;
  bool IsAnimating() const override { return !slides_.empty(); }

  void OnHighlightChanged() override { Update(); }
  void OnMarkChanged() override { Update(); }
  void OnTintChanged(int) override { Update(); }
  void Invalidate() override { Update(); }
  void OnLabelChanged() override { Update(); }
  void InvalidateAll() override { Update(); }
  void InvalidateFacing() override { Update(); }
  void Refresh(bool render) override;
  void Paint(QPainter& painter) override;

  void Resize(const QRect* rect) override;
  QRect BoardScreenRect() const override;
  void SetBoardOffset(int x, int y, bool centred) override;
  void GetBoardOffset(int& x, int& y, bool centred) const override;
  void SetBoardSize(int size) override;
  int GetBoardSize() const override { return boardSize_; }
  // The angles are kept for a 3D display that takes this one's place; the
  // flat board draws from straight above whatever they are.
  void SetTilt(int milli) override { tiltMilli_ = static_cast<int>(ClampedTilt(milli) * 1000); }
  int GetTilt() const override { return tiltMilli_; }
  void SetRotation(int milli) override {
    rotationMilli_ = static_cast<int>(WrappedRotation(milli) * 1000);
  }
  int GetRotation() const override { return rotationMilli_; }
  void UpdateCamera(std::uint32_t flags) override;
  int DistanceClass() const override { return 1; }
  // Page Up and Page Down bring the board nearer and farther, the arrow keys
  // move it; a flat board neither tilts nor turns.
  void CameraKey(int key, bool down) override;

  bool DragPan(int x, int y, bool begin) override;
  bool DragZoom(int x, int y, bool begin) override;
  bool DragRotate(int x, int y, bool begin) override;
  bool DragPiece(int x, int y, int code) override;

  int PickSquare(int x, int y, int* square) override;
  int BoardSquareAtPoint(int x, int y, bool exact) const override;
  bool IsBeyondBoardCorner(int, int) const override { return false; }
  void OnMouseMove(int x, int y) override;

  // Geometry (tests): the outer board rectangle with its frame, the squares' area.
  QRectF OuterRect() const;
  QRectF SquaresRect() const;
  // The centre of a square in view pixels.
  QPointF SquareCentre(int square) const;
  // The square index under a point in board units (file, row), unclamped.
  void PointToBoard(double x, double y, double& file, double& row) const;
  // Advances the slides by ms (the timer calls it with its period).
  void StepSlides(int ms);
  int FigureCount() const { return static_cast<int>(figures_.size()); }
  bool HasDropTarget() const { return dropTarget_ != 255; }

 private:
  double BoardSide() const;
  // The farthest right and down the board's corner may stand with the whole
  // board in the view.
  QPoint OffsetLimit() const;
  void MoveBoardTo(int x, int y);
  struct Figure;
  struct Slide;
  Figure* AsFigure(PieceFigure* figure) const;
  void Update();
  QPointF LogicalToScreen(double file, double row) const;
  // The layers of Paint, bottom up; sq is a square's side.
  void PaintFrame(QPainter& painter) const;
  void PaintSquares(QPainter& painter, double sq) const;
  void PaintCoordinates(QPainter& painter, double sq) const;
  void PaintMarks(QPainter& painter, double sq) const;
  // The figures that move or are held, to be drawn over everything else.
  std::vector<const Figure*> PaintPieces(QPainter& painter, double sq) const;
  void PaintArrows(QPainter& painter) const;
  void PaintLabels(QPainter& painter, double sq) const;
  void DrawFigure(QPainter& painter, const Figure& figure, QPointF centre, int tint = 0) const;
  void DrawArrow(QPainter& painter, const struct BoardArrow& arrow) const;
  const QPixmap& FigurePixmap(int index) const;

  BoardView* view_;
  bool loaded_ = false;
  FlatSetLook look_;
  std::vector<std::unique_ptr<Figure>> figures_;
  std::vector<Slide> slides_;
  QTimer slideTimer_;
  int viewWidth_ = 0;
  int viewHeight_ = 0;
  int offsetX_ = 0;
  int offsetY_ = 0;
  int boardSize_ = 2720;
  int tiltMilli_ = 0;
  int rotationMilli_ = 0;
  CameraDragAnchor anchor_;
  int dropTarget_ = 255;
  mutable std::array<QPixmap, 12> pixmaps_;
  mutable int pixmapSide_ = 0;
};

}  // namespace qv
