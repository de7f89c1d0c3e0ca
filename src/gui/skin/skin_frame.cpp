/*
 * Gives a window a frame drawn from the skin in place of the system's and makes it work with the
 * mouse. A SkinFrame sits on its window as an event filter: LayoutFrame turns the skin record and
 * window size into margins and rectangles, PaintFrame draws them, and HitTestFrame tells which
 * part a point is on, so that presses can move, resize, minimise, maximise or close the window.
 * Painting and hit testing share the cached layout_, which has to be rebuilt when the size, the
 * skin or the maximised state changes. ApplySkinFrame attaches a frame, and RefreshSkinFrames
 * brings the registered ones up to date after a change of skin.
 */
#include "gui/skin/skin_frame.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <array>
#include <vector>

#include "gui/skin/gui_skin.h"
#include "gui/skin/skin_style.h"
#include "platform/gui_thread.h"

namespace qv {
namespace {

// Edge width and least caption height, in pixels, for skins without the pictures that would set
// them.
constexpr int kFallbackEdge = 4;
constexpr int kFallbackCaption = 18;
constexpr int kCornerZone = 12;  // length of a corner's resize zone along each edge
constexpr int kTopGrip = 4;      // resize strip at the caption's top without a top edge
// Space between neighbouring buttons, and between the right edge and the first button.
constexpr int kButtonGap = 2;

// Button picture indexes of the frame record (up; down is the next one).
constexpr int kSysMenuUp = 0;
// These indexes follow the order of kButtons in LoadFrameSkin.
constexpr int kMinimizeUp = 2;
constexpr int kMaximizeUp = 4;
constexpr int kCloseUp = 6;
constexpr int kRestoreUp = 8;

// The pointers are not owned: the constructor of SkinFrame adds one and the destructor takes it
// out, so the list holds only frames that still exist.
std::vector<SkinFrame*>& Frames() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static std::vector<SkinFrame*> frames;
  return frames;
}

// Measures the first picture that exists: callers pass the centre piece, then the first piece,
// then the size to use when the skin has neither.
int Width(const QImage& a, const QImage& b, int fallback) {
  if (!a.isNull()) return a.width();
  if (!b.isNull()) return b.width();
  return fallback;
}
int Height(const QImage& a, const QImage& b, int fallback) {
  if (!a.isNull()) return a.height();
  if (!b.isNull()) return b.height();
  return fallback;
}

// The centre piece of the caption decides alone whether the frame counts as one with pictures.
bool HasFramePictures(const FrameSkin& skin) {
  return !skin.caption[1].isNull();
}

}  // namespace

