/*
 * Paints standard Qt widgets with a skin's pictures and colours, layered over Qt's Fusion style.
 * Colours come in two steps: the application palette is replaced from the skin, then `polish`
 * adjusts single widget classes. The draw methods pick pictures by the option's state and hand the
 * work to the base style where the skin has no picture for it. `pixelMetric` and
 * `sizeFromContents` take sizes from the same pictures, so layout and painting agree. The one
 * shared input is the skin set held by the style, which is read and not changed here.
 */
#include "gui/skin/skin_style.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QSlider>
#include <QStatusBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextEdit>
#include <QTreeView>

namespace qv {
namespace {

// Maps the option's flags to an index into the skin's three-state arrays. Disabled is tested
// first, so a checked but disabled button gets the disabled entry. Sunken and On give the same
// result: a toggled button looks like one being held down.
int StateOf(const QStyleOption* option) {
  if (!(option->state & QStyle::State_Enabled)) return kStateDisabled;
  if (option->state & (QStyle::State_Sunken | QStyle::State_On)) return kStateDown;
  return kStateUp;
}

// The two-colour border the skinned controls draw without bitmaps: top and left
// in the first colour, right and bottom in the second.
void DrawTwoColourBorder(QPainter* painter, const QRect& rect, SkinColor topLeft,
                         SkinColor bottomRight, int width) {
  // A width of 0 means no border at all; callers that need at least one pixel clamp the width
  // themselves.
  if (width <= 0) return;
  painter->save();
  // Without a pen `drawRect` fills exactly the rectangle given; an outline pen would make each
  // strip a pixel larger.
  painter->setPen(Qt::NoPen);
  painter->setBrush(ToQColor(topLeft));
  painter->drawRect(QRect(rect.left(), rect.top(), rect.width(), width));
  painter->drawRect(QRect(rect.left(), rect.top(), width, rect.height()));
  // Drawn second, so this colour covers the first one in the top right and bottom left corners.
  // `bottom()` and `right()` are inclusive, hence the + 1: for a 10-pixel-high rect at 0 and width
  // 2, the strip starts at 9 - 2 + 1 = 8.
  painter->setBrush(ToQColor(bottomRight));
  painter->drawRect(QRect(rect.left(), rect.bottom() - width + 1, rect.width(), width));
  painter->drawRect(QRect(rect.right() - width + 1, rect.top(), width, rect.height()));
  painter->restore();
}

// Eight border pictures: top left, top, top right, right, bottom right, bottom,
// bottom left, left; the edges stretched between the corners.
void DrawEightPieceBorder(QPainter* p, const QRect& r, const std::array<QImage, 8>& b) {
  // The thickness of each side comes from its edge picture, not from the corners, which are scaled
  // to fit. A missing edge picture gives thickness 0, and that also drops the two corners beside
  // it.
  const int top = b[1].isNull() ? 0 : b[1].height();
  const int bottom = b[5].isNull() ? 0 : b[5].height();
  const int left = b[7].isNull() ? 0 : b[7].width();
  const int right = b[3].isNull() ? 0 : b[3].width();
  // Skips missing pictures and targets with no area. The latter occur when the rect is smaller
  // than two opposite edges together, which makes the stretched length zero or negative.
  auto put = [p](const QRect& target, const QImage& image) {
    if (!image.isNull() && target.width() > 0 && target.height() > 0) p->drawImage(target, image);
  };
  put(QRect(r.left(), r.top(), left, top), b[0]);
  // The stretched edges fill what the corners leave: in a 100-pixel-wide rect with a left edge of
  // 4 and a right edge of 6, the top picture covers 90 pixels from offset 4.
  put(QRect(r.left() + left, r.top(), r.width() - left - right, top), b[1]);
  put(QRect(r.right() - right + 1, r.top(), right, top), b[2]);
  put(QRect(r.right() - right + 1, r.top() + top, right, r.height() - top - bottom), b[3]);
  put(QRect(r.right() - right + 1, r.bottom() - bottom + 1, right, bottom), b[4]);
  put(QRect(r.left() + left, r.bottom() - bottom + 1, r.width() - left - right, bottom), b[5]);
  put(QRect(r.left(), r.bottom() - bottom + 1, left, bottom), b[6]);
  put(QRect(r.left(), r.top() + top, left, r.height() - top - bottom), b[7]);
}

void DrawIndicator(QPainter* painter, const QRect& rect, const std::array<QImage, 4>& images,
                   const QStyleOption* option) {
  const bool on = (option->state & QStyle::State_On) != 0;
  const bool enabled = (option->state & QStyle::State_Enabled) != 0;
  // Picture order: 0 off, 1 on, 2 disabled off, 3 disabled on.
  const QImage& image = images[enabled ? (on ? 1 : 0) : (on ? 3 : 2)];
  // A skin may lack the disabled pictures; the enabled one with the same check state then stands
  // in, so the check mark still shows correctly.
  const QImage& shown = image.isNull() ? images[on ? 1 : 0] : image;
  if (!shown.isNull()) painter->drawImage(rect, shown);
}

}  // namespace

// Paints two end pieces at their own length with the middle stretched between them; across the bar
// all three are stretched to the rect. Returns false, with nothing painted, when the middle
// picture is missing or the rect is empty, so callers can use that result to fall back to the base
// style.
bool DrawThreeSlice(QPainter* painter, const QRect& rect, const QImage& first, const QImage& middle,
                    const QImage& last, bool vertical) {
  if (middle.isNull() || rect.isEmpty()) return false;
  if (!vertical) {
    // The first piece may take at most half the length and the last at most what remains, so they
    // cannot overlap. With both 8 wide, a 30-pixel rect splits into 8, 14 and 8, and a 10-pixel
    // rect into 5, 0 and 5.
    int a = first.isNull() ? 0 : std::min(first.width(), rect.width() / 2);
    int b = last.isNull() ? 0 : std::min(last.width(), rect.width() - a);
    if (a > 0) painter->drawImage(QRect(rect.left(), rect.top(), a, rect.height()), first);
    painter->drawImage(QRect(rect.left() + a, rect.top(), rect.width() - a - b, rect.height()),
                       middle);
    if (b > 0) painter->drawImage(QRect(rect.right() - b + 1, rect.top(), b, rect.height()), last);
  } else {
    // Same rule as the horizontal case, measured along the height: the pieces are top, middle and
    // bottom.
    int a = first.isNull() ? 0 : std::min(first.height(), rect.height() / 2);
    int b = last.isNull() ? 0 : std::min(last.height(), rect.height() - a);
    if (a > 0) painter->drawImage(QRect(rect.left(), rect.top(), rect.width(), a), first);
    painter->drawImage(QRect(rect.left(), rect.top() + a, rect.width(), rect.height() - a - b),
                       middle);
    if (b > 0) painter->drawImage(QRect(rect.left(), rect.bottom() - b + 1, rect.width(), b), last);
  }
  return true;
}

// Builds the palette for the whole application. Controls that the draw methods leave to the base
// style get their colours from here, which keeps them close to the skinned ones.
QPalette SkinPalette(const SkinSet& skin) {
  const ControlSkinData& c = skin.controls;
  QPalette p;
  // Index 2 is the position of `kDialog` in `FrameKind`. Its background picture becomes a texture
  // brush, which Qt tiles over the window; without a picture the splitter's background colour
  // fills in.
  const QImage& dialog = skin.windows.frames[2].background;
  const QBrush window = dialog.isNull() ? QBrush(ToQColor(c.splitter.background))
                                        : QBrush(QPixmap::fromImage(dialog));
  p.setBrush(QPalette::Window, window);
  p.setColor(QPalette::WindowText, ToQColor(c.staticText.text));
  p.setColor(QPalette::Base, ToQColor(c.edit.background));
  p.setColor(QPalette::AlternateBase, ToQColor(c.listView.background));
  p.setColor(QPalette::Text, ToQColor(c.edit.text));
  p.setColor(QPalette::PlaceholderText, ToQColor(c.edit.disabledText));
  p.setColor(QPalette::Highlight, ToQColor(c.edit.selectedBackground));
  p.setColor(QPalette::HighlightedText, ToQColor(c.edit.selectedText));
  // The button face and the bevel roles come from the header's colours, so raised parts drawn by
  // the base style match the header. Light and Midlight share one colour, as do Mid and Dark.
  p.setColor(QPalette::Button, ToQColor(c.header.face));
  p.setColor(QPalette::ButtonText, ToQColor(c.button.text[kStateUp]));
  p.setColor(QPalette::Light, ToQColor(c.header.highlight));
  p.setColor(QPalette::Midlight, ToQColor(c.header.highlight));
  p.setColor(QPalette::Mid, ToQColor(c.header.shadow));
  p.setColor(QPalette::Dark, ToQColor(c.header.shadow));
  p.setColor(QPalette::Shadow, ToQColor(c.header.darkShadow));
  p.setColor(QPalette::BrightText, ToQColor(c.staticText.textHighlight));
  p.setColor(QPalette::ToolTipBase, ToQColor(skin.windows.menu.backgroundUp));
  p.setColor(QPalette::ToolTipText, ToQColor(c.staticText.tooltipText));
  p.setColor(QPalette::Link, ToQColor(c.staticText.altText));
  p.setColor(QPalette::LinkVisited, ToQColor(c.staticText.altTextHighlight));
  // The calls above name no colour group and so set all groups, Disabled included. These overrides
  // must stay after them or they would be overwritten.
  p.setColor(QPalette::Disabled, QPalette::ButtonText, ToQColor(c.button.text[kStateDisabled]));
  p.setColor(QPalette::Disabled, QPalette::Text, ToQColor(c.edit.disabledText));
  p.setColor(QPalette::Disabled, QPalette::WindowText, ToQColor(c.edit.disabledText));
  p.setColor(QPalette::Disabled, QPalette::Base, ToQColor(c.edit.disabledBackground));
  return p;
}

// The proxy style takes ownership of the Fusion style created here. The skin pointer must not be
// null: the methods below dereference it without a test.
SkinStyle::SkinStyle(std::shared_ptr<const SkinSet> skin)
    : QProxyStyle(QStyleFactory::create("Fusion")), skin_(std::move(skin)) {}

// Replaces the incoming palette entirely instead of merging, so no colours of the previous style
// or skin remain in it.
void SkinStyle::polish(QPalette& palette) {
  palette = SkinPalette(*skin_);
}

// Gives single widget classes their own fonts and colours. The base style polishes first, so that
// the skin's settings are the last ones applied.
void SkinStyle::polish(QWidget* widget) {
  QProxyStyle::polish(widget);
  const ControlSkinData& c = skin_->controls;
  const WindowSkinDefaults& w = skin_->windows;
  // Changes only the listed roles and keeps the rest of the widget's palette. Each colour goes to
  // all groups, so a different Disabled colour has to be set after this call.
  auto recolour = [widget](std::initializer_list<std::pair<QPalette::ColorRole, SkinColor>> list) {
    QPalette p = widget->palette();
    for (const auto& [role, colour] : list)
      p.setColor(QPalette::All, role, ToQColor(colour));
    widget->setPalette(p);
  };
  // The first matching class wins, so order matters: header, tree and list views are all
  // `QAbstractItemView` too and must be tested before that general case.
  if (qobject_cast<QMenuBar*>(widget) != nullptr) {
    widget->setFont(w.menu.barFont);
    recolour({{QPalette::ButtonText, w.menu.barTextInactive},
              {QPalette::HighlightedText, w.menu.barTextActive},
              {QPalette::Window, w.menu.backgroundUp}});
  } else if (qobject_cast<QMenu*>(widget) != nullptr) {
    widget->setFont(w.menu.popupFont);
    // The same background and text colours go to several roles, so the menu looks the same
    // whichever of them the drawing code reads.
    recolour({{QPalette::Window, w.menu.backgroundUp},
              {QPalette::Base, w.menu.backgroundUp},
              {QPalette::Highlight, w.menu.backgroundDown},
              {QPalette::WindowText, w.menu.textUp},
              {QPalette::Text, w.menu.textUp},
              {QPalette::ButtonText, w.menu.textUp},
              {QPalette::HighlightedText, w.menu.textDown}});
    // `recolour` has just written the normal text colour into the Disabled group as well; the
    // palette is read again and the greyed colour put over it.
    QPalette p = widget->palette();
    p.setColor(QPalette::Disabled, QPalette::Text, ToQColor(w.menu.grayedUp));
    p.setColor(QPalette::Disabled, QPalette::WindowText, ToQColor(w.menu.grayedUp));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, ToQColor(w.menu.grayedUp));
    widget->setPalette(p);
  } else if (qobject_cast<QStatusBar*>(widget) != nullptr) {
    widget->setFont(w.statusBar.font);
    recolour({{QPalette::WindowText, w.statusBar.textColor},
              {QPalette::Highlight, w.statusBar.progressColor}});
  } else if (qobject_cast<QHeaderView*>(widget) != nullptr) {
    recolour({{QPalette::Button, c.header.face},
              {QPalette::ButtonText, c.header.text},
              {QPalette::Light, c.header.highlight},
              {QPalette::Dark, c.header.shadow},
              {QPalette::Shadow, c.header.darkShadow},
              {QPalette::Window, c.header.background}});
  } else if (qobject_cast<QTreeView*>(widget) != nullptr) {
    // No highlight roles are set here, so a tree keeps the selection colours its palette already
    // has.
    recolour({{QPalette::Base, c.treeView.background},
              {QPalette::Text, c.treeView.text},
              {QPalette::Mid, c.treeView.line}});
  } else if (qobject_cast<QListView*>(widget) != nullptr) {
    recolour({{QPalette::Base, c.listBox.background},
              {QPalette::Text, c.listBox.text},
              {QPalette::Highlight, c.listBox.selectedBackground},
              {QPalette::HighlightedText, c.listBox.selectedText}});
  } else if (qobject_cast<QAbstractItemView*>(widget) != nullptr) {
    // Reached by the item views not caught above, such as tables.
    recolour({{QPalette::Base, c.listView.background},
              {QPalette::Text, c.listView.text},
              {QPalette::Highlight, c.listView.selectedBackground},
              {QPalette::HighlightedText, c.listView.selectedText}});
  } else if (qobject_cast<QSlider*>(widget) != nullptr) {
    recolour({{QPalette::Window, c.trackBar.background},
              {QPalette::Button, c.trackBar.thumb},
              {QPalette::Highlight, c.trackBar.channel},
              {QPalette::Dark, c.trackBar.channelBorder},
              {QPalette::Shadow, c.trackBar.thumbBorder}});
  }
}

