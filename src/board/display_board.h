// What the board view asks of the thing that draws the board. A flat (2D) set
// and a 3D set are both drawn by a DisplayBoard; the board view never draws,
// it changes its records and tells the display what changed. Main thread only.
#pragma once

#include <QRect>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "gui/skin/board_set_catalogue.h"

class QImage;
class QPainter;

namespace qv {

class BoardView;

// Where the pointer was at the last step of a camera drag (pan, zoom, turn).
struct CameraDragAnchor {
  int x = 0;
  int y = 0;
  // A drag starts unless the view already runs one; the pointer is the anchor.
  bool Begin(const BoardView* view, int px, int py);
  // A zoom drag's step: the larger of its leftward and downward moves.
  int ZoomDelta(int px, int py) const {
    const int dx = x - px, dy = py - y;
    return std::abs(dx) > std::abs(dy) ? dx : dy;
  }
};
struct BoardSquare;

// A piece figure: owned by the display that made it.
struct PieceFigure {
  virtual ~PieceFigure() = default;
};

// Square results of picking.
inline constexpr int kPickFrame = 254;
inline constexpr int kPickNone = 255;

// What a running 3D board can draw, as the board settings offer it; a flat
// board draws none of it.
struct DisplayCapabilities {
  bool bumpMapping = false;
  bool stencilShadows = false;  // the camera has stencil bits
  bool glare = false;           // pixel shaders and at least 4 texture units
  bool reflections = false;
  bool pieceShadows = false;  // the figures' shadows can be drawn
  bool openGL = false;        // the OpenGL renderer runs
  bool stereo = false;        // red/cyan stereo can be drawn
  int effectKind = 0;
};

// The camera angles every display keeps, in milliradians: the tilt clamped
// to 0..pi / 2.5, the rotation wrapped into 0..2 pi. A flat display keeps them
// too, though it draws from straight above, so that a 3D display taking its
// place shows the board as the room last had it.
inline float ClampedTilt(int milli) {
  return std::clamp(static_cast<float>(milli) / 1000.0f, 0.0f, 1.2566371f);
}
inline float WrappedRotation(int milli) {
  constexpr float kTwoPi = 6.2831855f;
  float r = static_cast<float>(milli) / 1000.0f;
  while (r < 0)
    r += kTwoPi;
  while (r > kTwoPi)
    r -= kTwoPi;
  return r;
}

class DisplayBoard {
 public:
  virtual ~DisplayBoard() = default;

  // Loads a set; false (the previous set kept) for a missing or damaged pack.
  virtual bool LoadBoardSet(const BoardSetInfo& set) = 0;
  virtual bool IsActive() const = 0;
  virtual bool IsFlatSet() const = 0;
  virtual bool HasAnimatedFigures() const = 0;
  virtual DisplayCapabilities Capabilities() const { return {}; }

  // Figures.
  virtual PieceFigure* CreatePieceFigure(BoardSquare& record, int square, bool ghost) = 0;
  virtual void ReleasePieceFigure(PieceFigure* figure) = 0;
  // Recomputes the record's ghost-shown flag (keep piece: the piece stays shown).
  virtual void SetSquarePieceHidden(BoardSquare& record, int keepPiece) = 0;
  virtual void PlaceFigureOnSquare(PieceFigure* figure, int square) = 0;
  virtual void SetObjectOpacity(PieceFigure* figure, float opacity) = 0;
  // The move animation: the moving figure goes to the square; met may be null.
  virtual void AnimateMove(PieceFigure* moving, PieceFigure* met, int to, std::uint16_t flags,
                           bool animate, int speed) = 0;
  virtual bool IsAnimating() const = 0;

  // The figures' reactions to the game: a figure lifted from a square, all
  // figures back to rest (ends a running capture or result reaction), the
  // last move's capture, and a result (1 White won, -1 Black won, otherwise
  // a draw) with the two players' kinds.
  virtual void SelectFigure(int /*square*/) {}
  virtual void ClearGameOver() {}
  virtual void ReactToCapture() {}
  virtual void SetGameResult(int /*result*/, int /*whiteKind*/, int /*blackKind*/) {}