// Works from its arguments alone and changes no window, so the result holds only for this size and
// maximised state. Coordinates count from the window's top left corner, frame included.
FrameLayout LayoutFrame(const FrameSkin& skin, const QSize& size, unsigned buttons, bool resizable,
                        bool maximized) {
  FrameLayout l;
  l.resizable = resizable && !maximized;
  const bool pictures = HasFramePictures(skin);
  int left = Width(skin.left[1], skin.left[0], kFallbackEdge);
  int right = Width(skin.right[1], skin.right[0], kFallbackEdge);
  int bottom = Height(skin.bottom[1], skin.bottom[0], kFallbackEdge);
  // With caption pictures a missing top edge means that the caption begins at the window's very
  // top; without them a plain band is kept.
  int top = Height(skin.top[1], skin.top[0], pictures ? 0 : kFallbackEdge);
  // A maximised window loses its edges but keeps the caption, so the top margin is then the
  // caption height alone.
  if (maximized) left = right = bottom = top = 0;
  int caption = skin.caption[1].height();
  if (!pictures) {
    // The caption has to hold the font with captionOffsetY above and below it, and is never lower
    // than 18.
    caption = std::max(kFallbackCaption,
                       QFontMetrics(skin.captionFont).height() + 2 * skin.captionOffsetY);
  }
  l.topEdge = top;
  l.captionHeight = caption;
  l.margins = QMargins(left, top + caption, right, bottom);
  l.caption = QRect(0, top, size.width(), caption);

  // Buttons right to left: close, maximise (or restore), minimise.
  const int fallbackButton = std::max(8, caption - 6);
  // Example without pictures, 300 wide, edges 4 and caption 18: fallback buttons are 12 square and
  // nextRight starts at 294. Close then covers x 282 to 293 and begins at y 7, and the next button
  // has to end by 280.
  int nextRight = size.width() - right - kButtonGap;
  // Places one button and moves nextRight, so the order of the calls is the order on screen. A
  // button that was not asked for gives an empty rectangle and takes no room.
  auto place = [&](unsigned flag, int upIndex, int offsetX, int offsetY) -> QRect {
    if ((buttons & flag) == 0) return {};
    const QImage& picture = skin.buttons[upIndex];
    const QSize button = picture.isNull() ? QSize(fallbackButton, fallbackButton) : picture.size();
    QRect rect;
    // A set offset counts from the window's right edge to the button's left one, and from the
    // window's top: offsetX 20 in a window 300 wide puts the button at x 280. An offset of 0 means
    // no fixed place, and the button joins the row.
    if (offsetX != 0) {
      rect = QRect(QPoint(size.width() - offsetX, offsetY), button);
    } else {
      rect =
          QRect(QPoint(nextRight - button.width(), top + (caption - button.height()) / 2), button);
    }
    // This also runs for a button at a fixed place, so a following one without an offset lands to
    // its left.
    nextRight = rect.left() - kButtonGap;
    return rect;
  };
  l.close = place(kFrameClose, kCloseUp, skin.closeOffsetX, skin.closeOffsetY);
  // The restore picture is taken only if the skin has one; otherwise the maximise button stays as
  // it is. PaintFrame makes the same choice, and the two must agree, because the rectangle takes
  // its size from the picture.
  if (maximized && (buttons & kFrameMaximize) != 0 && !skin.buttons[kRestoreUp].isNull()) {
    // The shrink offsets apply as a pair when the horizontal one is set, else the button keeps the
    // place of the maximise button.
    const int x = skin.shrinkOffsetX != 0 ? skin.shrinkOffsetX : skin.maxOffsetX;
    const int y = skin.shrinkOffsetX != 0 ? skin.shrinkOffsetY : skin.maxOffsetY;
    l.maximize = place(kFrameMaximize, kRestoreUp, x, y);
  } else {
    l.maximize = place(kFrameMaximize, kMaximizeUp, skin.maxOffsetX, skin.maxOffsetY);
  }
  l.minimize = place(kFrameMinimize, kMinimizeUp, skin.minOffsetX, skin.minOffsetY);

  // The caption text: after the window icon, up to the leftmost button.
  int textLeft = left + skin.captionOffsetX;
  const QImage& icon = skin.buttons[kSysMenuUp];
  if (!icon.isNull()) {
    l.icon = QRect(QPoint(textLeft, top + (caption - icon.height()) / 2), icon.size());
    // QRect::right() is the last column inside the rectangle, so 1 leads past the icon and 4 is
    // the gap before the text.
    textLeft = l.icon.right() + 1 + 4;
  }
  int textRight = size.width() - right;
  // Fixed offsets can put the buttons in any order, so all three are compared instead of trusting
  // the last one placed. Empty ones are skipped, since their left of 0 would wipe out the title.
  for (const QRect& button : {l.close, l.maximize, l.minimize}) {
    if (!button.isEmpty()) textRight = std::min(textRight, button.left() - 4);
  }
  const int textTop = top + skin.captionOffsetY;
  // A narrow window can leave no room for text; the sizes stop at 0, and PaintFrame then skips the
  // title.
  l.title = QRect(textLeft, textTop, std::max(0, textRight - textLeft),
                  std::max(0, top + caption - textTop));
  return l;
}