// In each case `return` means the skin has painted the element; `break` leads to the base style at
// the end, with the option unchanged.
void SkinStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                              QPainter* painter, const QWidget* widget) const {
  const ControlSkinData& c = skin_->controls;
  switch (element) {
    case PE_PanelButtonCommand:
    case PE_PanelButtonBevel: {
      const int s = StateOf(option);
      if (DrawThreeSlice(painter, option->rect, c.button.left[s], c.button.center[s],
                         c.button.right[s]))
        return;
      break;
    }
    case PE_IndicatorCheckBox:
      // The first picture decides whether the skin has check boxes at all. `pixelMetric` uses the
      // same test for the indicator's size, so picture and reserved room change together.
      if (!c.button.check[0].isNull()) {
        DrawIndicator(painter, option->rect, c.button.check, option);
        return;
      }
      break;
    case PE_IndicatorRadioButton:
      if (!c.button.radio[0].isNull()) {
        DrawIndicator(painter, option->rect, c.button.radio, option);
        return;
      }
      break;
    case PE_PanelLineEdit: {
      const bool enabled = (option->state & State_Enabled) != 0;
      const bool focused = (option->state & State_HasFocus) != 0;
      // Disabled takes precedence over focused when the background is chosen.
      painter->fillRect(option->rect, ToQColor(!enabled  ? c.edit.disabledBackground
                                               : focused ? c.edit.focusedBackground
                                                         : c.edit.background));
      // The border goes over the fill, so it has to come second. A line edit without a frame
      // reports a line width of 0 and gets only the background.
      const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
      if (frame != nullptr && frame->lineWidth > 0)
        drawPrimitive(PE_FrameLineEdit, option, painter, widget);
      return;
    }
    case PE_FrameLineEdit: {
      // The skin's flag chooses between picture and colour borders. In the colour case a width of
      // 0 still draws one pixel, matching the frame width that `pixelMetric` reports for edits.
      if (c.edit.bitmapBorder) {
        DrawEightPieceBorder(painter, option->rect, c.edit.border);
        return;
      }
      const bool enabled = (option->state & State_Enabled) != 0;
      DrawTwoColourBorder(painter, option->rect,
                          enabled ? c.edit.topLeftBorder : c.edit.topLeftBorderDisabled,
                          enabled ? c.edit.bottomRightBorder : c.edit.bottomRightBorderDisabled,
                          std::max(1, c.edit.borderWidth));
      return;
    }
    case PE_FrameTabWidget: {
      if (!c.tab.background.isNull()) painter->drawImage(option->rect, c.tab.background);
      // The top edge picture decides between a picture border and a colour border; either one is
      // drawn over the background.
      if (!c.tab.border[2].isNull()) {
        // Reorders the tab pictures clockwise from the top left, as `DrawEightPieceBorder`
        // expects. The source edges run left, right, top, bottom and the source corners top left,
        // top right, bottom left, bottom right.
        const std::array<QImage, 8> pieces = {c.tab.corner[0], c.tab.border[2], c.tab.corner[1],
                                              c.tab.border[1], c.tab.corner[3], c.tab.border[3],
                                              c.tab.corner[2], c.tab.border[0]};
        DrawEightPieceBorder(painter, option->rect, pieces);
      } else {
        DrawTwoColourBorder(painter, option->rect, c.tab.topLeftBorder, c.tab.bottomRightBorder,
                            c.tab.borderWidth);
      }
      return;
    }
    case PE_FrameGroupBox: {
      painter->save();
      painter->setPen(ToQColor(c.button.groupBorder));
      painter->setBrush(Qt::NoBrush);
      // A one-pixel pen makes the outline one pixel wider and higher than the rectangle passed, so
      // it is shrunk first: a 100-pixel-wide box passes 99 and the right line stays inside.
      painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
      painter->restore();
      return;
    }
    case PE_FrameStatusBarItem: {
      const QImage& divider = skin_->windows.statusBar.divider;
      if (!divider.isNull()) {
        // The divider keeps its own width at the item's right end and is stretched to the full
        // height. With an item spanning 0 to 99 and a divider 3 wide, it starts at 99 - 3 + 1 =
        // 97.
        painter->drawImage(QRect(option->rect.right() - divider.width() + 1, option->rect.top(),
                                 divider.width(), option->rect.height()),
                           divider);
        return;
      }
      break;
    }
    default:
      break;
  }
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}

