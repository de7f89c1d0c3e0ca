#include "game_chart_art.h"

#include <algorithm>

GameChartColours ChartColoursOf(const QColor& editBack, const QColor& accent) {
  GameChartColours colours;
  // A grey has no hue of its own: the ground keeps the accent's.
  const float hue = editBack.hslHueF() >= 0 ? editBack.hslHueF() : std::max(0.0f, accent.hslHueF());
  colours.back = QColor::fromHslF(hue, std::min(0.22f, editBack.hslSaturationF() + 0.1f), 0.56f);
  colours.white = QColor(0xF6, 0xF3, 0xEA);
  colours.black = QColor(0x14, 0x14, 0x18);
  colours.axis = QColor::fromHslF(std::max(0.0f, accent.hslHueF()), 0.7f, 0.24f);
  return colours;
}