// The first match wins, so the order matters: buttons come before the resize zones, or a button
// near a corner would start a resize. A point outside the window counts as client, which means
// that the frame has no business with it.
FrameHit HitTestFrame(const FrameLayout& l, const QSize& size, const QPoint& p) {
  const QRect whole(QPoint(0, 0), size);
  if (!whole.contains(p)) return FrameHit::kClient;
  if (l.close.contains(p)) return FrameHit::kClose;
  if (l.maximize.contains(p)) return FrameHit::kMaximize;
  if (l.minimize.contains(p)) return FrameHit::kMinimize;
  const QRect client = whole.marginsRemoved(l.margins);
  if (client.contains(p)) return FrameHit::kClient;

  if (l.resizable) {
    // Without a top edge, the upper 4 pixels of the caption serve as the resize strip.
    const int topGrip = l.topEdge > 0 ? l.topEdge : kTopGrip;
    const bool onLeft = p.x() < std::max(l.margins.left(), 1);
    const bool onRight = p.x() >= size.width() - std::max(l.margins.right(), 1);
    const bool onTop = p.y() < topGrip;
    const bool onBottom = p.y() >= size.height() - std::max(l.margins.bottom(), 1);
    const bool nearLeft = p.x() < kCornerZone;
    const bool nearRight = p.x() >= size.width() - kCornerZone;
    const bool nearTop = p.y() < kCornerZone;
    const bool nearBottom = p.y() >= size.height() - kCornerZone;
    // Corners come before sides and reach 12 pixels along both edges. With a left edge of 4 in a
    // window 200 high, the point (2, 8) is the top left corner and (2, 50) the left side.
    if ((onLeft && nearTop) || (onTop && nearLeft)) return FrameHit::kTopLeft;
    if ((onRight && nearTop) || (onTop && nearRight)) return FrameHit::kTopRight;
    if ((onLeft && nearBottom) || (onBottom && nearLeft)) return FrameHit::kBottomLeft;
    if ((onRight && nearBottom) || (onBottom && nearRight)) return FrameHit::kBottomRight;
    if (onLeft) return FrameHit::kLeft;
    if (onRight) return FrameHit::kRight;
    if (onTop) return FrameHit::kTop;
    if (onBottom) return FrameHit::kBottom;
  }
  // Only the part between the side margins drags the window; the caption's outer ends fall through
  // to the border.
  if (l.caption.contains(p) && p.x() >= l.margins.left() &&
      p.x() < size.width() - l.margins.right())
    return FrameHit::kCaption;
  // A border press is taken from the window but starts nothing, as on the edges of a window of
  // fixed size.
  return FrameHit::kBorder;
}