// Labels are mostly left to the base style, which receives a changed copy of the option; shapes
// and menu bar items are painted here.
void SkinStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const {
  const ControlSkinData& c = skin_->controls;
  const MenuSkin& menu = skin_->windows.menu;
  switch (element) {
    case CE_PushButtonLabel: {
      if (const auto* b = qstyleoption_cast<const QStyleOptionButton*>(option)) {
        // The option is const and belongs to the caller, so colour and position are changed in a
        // copy. The base style still lays out text and icon.
        QStyleOptionButton copy(*b);
        const int s = StateOf(option);
        copy.palette.setColor(QPalette::ButtonText, ToQColor(c.button.text[s]));
        // Moves the whole label by the state's offset: with 1, 1 for the down state it shifts one
        // pixel right and down while pressed.
        copy.rect.translate(c.button.textOffsetX[s], c.button.textOffsetY[s]);
        QProxyStyle::drawControl(element, &copy, painter, widget);
        return;
      }
      break;
    }
    case CE_CheckBoxLabel:
    case CE_RadioButtonLabel: {
      if (const auto* b = qstyleoption_cast<const QStyleOptionButton*>(option)) {
        QStyleOptionButton copy(*b);
        const auto& colours = element == CE_CheckBoxLabel ? c.button.checkText : c.button.radioText;
        // These colour arrays run off, on, disabled. Unlike in `StateOf`, Sunken does not count,
        // so the text keeps its colour while the mouse button is held down.
        const int s = (option->state & State_Enabled) ? ((option->state & State_On) ? 1 : 0) : 2;
        copy.palette.setColor(QPalette::WindowText, ToQColor(colours[s]));
        QProxyStyle::drawControl(element, &copy, painter, widget);
        return;
      }
      break;
    }
    case CE_TabBarTabShape: {
      // The current tab is marked by `State_Selected`, which `StateOf` does not look at, so the
      // state is worked out here. The label case below uses the same rule to keep text and shape
      // in step.
      const int s = !(option->state & State_Enabled)   ? kStateDisabled
                    : (option->state & State_Selected) ? kStateDown
                                                       : kStateUp;
      if (DrawThreeSlice(painter, option->rect, c.tab.left[s], c.tab.center[s], c.tab.right[s]))
        return;
      break;
    }
    case CE_TabBarTabLabel: {
      if (const auto* t = qstyleoption_cast<const QStyleOptionTab*>(option)) {
        QStyleOptionTab copy(*t);
        const int s = !(option->state & State_Enabled)   ? kStateDisabled
                      : (option->state & State_Selected) ? kStateDown
                                                         : kStateUp;
        // Both text roles are set, so the colour holds whichever of the two the base style uses
        // for tab labels.
        copy.palette.setColor(QPalette::WindowText, ToQColor(c.tab.text[s]));
        copy.palette.setColor(QPalette::ButtonText, ToQColor(c.tab.text[s]));
        copy.rect.translate(c.tab.offsetX[s], c.tab.offsetY[s]);
        QProxyStyle::drawControl(element, &copy, painter, widget);
        return;
      }
      break;
    }
    case CE_MenuBarEmptyArea:
      if (DrawThreeSlice(painter, option->rect, menu.bar[0], menu.bar[1], menu.bar[2])) return;
      break;
    case CE_MenuBarItem: {
      if (const auto* m = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
        // Only the bar's middle piece goes behind an item, so neighbouring items join without end
        // pieces between them. The ends are drawn with the empty area.
        if (!menu.bar[1].isNull()) painter->drawImage(option->rect, menu.bar[1]);
        const bool active = (option->state & State_Selected) != 0;
        // A selected item is highlighted, and Sunken then picks the pressed pictures. If those are
        // missing, the bar background drawn above stays visible.
        if (active) {
          const auto& item = (option->state & State_Sunken) ? menu.barItemDown : menu.barItemUp;
          DrawThreeSlice(painter, option->rect, item[0], item[1], item[2]);
        }
        // Only the left and top sides move in, and the text is centred in what remains, so it
        // shifts by half the inset: an inset of 4 moves it 2 pixels right.
        const QRect text =
            option->rect.adjusted(active ? menu.insetXActive : menu.insetXInactive,
                                  active ? menu.insetYActive : menu.insetYInactive, 0, 0);
        painter->save();
        painter->setPen(ToQColor(active ? menu.barTextActive : menu.barTextInactive));
        // `TextShowMnemonic` turns the ampersand in the item's text into an underline; without it
        // the character itself would be drawn.
        painter->drawText(text, Qt::AlignCenter | Qt::TextShowMnemonic, m->text);
        painter->restore();
        return;
      }
      break;
    }
    case CE_Splitter: {
      painter->fillRect(option->rect, ToQColor(c.splitter.background));
      DrawTwoColourBorder(painter, option->rect, c.splitter.topLeftBorder,
                          c.splitter.bottomRightBorder, 1);
      return;
    }
    default:
      break;
  }
  QProxyStyle::drawControl(element, option, painter, widget);
}