  // The animated hand of sets that have one: a gesture (the step and the
  // square do not change what shows), whether it is drawn in place of the
  // pointer, and the gesture it plays (0 without a hand).
  virtual bool HasHand() const { return false; }
  virtual void AnimateHand(int /*action*/, int /*step*/, int /*square*/) {}
  virtual void SetHandShown(bool /*on*/) {}
  virtual int HandMode() const { return 0; }

  // Notices of change.
  virtual void OnHighlightChanged() = 0;
  virtual void OnMarkChanged() = 0;
  // The tint of the square's figure changed (BoardSquare::tint).
  virtual void OnTintChanged(int /*square*/) { Invalidate(); }
  virtual void Invalidate() = 0;
  virtual void OnLabelChanged() = 0;
  virtual void InvalidateAll() = 0;
  virtual void InvalidateFacing() = 0;
  // The room background the view keeps changed.
  virtual void OnBackgroundChanged() {}
  // The view shows a bitmap over the board (shown) or takes it away (bitmap
  // null). The board draws under it unchanged; a display that wants to make
  // room for it can.
  virtual void OnOverlayBitmap(const QImage* /*bitmap*/, bool /*shown*/) {}
  // Brings figures up to date; with render a frame is drawn now.
  virtual void Refresh(bool render) = 0;
  virtual void Paint(QPainter& painter) = 0;

  // View and camera.
  virtual void Resize(const QRect* rect) = 0;
  virtual QRect BoardScreenRect() const = 0;
  // Where the board stands in the view, in pixels: its top-left corner, or
  // with centred its centre.
  virtual void SetBoardOffset(int x, int y, bool centred) = 0;
  virtual void GetBoardOffset(int& x, int& y, bool centred) const = 0;
  virtual void SetBoardSize(int size) = 0;
  virtual int GetBoardSize() const = 0;
  virtual void SetTilt(int milli) = 0;
  virtual int GetTilt() const = 0;
  virtual void SetRotation(int milli) = 0;
  virtual int GetRotation() const = 0;
  virtual void UpdateCamera(std::uint32_t flags) = 0;
  virtual int DistanceClass() const = 0;
  // The keyboard camera: a key (Windows virtual-key code) goes down or up.
  virtual void CameraKey(int key, bool down) = 0;

  // Drags: begin answers whether the drag starts; later steps answer false.
  virtual bool DragPan(int x, int y, bool begin) = 0;
  virtual bool DragZoom(int x, int y, bool begin) = 0;
  virtual bool DragRotate(int x, int y, bool begin) = 0;
  // code 255 ends a piece drag.
  virtual bool DragPiece(int x, int y, int code) = 0;

  // Picking: the piece on the square (255 none); square gets the square, 254
  // for the frame or 255 for nothing.
  virtual int PickSquare(int x, int y, int* square) = 0;
  virtual int BoardSquareAtPoint(int x, int y, bool exact) const = 0;
  virtual bool IsBeyondBoardCorner(int x, int y) const = 0;
  virtual void OnMouseMove(int x, int y) = 0;
};

// The display for a set: flat sets get the painter board, other sets the 3D
// board when it is installed. A 3D board that cannot start answers null: the
// caller keeps what it shows.
std::unique_ptr<DisplayBoard> CreateDisplayBoard(BoardView* view, const BoardSetInfo& set);

// The 3D board's frame statistics (frame rate, renderer counters), shown over
// the board while on; the board window's grave-accent key turns them on and
// off. GUI thread only.
bool FrameStatisticsShown();
void ToggleFrameStatistics();

// What the board asks of the 3D board above it.
struct DisplayBoardServices {
  // A display for a set a flat board cannot draw, its set loaded; null with the
  // reason when the 3D board cannot start here. Empty: such sets are drawn flat.
  std::function<std::unique_ptr<DisplayBoard>(BoardView* view, const BoardSetInfo& set,
                                              std::string* error)>
      create3D;
  // Tells the user why the 3D board did not start.
  std::function<void(const std::string& reason)> report3DFailure;
  // Whether a 3D board can start here at all (OpenGL), asked before a room
  // opens on a 3D set it could do without. Empty: it can.
  std::function<bool()> can3D;
};
DisplayBoardServices& TheDisplayBoardServices();

}  // namespace qv