// Later pieces cover earlier ones: edges, caption, corners, icon, buttons, title. The layout must
// have been made from the same record, size and maximised state, or the pictures miss their
// rectangles.
void PaintFrame(QPainter& painter, const FrameSkin& skin, const FrameLayout& l, const QSize& size,
                const QString& title, bool active, bool maximized, FrameHit pressed) {
  const int w = size.width();
  const int h = size.height();
  const QMargins& m = l.margins;
  // The side edges run between the caption and the bottom edge, while the top and bottom edges
  // take the full width.
  const int sideTop = l.topEdge + l.captionHeight;
  const int sideHeight = h - sideTop - m.bottom();

  // Edges: pictures where the skin has them, else a plain bevelled band.
  const QColor plain = active ? QColor(0x40, 0x48, 0x50) : QColor(0x70, 0x74, 0x78);
  // DrawThreeSlice answers false when it has not drawn the strip, and the plain fill steps in. On
  // a strip without height, as in a maximised window, that fill paints nothing.
  if (!DrawThreeSlice(&painter, QRect(0, 0, w, l.topEdge), skin.top[0], skin.top[1], skin.top[2]))
    painter.fillRect(QRect(0, 0, w, l.topEdge), plain);
  if (!DrawThreeSlice(&painter, QRect(0, sideTop, m.left(), sideHeight), skin.left[0], skin.left[1],
                      skin.left[2], true))
    painter.fillRect(QRect(0, sideTop, m.left(), sideHeight), plain);
  if (!DrawThreeSlice(&painter, QRect(w - m.right(), sideTop, m.right(), sideHeight), skin.right[0],
                      skin.right[1], skin.right[2], true))
    painter.fillRect(QRect(w - m.right(), sideTop, m.right(), sideHeight), plain);
  if (!DrawThreeSlice(&painter, QRect(0, h - m.bottom(), w, m.bottom()), skin.bottom[0],
                      skin.bottom[1], skin.bottom[2]))
    painter.fillRect(QRect(0, h - m.bottom(), w, m.bottom()), plain);

  // Caption: its pictures, else the skin's gradient picture, else a gradient.
  if (!DrawThreeSlice(&painter, l.caption, skin.caption[0], skin.caption[1], skin.caption[2])) {
    if (!skin.gradient.isNull()) {
      // Drawing into a rectangle stretches the picture to the size of the caption.
      painter.drawImage(l.caption, skin.gradient);
    } else {
      QLinearGradient g(l.caption.topLeft(), l.caption.bottomLeft());
      g.setColorAt(0, plain.lighter(150));
      g.setColorAt(1, plain);
      painter.fillRect(l.caption, g);
    }
  }

  // Corner pieces go over the edges (rounded corners), the resize picture over
  // the bottom right one.
  if (!maximized) {
    // Each corner piece is drawn in its own size and may reach beyond the edges. A maximised
    // window has no edges, so it gets no corners either.
    const std::array<QImage, 4>& c = skin.corners;
    if (!c[0].isNull()) painter.drawImage(QPoint(0, 0), c[0]);
    if (!c[1].isNull()) painter.drawImage(QPoint(w - c[1].width(), 0), c[1]);
    if (!c[2].isNull()) painter.drawImage(QPoint(0, h - c[2].height()), c[2]);
    if (!c[3].isNull()) painter.drawImage(QPoint(w - c[3].width(), h - c[3].height()), c[3]);
    if (l.resizable && !skin.resizeCorner.isNull()) {
      const QImage& r = skin.resizeCorner;
      painter.drawImage(QPoint(w - r.width(), h - r.height()), r);
    }
  }

  if (!l.icon.isEmpty()) painter.drawImage(l.icon.topLeft(), skin.buttons[kSysMenuUp]);

  // Draws one button, as pressed while it is the part that took the press. It stays so when the
  // pointer slides off, because pressed_ changes only on release.
  auto button = [&](const QRect& rect, int upIndex, FrameHit hit, int glyph) {
    if (rect.isEmpty()) return;
    const bool down = pressed == hit;
    // The down picture follows its up picture in the record. If the picture for the present state
    // is missing, the button is drawn by hand below, even if the other one exists.
    const QImage& picture = skin.buttons[upIndex + (down ? 1 : 0)];
    if (!picture.isNull()) {
      painter.drawImage(rect.topLeft(), picture);
      return;
    }
    // No picture: a small drawn button.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(plain.darker(150), 1));
    painter.setBrush(down ? plain.darker(120) : plain.lighter(130));
    // The half pixel inset puts the one pixel outline on pixel centres, so that antialiasing does
    // not smear it over two rows.
    painter.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    painter.setPen(QPen(Qt::white, 1.6));
    const QRectF in = QRectF(rect).adjusted(4, 4, -4, -4);
    // Glyph 0 is a cross for close, 1 a box for maximise, and the other a bar for minimise.
    if (glyph == 0) {
      painter.drawLine(in.topLeft(), in.bottomRight());
      painter.drawLine(in.topRight(), in.bottomLeft());
    } else if (glyph == 1) {
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(in);
    } else {
      painter.drawLine(in.bottomLeft(), in.bottomRight());
    }
    painter.restore();
  };
  button(l.close, kCloseUp, FrameHit::kClose, 0);
  // Repeats the choice made in LayoutFrame, so the picture drawn is the one that l.maximize was
  // measured for.
  const bool restore = maximized && !skin.buttons[kRestoreUp].isNull();
  button(l.maximize, restore ? kRestoreUp : kMaximizeUp, FrameHit::kMaximize, 1);
  button(l.minimize, kMinimizeUp, FrameHit::kMinimize, 2);

  if (!title.isEmpty() && !l.title.isEmpty()) {
    painter.save();
    painter.setFont(skin.captionFont);
    painter.setPen(ToQColor(active ? skin.activeCaptionText : skin.inactiveCaptionText));
    QRect room = l.title;
    int align = Qt::AlignVCenter | Qt::AlignLeft;
    if (skin.centerCaption != 0) {
      // Centred over the whole caption, but never under the buttons.
      const int textWidth = QFontMetrics(skin.captionFont).horizontalAdvance(title);
      // In a window 400 wide, a title of 100 would start at 150; this is taken only if the title
      // room covers 150 to 250. Otherwise the text stays at the left of its room.
      const int centred = (w - textWidth) / 2;
      if (centred >= room.left() && centred + textWidth <= room.right()) {
        room.setLeft(centred);
        // One spare pixel keeps elidedText from shortening a title that just fits.
        room.setWidth(textWidth + 1);
      }
    }
    const QString shown =
        QFontMetrics(skin.captionFont).elidedText(title, Qt::ElideRight, room.width());
    painter.setClipRect(room);
    painter.drawText(room, align, shown);
    painter.restore();
  }
}