// Replaces the look of scroll bars only; other complex controls go to the base style. The normal
// picture of the vertical bar's top arrow decides for both orientations whether the skin has
// scroll bars.
void SkinStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                   QPainter* painter, const QWidget* widget) const {
  const ScrollSkin& s = skin_->controls.scroll;
  const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
  if (control == CC_ScrollBar && bar != nullptr && !s.vTop[0].isNull()) {
    const bool vertical = bar->orientation == Qt::Vertical;
    // Part positions come from the base style's layout, so only the pictures are the skin's.
    auto rectOf = [&](SubControl sub) {
      return QProxyStyle::subControlRect(control, option, sub, widget);
    };
    // State of one part: 2 disabled, 1 pressed, 0 otherwise. Sunken applies to the whole bar, so
    // the part must also be among the active ones; otherwise pressing an arrow would show the
    // thumb pressed too.
    auto stateOf = [&](SubControls sub) {
      if (!(option->state & State_Enabled)) return 2;
      return (bar->activeSubControls & sub) && (option->state & State_Sunken) ? 1 : 0;
    };
    const ScrollImages& track = vertical ? s.vTrack : s.hTrack;
    const QRect groove = rectOf(SC_ScrollBarGroove);
    // Both page areas share one track picture, so pressing on either side of the thumb changes the
    // whole groove. The groove is painted first because the thumb lies on top of it.
    if (!track[0].isNull())
      painter->drawImage(groove, track[stateOf(SC_ScrollBarAddPage | SC_ScrollBarSubPage)]);
    else
      painter->fillRect(groove, option->palette.window());
    const ScrollImages& sub = vertical ? s.vTop : s.hLeft;
    const ScrollImages& add = vertical ? s.vBottom : s.hRight;
    // A missing pressed or disabled arrow picture falls back to the normal one.
    painter->drawImage(rectOf(SC_ScrollBarSubLine), sub[stateOf(SC_ScrollBarSubLine)].isNull()
                                                        ? sub[0]
                                                        : sub[stateOf(SC_ScrollBarSubLine)]);
    painter->drawImage(rectOf(SC_ScrollBarAddLine), add[stateOf(SC_ScrollBarAddLine)].isNull()
                                                        ? add[0]
                                                        : add[stateOf(SC_ScrollBarAddLine)]);
    // With an empty range there is nothing to scroll and no thumb is drawn.
    if (bar->maximum > bar->minimum) {
      // The thumb uses only entries 0 and 1; the disabled state, 2, is mapped to the normal
      // picture.
      const int t = stateOf(SC_ScrollBarSlider) == 1 ? 1 : 0;
      const QRect thumb = rectOf(SC_ScrollBarSlider);
      if (vertical)
        DrawThreeSlice(painter, thumb, s.vThumbTop[t], s.vThumbCenter[t], s.vThumbBottom[t], true);
      else
        DrawThreeSlice(painter, thumb, s.hThumbLeft[t], s.hThumbCenter[t], s.hThumbRight[t]);
    }
    return;
  }
  QProxyStyle::drawComplexControl(control, option, painter, widget);
}

