// The look of the program's widgets from the current skin: one proxy style that
// draws the skinned parts (three-slice buttons and tabs, check and radio
// indicators, scroll-bar arrows, thumbs and tracks, edit and tab borders, menu
// bar, status-bar dividers) from the skin's bitmaps, and a palette of the
// skin's colours. Parts a skin leaves without bitmaps fall back to the base style.
#pragma once

#include <QPalette>
#include <QProxyStyle>

#include <memory>

#include "gui/skin/control_skin.h"
#include "gui/skin/skin_files.h"

namespace qv {

// Everything one skin gives the window layer.
struct SkinSet {
  std::string mainIni;
  WindowSkinDefaults windows;
  ControlSkinData controls;
};

// The palette of a skin: windows, texts, edits, lists, buttons and tool tips.
QPalette SkinPalette(const SkinSet& skin);

class SkinStyle : public QProxyStyle {
  Q_OBJECT

 public:
  explicit SkinStyle(std::shared_ptr<const SkinSet> skin);

  const SkinSet& skin() const { return *skin_; }

  void polish(QPalette& palette) override;
  void polish(QWidget* widget) override;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget = nullptr) const override;
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                          QPainter* painter, const QWidget* widget = nullptr) const override;
  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override;
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override;

 private:
  std::shared_ptr<const SkinSet> skin_;
};

// Draws three pictures side by side (or stacked, when vertical) over the
// rectangle: the ends at their own width (height), the middle stretched.
// False when the middle picture is missing (nothing is drawn then).
bool DrawThreeSlice(QPainter* painter, const QRect& rect, const QImage& first, const QImage& middle,
                    const QImage& last, bool vertical = false);

}  // namespace qv