// ---------------------------------------------------------------------------

SkinFrame::SkinFrame(QWidget* window, FrameKind kind, unsigned buttons)
    : QObject(window), window_(window), kind_(kind), buttons_(buttons) {
  // A window with neither a layout nor the build of a QMainWindow has children at fixed positions,
  // which Refresh must shift by hand. This is settled once, so a layout has to be set before the
  // frame is applied.
  placedChildren_ = window->layout() == nullptr && qobject_cast<QMainWindow*>(window) == nullptr;
  Frames().push_back(this);
  window->installEventFilter(this);
  Refresh();
}

// Leaving the list here is what lets RefreshSkinFrames notice a frame that went away during its
// walk.
SkinFrame::~SkinFrame() {
  auto& frames = Frames();
  frames.erase(std::remove(frames.begin(), frames.end(), this), frames.end());
}

// Null without a current skin, which makes Refresh give the window its system frame back. The
// pointer leads into the current skin set, and this object does not keep that set alive: use it at
// once and ask again after a change of skin.
const FrameSkin* SkinFrame::Record() const {
  const std::shared_ptr<const SkinSet> skin = CurrentSkin();
  if (!skin) return nullptr;
  if (kind_ == FrameKind::kMain) return &skin->windows.mainFrame;
  // The main frame has a record of its own and must be handled before the kind's number is used as
  // an index.
  return &skin->windows.frames[static_cast<std::size_t>(kind_)];
}

// Only main and thick frames can be resized, and equal least and greatest sizes mark a window as
// fixed.
bool SkinFrame::Resizable() const {
  if (kind_ != FrameKind::kMain && kind_ != FrameKind::kThick) return false;
  return window_->minimumSize() != window_->maximumSize();
}

// Rebuilds the cached layout only; margins and repainting are left to the caller. Without a skin
// the old layout stays.
void SkinFrame::Relayout() {
  const FrameSkin* record = Record();
  if (record == nullptr) return;
  layout_ = LayoutFrame(*record, window_->size(), buttons_, Resizable(), window_->isMaximized());
}

// Tests the same condition that LayoutFrame stores in resizable, so the layout is rebuilt only
// when the answer has changed. It has to run before a hit test.
void SkinFrame::RelayoutIfSizeRulesChanged() {
  // Size limits change without a resize (a room switch fixes or frees the main
  // window's size); the edges follow them.
  if (layout_.resizable != (Resizable() && !window_->isMaximized())) Relayout();
}