// Reports sizes that follow the skin's pictures, so that the base style's layout leaves room for
// what the draw methods paint. Without the picture or value the base style answers.
int SkinStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                           const QWidget* widget) const {
  const ControlSkinData& c = skin_->controls;
  switch (metric) {
    case PM_ScrollBarExtent:
      if (c.scrollArrowWidth > 0) return c.scrollArrowWidth;
      break;
    case PM_IndicatorWidth:
      if (!c.button.check[0].isNull()) return c.button.check[0].width();
      break;
    case PM_IndicatorHeight:
      if (!c.button.check[0].isNull()) return c.button.check[0].height();
      break;
    case PM_ExclusiveIndicatorWidth:
      if (!c.button.radio[0].isNull()) return c.button.radio[0].width();
      break;
    case PM_ExclusiveIndicatorHeight:
      if (!c.button.radio[0].isNull()) return c.button.radio[0].height();
      break;
    case PM_DefaultFrameWidth:
      // Only line and text edits take the skin's border width; other frames keep the base width.
      // `qobject_cast` gives null for a null widget, so a call without a widget ends up in the
      // base style.
      if (qobject_cast<const QLineEdit*>(widget) != nullptr ||
          qobject_cast<const QTextEdit*>(widget) != nullptr)
        return std::max(1, c.edit.borderWidth);
      break;
    default:
      break;
  }
  return QProxyStyle::pixelMetric(metric, option, widget);
}

// Takes the base style's size and raises the height to that of the picture, never lowering it: a
// base height of 23 becomes 28 with a 28-pixel picture and stays 23 with a 20-pixel one. The width
// is left alone because the middle piece stretches.
QSize SkinStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                  const QWidget* widget) const {
  QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
  const ControlSkinData& c = skin_->controls;
  if (type == CT_PushButton && !c.button.center[0].isNull())
    result.setHeight(std::max(result.height(), c.button.center[0].height()));
  if (type == CT_TabBarTab && !c.tab.center[0].isNull())
    result.setHeight(std::max(result.height(), c.tab.center[0].height()));
  return result;
}

}  // namespace qv
