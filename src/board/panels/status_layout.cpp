#include "board/panels/status_layout.h"

#include <algorithm>

namespace qv {

namespace {

int SideWidth(const StatusLayout& l, const PlayerPanelBoxes& p, int mask) {
  const bool clocks = !l.clocksOff;
  int w = 0;
  if (mask & kMaskPortrait) w += p.portrait.width + 4;
  if (mask & kMaskMarker) w += p.marker.width;
  int line = 0;
  if (mask & kMaskName) line += p.name.width;
  if ((mask & kMaskRating) && !p.ratingEmpty) line += p.rating.width + 4;
  if (mask & kMaskName) line += l.correspondence ? 24 : 0;
  int widest = line;
  if (clocks && (mask & kMaskTimeControl)) widest = std::max(widest, p.timeControl.width);
  if (clocks && (mask & kMaskClock)) widest = std::max(widest, p.clock.width);
  return w + widest;
}

int SideHeight(const StatusLayout& l, const PlayerPanelBoxes& p, int mask) {
  const bool clocks = !l.clocksOff;
  int h = 0;
  if (mask & kMaskPortrait) h = p.portrait.height;
  int markerPart = (mask & kMaskPortrait) ? 4 : 0;
  if (mask & kMaskMarker) markerPart += p.marker.height;
  h = std::max(h, markerPart);
  int text = 0;
  if (mask & kMaskName) text = p.name.height;
  if ((mask & kMaskRating) && !p.ratingEmpty) text = std::max(text, p.rating.height);
  if (clocks && (mask & kMaskTimeControl)) text += p.timeControl.height;
  if (clocks && (mask & kMaskClock)) text += p.clock.height;
  return std::max(h, text);
}

int Margin(int mask) {
  const bool w = (mask & 0xFF) != 0, b = (mask & 0xFF00) != 0;
  return w && b ? 16 : (w || b) ? 8 : 0;
}

PlayerPanelBoxes& Top(StatusLayout& l) {
  return l.whiteOnBottom ? l.black : l.white;
}
PlayerPanelBoxes& Bottom(StatusLayout& l) {
  return l.whiteOnBottom ? l.white : l.black;
}

void HideAll(PlayerPanelBoxes& p) {
  for (PanelBox* b :
       {&p.name, &p.rating, &p.clock, &p.timeControl, &p.portrait, &p.marker, &p.indicator})
    b->shown = false;
}

// Panel elements below a portrait at (4, top) in the full layout.
void PlaceFullPanel(StatusLayout& l, PlayerPanelBoxes& p, int top, bool portraits) {
  p.portrait.x = 4;
  p.portrait.y = top;
  p.portrait.shown = portraits;
  if (portraits) {
    p.marker.x = p.portrait.Right() + 4;
    p.marker.y = p.portrait.y + 4;
  } else {
    p.marker.x = 4;
    p.marker.y = top;
  }
  p.marker.shown = true;
  p.name.x = p.marker.Right() + (l.correspondence ? 24 : 4);
  p.name.y = p.marker.y;
  p.rating.x = p.name.Right() + 4;
  p.rating.y = p.name.y;
  p.name.shown = p.rating.shown = true;
  const bool clocks = !l.clocksOff;
  p.clock.x = p.timeControl.x = p.name.x;
  p.clock.y = p.name.Bottom();
  p.timeControl.y = p.clock.Bottom();
  p.clock.shown = p.timeControl.shown = clocks;
}

void PlaceListAndButtons(StatusLayout& l, int width, int top, int listHeight) {
  const int w = std::max(7 * l.buttonWidth, width);
  const int x0 = (width - w) / 2;
  const int extra = w - 7 * l.buttonWidth;
  int x = x0;
  for (int i = 0; i < 7; ++i) {
    l.buttons[i] = {x, top, l.buttonWidth, l.buttonHeight, true};
    if (i < 6) x += l.buttonWidth + ShareOfExtraGap(extra, 6, i);
  }
  l.list = {x0, top + l.buttonHeight + 4, w, std::max(listHeight, 2 * l.lineHeight), true};
  PlaceMoveListColumns(l, w);
}

void HideListAndButtons(StatusLayout& l) {
  l.listShown = false;
  l.list.shown = false;
  for (auto& b : l.buttons)
    b.shown = false;
}

void PlaceIndicator(StatusLayout& l, PlayerPanelBoxes& local, int y) {
  if (!l.correspondence) return;
  local.indicator = {local.marker.Right() + 4, y, 16, 16, true};
}

void LayoutFull(StatusLayout& l, int width, int height) {
  bool list = width >= 7 * l.buttonWidth + 8;
  const bool portraits =
      width >= PanelsRequiredWidth(l, 0xFFFF) && height >= PanelsRequiredHeight(l, 0xFFFF);
  const int rest = height - 2 * l.lineHeight - l.buttonHeight - 4;
  if (rest < PanelsRequiredHeight(l, portraits ? 0x0202 : 0xFDFD)) list = false;
  PlayerPanelBoxes& top = Top(l);
  PlayerPanelBoxes& bottom = Bottom(l);
  PlaceFullPanel(l, top, 4, portraits);
  const int t = PanelsRequiredHeight(l, portraits ? 0x3F00 : 0x3D00);
  if (list) {
    l.listShown = true;
    const int listHeight =
        height - l.buttonHeight - PanelsRequiredHeight(l, portraits ? 0xFFFF : 0xFDFD) - 4;
    PlaceListAndButtons(l, width, t, listHeight);
    PlaceFullPanel(l, bottom, l.list.Bottom() + 4, portraits);
  } else {
    HideListAndButtons(l);
    PlaceFullPanel(l, bottom, t, portraits);
  }
  PlayerPanelBoxes& local = (l.whiteIsLocal == l.whiteOnBottom) ? bottom : top;
  PlaceIndicator(l, local, local.marker.y);
}

void PlaceLine(StatusLayout& l, PlayerPanelBoxes& p, int top, int h2) {
  auto centre = [&](PanelBox& b) { b.y = top + (h2 - b.height) / 2; };
  p.marker.x = 4;
  p.marker.shown = true;
  p.name.x = p.marker.Right() + (l.correspondence ? 24 : 4);
  p.name.shown = true;
  p.portrait.shown = false;
  for (PanelBox* b : {&p.marker, &p.name, &p.rating, &p.clock, &p.timeControl})
    centre(*b);
}

void LayoutTwoLines(StatusLayout& l, int width, int height) {
  HideListAndButtons(l);
  const int h2 = height / 2;
  PlayerPanelBoxes& top = Top(l);
  PlayerPanelBoxes& bottom = Bottom(l);
  PlaceLine(l, top, 0, h2);
  PlaceLine(l, bottom, h2, h2);
  int e = 0;
  for (PlayerPanelBoxes* p : {&top, &bottom}) {
    const int pad = p->ratingEmpty ? 0 : 4;
    p->rating.shown =
        p->marker.width + p->name.width + p->rating.width + p->clock.width + pad + 12 < width;
    p->rating.x = p->rating.shown ? p->name.Right() + pad : p->name.Right() - p->rating.width;
    e = std::max(e, p->marker.width + p->name.width + p->clock.width);
  }
  const bool clocks = !l.clocksOff && e + 12 < width;
  int clockX = 0;
  for (PlayerPanelBoxes* p : {&top, &bottom}) {
    p->clock.shown = clocks;
    p->clock.x = clocks ? p->rating.Right() + 4 : p->rating.Right() - p->clock.width;
    clockX = std::max(clockX, p->clock.x);
  }
  for (PlayerPanelBoxes* p : {&top, &bottom}) {
    p->clock.x = clockX;
    p->timeControl.shown =
        !l.clocksOff && p->clock.x + p->clock.width + 4 + p->timeControl.width < width;
    p->timeControl.x = p->clock.Right() + 4;
  }
  PlayerPanelBoxes& local = (l.whiteIsLocal == l.whiteOnBottom) ? bottom : top;
  PlaceIndicator(l, local, local.name.y);
}

void LayoutOneLine(StatusLayout& l, int width, int height) {
  HideListAndButtons(l);
  PlayerPanelBoxes& first = Bottom(l);
  PlayerPanelBoxes& second = Top(l);
  const bool clocks = !l.clocksOff;
  int s1 = 16 + (l.correspondence ? 1 : 0), s2 = 24, s3 = 32;
  for (PlayerPanelBoxes* p : {&first, &second}) {
    const int r = p->rating.width + (p->ratingEmpty ? 0 : 4);
    s1 += p->marker.width + p->name.width + r + (clocks ? p->clock.width + 4 : 0);
    s2 += p->marker.width + p->name.width + p->clock.width;
    s3 += p->marker.width + p->name.width + r + p->clock.width + p->timeControl.width;
  }
  int x = 4;
  for (PlayerPanelBoxes* p : {&first, &second}) {
    p->portrait.shown = false;
    for (PanelBox* b : {&p->marker, &p->name, &p->rating, &p->clock, &p->timeControl})
      b->y = (height - b->height) / 2;
    p->marker.x = x;
    p->marker.shown = true;
    p->name.x = p->marker.Right() + (l.correspondence ? 28 : 4);
    p->name.shown = true;
    p->rating.shown = s1 < width;
    p->rating.x = p->rating.shown ? p->name.Right() + (p->ratingEmpty ? 0 : 4)
                                  : p->name.Right() - p->rating.width;
    p->clock.shown = clocks && s2 < width;
    p->clock.x = p->clock.shown ? p->rating.Right() + 4 : p->rating.Right() - p->clock.width;
    p->timeControl.shown = clocks && s3 < width;
    p->timeControl.x =
        p->timeControl.shown ? p->clock.Right() + 4 : p->clock.Right() - p->timeControl.width;
    x = p->timeControl.Right() + 4;
  }
  PlayerPanelBoxes& local = (l.whiteIsLocal == l.whiteOnBottom) ? first : second;
  PlaceIndicator(l, local, local.name.y);
}

void LayoutListOnly(StatusLayout& l, int width, int height) {
  HideAll(l.white);
  HideAll(l.black);
  l.listShown = true;
  PlaceListAndButtons(l, width, 4, 0);
  l.list.y = l.buttonHeight + 8;
  l.list.height = std::max(height - l.buttonHeight - 12, 2 * l.lineHeight);
}

}  // namespace

int ShareOfExtraGap(int extra, int parts, int i) {
  if (parts <= 0) return 0;
  return extra * (i + 1) / parts - extra * i / parts;
}

void ComputeStatusMetrics(StatusLayout& l) {
  const auto& b = l.black;
  const int m = std::max(b.marker.height, b.name.height);
  const int g = l.clocksOff ? m + 4 : m + b.clock.height + b.timeControl.height + 4;
  // Without a portrait picture the panel is as high as its texts.
  const int f = (b.portrait.height > 0 ? std::min(b.portrait.height, g) : g) + 8;
  l.fullHeight = 2 * f;
  l.oneLineHeight = 2 * std::max(b.marker.height, b.clock.height);
}

int PanelsRequiredWidth(const StatusLayout& l, int mask) {
  return std::max(SideWidth(l, l.white, mask & 0xFF), SideWidth(l, l.black, (mask >> 8) & 0xFF)) +
         Margin(mask);
}

int PanelsRequiredHeight(const StatusLayout& l, int mask) {
  return SideHeight(l, l.white, mask & 0xFF) + SideHeight(l, l.black, (mask >> 8) & 0xFF) +
         Margin(mask);
}

void PlaceMoveListColumns(StatusLayout& l, int listClientWidth) {
  const int g = std::max(0, (listClientWidth - l.numberColumnWidth - 2 * l.moveColumnWidth) / 3);
  l.whiteColumnX = l.numberColumnWidth + g;
  l.blackColumnX = l.numberColumnWidth + l.moveColumnWidth + 2 * g;
}

int StatusCompactHeight(const StatusLayout& l) {
  return l.white.name.height + l.black.name.height + 22;
}

void ArrangeStatus(StatusLayout& l, int width, int height, bool compact) {
  if (width <= 0 || height <= 0) return;
  l.white.indicator.shown = l.black.indicator.shown = false;
  if (compact) {
    l.kind = StatusLayoutKind::kCompact;
    HideAll(l.white);
    HideAll(l.black);
    HideListAndButtons(l);
    l.white.clock.shown = l.black.clock.shown = !l.clocksOff;
    l.white.name.shown = l.black.name.shown = true;
    return;
  }
  if (l.listOnlyGame) {
    l.kind = StatusLayoutKind::kListOnly;
    LayoutListOnly(l, width, height);
  } else if (height >= l.fullHeight) {
    l.kind = StatusLayoutKind::kFull;
    LayoutFull(l, width, height);
  } else if (height < l.oneLineHeight) {
    l.kind = StatusLayoutKind::kOneLine;
    LayoutOneLine(l, width, height);
  } else {
    l.kind = StatusLayoutKind::kTwoLines;
    LayoutTwoLines(l, width, height);
  }
}

}  // namespace qv