// Brings the window in line with the current skin, in either direction: putting a frame on,
// exchanging it or taking it off. If neither the margins nor the skinned state changes, only the
// layout is rebuilt and the window repainted.
void SkinFrame::Refresh() {
  const FrameSkin* record = Record();
  const bool skinned = record != nullptr;
  // Read from the window before anything changes; the difference to the new margins drives the
  // growth and the shift below. Without a skin the new margins stay 0, so both run backwards.
  const QMargins before = window_->contentsMargins();
  QMargins after;
  if (skinned) {
    layout_ = LayoutFrame(*record, window_->size(), buttons_, Resizable(), window_->isMaximized());
    after = layout_.margins;
  } else {
    layout_ = FrameLayout();
  }
  if (skinned != skinned_) {
    skinned_ = skinned;
    // Must be read first, because Qt hides a window when its flags change; a window that was
    // visible is shown again afterwards.
    const bool visible = window_->isVisible();
    window_->setWindowFlag(Qt::FramelessWindowHint, skinned);
    // Without tracking, moves arrive only while a button is held, and the resize cursors would not
    // appear on hover.
    window_->setMouseTracking(skinned);
    if (visible) window_->show();
  }
  if (after != before) {
    window_->setContentsMargins(after);
    // Windows other than the main one keep their client area; children placed
    // by hand move with it.
    if (kind_ != FrameKind::kMain) {
      // Going from no margins to 4 left, 4 right, 22 top and 4 bottom makes the window 8 wider and
      // 26 higher, while hand-placed children move by 4 and 22.
      const QSize grow((after.left() + after.right()) - (before.left() + before.right()),
                       (after.top() + after.bottom()) - (before.top() + before.bottom()));
      if (placedChildren_) {
        const QPoint shift(after.left() - before.left(), after.top() - before.top());
        for (QWidget* child : window_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
          // Child dialogs are placed on the screen, not within this window, so they stay where
          // they are.
          if (!child->isWindow()) child->move(child->pos() + shift);
        }
      }
      const bool fixed = window_->minimumSize() == window_->maximumSize();
      // A plain resize would be held back by the equal limits, so the limits move together with
      // the size.
      if (fixed) {
        window_->setFixedSize(window_->size() + grow);
      } else {
        window_->resize(window_->size() + grow);
      }
    }
    // The layout above was made for the size before the growth.
    if (skinned) Relayout();
  }
  window_->update();
}

void SkinFrame::SetHoverCursor(FrameHit hit) {
  Qt::CursorShape shape = Qt::ArrowCursor;
  switch (hit) {
    case FrameHit::kLeft:
    case FrameHit::kRight:
      shape = Qt::SizeHorCursor;
      break;
    case FrameHit::kTop:
    case FrameHit::kBottom:
      shape = Qt::SizeVerCursor;
      break;
    case FrameHit::kTopLeft:
    case FrameHit::kBottomRight:
      shape = Qt::SizeFDiagCursor;
      break;
    case FrameHit::kTopRight:
    case FrameHit::kBottomLeft:
      shape = Qt::SizeBDiagCursor;
      break;
    default:
      // Only a cursor set by this class is taken back, so one that the window set for itself
      // survives.
      if (cursorSet_) {
        window_->unsetCursor();
        cursorSet_ = false;
      }
      return;
  }
  window_->setCursor(shape);
  cursorSet_ = true;
}

// Answers whether the frame takes the press; a press in the client area goes on to the window and
// leaves pressed_ as it was.
bool SkinFrame::MousePress(const QPoint& pos, const QPoint& global) {
  RelayoutIfSizeRulesChanged();
  const FrameHit hit = HitTestFrame(layout_, window_->size(), pos);
  if (hit == FrameHit::kClient) return false;
  pressed_ = hit;
  // Drag measures from this point and geometry, so both are kept unchanged until the release.
  pressGlobal_ = global;
  pressGeometry_ = window_->geometry();
  if (hit == FrameHit::kClose || hit == FrameHit::kMinimize || hit == FrameHit::kMaximize)
    window_->update();
  return true;
}

