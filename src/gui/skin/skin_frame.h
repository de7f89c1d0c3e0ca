// Skinned window frames. A window that opts in (`ApplySkinFrame`) loses the
// system's frame while a skin is in use and gets one drawn from the skin's
// frame record instead: top edge, caption, side and bottom edges, corner
// pieces, caption buttons and the caption text. The caption moves the window,
// the edges resize it when its kind allows, and a skin switch redraws and
// re-measures every such frame. Without a skin the system's frame stays.
//
// The frame lives inside the window: the window's contents margins make room
// for it. Windows that place their children by hand (no layout) have them moved
// along, and keep their client size when the frame grows or shrinks.
#pragma once

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

#include "gui/skin/skin_files.h"

class QPainter;
class QWidget;

namespace qv {

// Which of the skin's frame records a window wears.
enum class FrameKind { kThick, kThin, kDialog, kAnnotation, kToolTip, kMain };

// Caption buttons.
enum FrameButton : unsigned {
  kFrameClose = 1u,
  kFrameMinimize = 2u,
  kFrameMaximize = 4u,
};

// What a point of a framed window is over.
enum class FrameHit {
  kClient,
  kBorder,  // a frame part that does nothing (edges of a fixed-size window)
  kCaption,
  kLeft,
  kRight,
  kTop,
  kBottom,
  kTopLeft,
  kTopRight,
  kBottomLeft,
  kBottomRight,
  kClose,
  kMinimize,
  kMaximize,
};

// Where the parts of a skinned frame go for a window of a given size.
//
// Thickness: the left and right edges are as wide as their centre pictures,
// the bottom edge and the top edge (above the caption) as high as theirs, and
// the caption as high as its centre picture. A skin without those pictures
// gets 4-pixel edges and a caption of the caption font's height plus twice
// "caption_offset_y" (at least 18). A maximised window has no edges.
//
// Buttons: each is the size of its "_up" picture. A button with a non-zero
// "*_button_offset_x" has its left edge that many pixels left of the window's
// right edge and its top "*_button_offset_y" pixels below the window's top;
// without offsets the buttons sit right to left (close, maximise, minimise)
// from the right edge, centred in the caption. The restore picture replaces the
// maximise picture while the window is maximised.
struct FrameLayout {
  QMargins margins;  // left, top edge + caption, right, bottom
  int topEdge = 0;
  int captionHeight = 0;
  QRect caption;                    // the caption band, full width
  QRect close, minimize, maximize;  // empty when the window has no such button
  QRect icon;                       // the "sysmenu" picture, empty when none
  QRect title;                      // the caption text's room
  bool resizable = false;
};

FrameLayout LayoutFrame(const FrameSkin& skin, const QSize& size, unsigned buttons, bool resizable,
                        bool maximized);
// The frame part under a point (window coordinates). Buttons come first, then
// the resize edges (with 12-pixel corner zones along each edge, and the top
// 4 pixels of the caption when there is no top edge), then the caption.
FrameHit HitTestFrame(const FrameLayout& layout, const QSize& size, const QPoint& point);
// Draws the frame of a window of the size; `pressed` shows that button down.
void PaintFrame(QPainter& painter, const FrameSkin& skin, const FrameLayout& layout,
                const QSize& size, const QString& title, bool active, bool maximized,
                FrameHit pressed);

// The frame helper of one window (a child object of the window).
class SkinFrame : public QObject {
  Q_OBJECT

 public:
  SkinFrame(QWidget* window, FrameKind kind, unsigned buttons);
  ~SkinFrame() override;

  QWidget* window() const { return window_; }
  FrameKind kind() const { return kind_; }
  unsigned buttons() const { return buttons_; }
  // False while no skin is in use (the system's frame is shown then).
  bool skinned() const { return skinned_; }
  const FrameLayout& layout() const { return layout_; }
  FrameHit pressed() const { return pressed_; }

  // Takes the current skin's frame record: window flags, margins, redraw.
  void Refresh();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  const FrameSkin* Record() const;
  void Relayout();
  void RelayoutIfSizeRulesChanged();
  bool Resizable() const;
  bool MousePress(const QPoint& pos, const QPoint& global);
  bool MouseMove(const QPoint& pos, const QPoint& global, bool buttonDown);
  bool MouseRelease(const QPoint& pos);
  void Drag(const QPoint& global);
  void SetHoverCursor(FrameHit hit);

  QWidget* window_;
  FrameKind kind_;
  unsigned buttons_;
  bool skinned_ = false;
  bool placedChildren_ = false;  // children placed by hand: move them with the margins
  bool cursorSet_ = false;
  FrameLayout layout_;
  FrameHit pressed_ = FrameHit::kClient;
  QPoint pressGlobal_;
  QRect pressGeometry_;
};

// Gives the window a skinned frame of the kind (once; a second call returns the
// same helper) with the caption buttons given (FrameButton bits; 0 for none).
// The default buttons: close, minimise and maximise for the main window, close
// for the others.
inline constexpr unsigned kFrameDefaultButtons = ~0u;
SkinFrame* ApplySkinFrame(QWidget* window, FrameKind kind, unsigned buttons = kFrameDefaultButtons);
// The helper of a window, null when it has none.
SkinFrame* SkinFrameOf(const QWidget* window);
// Every skinned frame takes the current skin again (after a skin change).
void RefreshSkinFrames();

}  // namespace qv