// Each step is worked out from the press and not from the previous step. Rounding and limits thus
// do not add up, and after a stop at a limit the edge meets the pointer again.
void SkinFrame::Drag(const QPoint& global) {
  const QPoint delta = global - pressGlobal_;
  QRect g = pressGeometry_;
  if (pressed_ == FrameHit::kCaption) {
    if (window_->isMaximized()) return;
    window_->move(g.topLeft() + delta);
    return;
  }
  // The frame itself and at least one pixel of client area must stay, even if the window sets no
  // minimum.
  const QSize least = window_->minimumSize().expandedTo(
      QSize(layout_.margins.left() + layout_.margins.right() + 1,
            layout_.margins.top() + layout_.margins.bottom() + 1));
  const QSize most = window_->maximumSize();
  auto clampWidth = [&](int width) { return std::clamp(width, least.width(), most.width()); };
  auto clampHeight = [&](int height) { return std::clamp(height, least.height(), most.height()); };
  const bool left = pressed_ == FrameHit::kLeft || pressed_ == FrameHit::kTopLeft ||
                    pressed_ == FrameHit::kBottomLeft;
  const bool right = pressed_ == FrameHit::kRight || pressed_ == FrameHit::kTopRight ||
                     pressed_ == FrameHit::kBottomRight;
  const bool top = pressed_ == FrameHit::kTop || pressed_ == FrameHit::kTopLeft ||
                   pressed_ == FrameHit::kTopRight;
  const bool bottom = pressed_ == FrameHit::kBottom || pressed_ == FrameHit::kBottomLeft ||
                      pressed_ == FrameHit::kBottomRight;
  if (right) g.setWidth(clampWidth(pressGeometry_.width() + delta.x()));
  if (left) {
    // The width is limited first and the left edge follows from the fixed right one. From left 100
    // and width 300, a drag of +50 gives width 250 and left 150; with a minimum width of 280 the
    // edge stops at 120. Moving the left edge first would push the window along once the limit is
    // reached.
    const int width = clampWidth(pressGeometry_.width() - delta.x());
    g.setLeft(pressGeometry_.right() + 1 - width);
  }
  if (bottom) g.setHeight(clampHeight(pressGeometry_.height() + delta.y()));
  if (top) {
    // Same as for the left edge: the bottom stays in place and the top follows from the limited
    // height.
    const int height = clampHeight(pressGeometry_.height() - delta.y());
    g.setTop(pressGeometry_.bottom() + 1 - height);
  }
  if (g != window_->geometry()) window_->setGeometry(g);
}

bool SkinFrame::MouseMove(const QPoint& pos, const QPoint& global, bool buttonDown) {
  // Without a press on the frame, only the cursor is updated, and the window still gets the move.
  if (!buttonDown || pressed_ == FrameHit::kClient) {
    RelayoutIfSizeRulesChanged();
    SetHoverCursor(HitTestFrame(layout_, window_->size(), pos));
    return false;
  }
  switch (pressed_) {
    // A press on a button or on the plain border keeps the mouse until release but moves nothing.
    case FrameHit::kClose:
    case FrameHit::kMinimize:
    case FrameHit::kMaximize:
    case FrameHit::kBorder:
      return true;
    default:
      Drag(global);
      return true;
  }
}

// A button acts only when the release falls on the same part as the press, so sliding off it
// cancels the click.
bool SkinFrame::MouseRelease(const QPoint& pos) {
  const FrameHit was = pressed_;
  if (was == FrameHit::kClient) return false;
  // Cleared before the window is closed or changes its state, so that events raised by those calls
  // find no part pressed.
  pressed_ = FrameHit::kClient;
  const FrameHit now = HitTestFrame(layout_, window_->size(), pos);
  if (was == now) {
    switch (was) {
      case FrameHit::kClose:
        // The repaint is requested before close(), and nothing touches the window after it.
        window_->update();
        window_->close();
        return true;
      case FrameHit::kMinimize:
        window_->update();
        window_->showMinimized();
        return true;
      case FrameHit::kMaximize:
        window_->update();
        window_->isMaximized() ? window_->showNormal() : window_->showMaximized();
        return true;
      default:
        break;
    }
  }
  window_->update();
  return true;
}

// True keeps an event from the window and false lets it through. While the window has no skin,
// everything passes.
bool SkinFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_ || !skinned_) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Paint: {
      // The frame goes under the window's own painting, which keeps to the
      // client area.
      const FrameSkin* record = Record();
      if (record != nullptr) {
        // Painting on the window from here works because the filter runs inside its paint event.
        // The painter must be gone before false is returned, as the window then paints itself.
        QPainter painter(window_);
        PaintFrame(painter, *record, layout_, window_->size(), window_->windowTitle(),
                   window_->isActiveWindow(), window_->isMaximized(), pressed_);
      }
      return false;
    }
    case QEvent::Resize:
    case QEvent::WindowStateChange: {
      // Maximising drops the edges and restoring brings them back, so the window's margins have to
      // follow. Unlike in Refresh, the window is not grown here, since its size has just been set.
      const QMargins before = layout_.margins;
      Relayout();
      if (layout_.margins != before) window_->setContentsMargins(layout_.margins);
      window_->update();
      return false;
    }
    case QEvent::ActivationChange:
    case QEvent::WindowTitleChange:
      window_->update(QRect(0, 0, window_->width(), layout_.margins.top()));
      return false;
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      return MousePress(mouse->position().toPoint(), mouse->globalPosition().toPoint());
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      return MouseMove(mouse->position().toPoint(), mouse->globalPosition().toPoint(),
                       (mouse->buttons() & Qt::LeftButton) != 0);
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      return MouseRelease(mouse->position().toPoint());
    }
    // Qt sends this in place of the second press, so pressed_ stays empty and the release that
    // follows goes on to the window.
    case QEvent::MouseButtonDblClick: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const FrameHit hit = HitTestFrame(layout_, window_->size(), mouse->position().toPoint());
      if (hit == FrameHit::kClient) return false;
      // A double click on the caption does what the maximise button does, but only where that
      // button exists and the window can change its size.
      if (hit == FrameHit::kCaption && (buttons_ & kFrameMaximize) != 0 && Resizable()) {
        window_->isMaximized() ? window_->showNormal() : window_->showMaximized();
      }
      return true;
    }
    default:
      return false;
  }
}

// Can be called again for the same window: the existing frame is returned as it is, and a new kind
// or button set is ignored. The frame is a QObject child of the window and is deleted with it.
SkinFrame* ApplySkinFrame(QWidget* window, FrameKind kind, unsigned buttons) {
  if (window == nullptr) return nullptr;
  if (SkinFrame* existing = SkinFrameOf(window)) return existing;
  if (buttons == kFrameDefaultButtons)
    buttons =
        kind == FrameKind::kMain ? kFrameClose | kFrameMinimize | kFrameMaximize : kFrameClose;
  return new SkinFrame(window, kind, buttons);
}

// Finds the frame through the list of living frames, and answers null for a window without one.
SkinFrame* SkinFrameOf(const QWidget* window) {
  for (SkinFrame* frame : Frames()) {
    if (frame->window() == window) return frame;
  }
  return nullptr;
}

void RefreshSkinFrames() {
  // Walks a copy: showing a window again may run code that opens or closes
  // other framed windows.
  const std::vector<SkinFrame*> frames = Frames();
  for (SkinFrame* frame : frames) {
    // The pointer is looked up in the live list before it is used, because an earlier Refresh may
    // have led to the end of this frame. Frames added during the walk are not visited; their
    // constructor has already refreshed them.
    if (std::find(Frames().begin(), Frames().end(), frame) != Frames().end()) frame->Refresh();
  }
}

}  // namespace qv
