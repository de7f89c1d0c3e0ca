/*
 * Works the round menu buttons and the groups that open and close them. A button's Action times
 * how long it has held the focus, and DescriptionDue reads that time. A group's Activate closes
 * the open sibling, grows its buttons from points and fades them in; Deactivate starts a fade, and
 * the notices that reach Message later mark the group inactive. Two file-level ids tie separate
 * objects together: the button that last had the focus and the open group. The readers fill both
 * kinds of series from the skin, with consecutive ids that the description group turns back into
 * indices.
 */
#include "anim3d/circle_button.h"

#include <cmath>

#include "anim3d/font_list.h"

namespace qv {

namespace {

// Shared by the circle buttons: a button that finds another id here knows the focus has just moved
// to it.
std::uint32_t gLastHovered = 0;
std::uint32_t gActiveGroup = 0;

// Unpacks red, green, blue and alpha from the highest byte down: 0xFF800040 gives red 1, green
// about 0.5, blue 0 and alpha about 0.25. The item's alpha is overwritten too, which matters for
// items that are fading.
void SetColour(sMenuItem& item, std::uint32_t c) {
  item.colour[0] = static_cast<float>(c >> 24 & 0xFF) / 255.0f;
  item.colour[1] = static_cast<float>(c >> 16 & 0xFF) / 255.0f;
  item.colour[2] = static_cast<float>(c >> 8 & 0xFF) / 255.0f;
  item.alpha = static_cast<float>(c & 0xFF) / 255.0f;
}

}  // namespace

std::uint32_t LastHoveredCircleButton() {
  return gLastHovered;
}
std::uint32_t ActiveCircleGroupId() {
  return gActiveGroup;
}
void SetActiveCircleGroupId(std::uint32_t id) {
  gActiveGroup = id;
}

float DegToRad(float degrees) {
  return static_cast<float>(degrees * kMenuPi / 180);
}
float RadToDeg(float radians) {
  return static_cast<float>(radians * 180 / kMenuPi);
}

// ---- sCircleButton

sCircleButton::sCircleButton(sMenuItem* parentItem, const char* name, std::uint32_t id, int visual,
                             int key, bool follows, int fill)
    : sButton(parentItem, name, id, visual, key, follows, fill) {}

// The square is kept beside the radius so that HitTest needs no root. Writing the radius field
// directly would leave the hit area at its old size.
void sCircleButton::SetRadius(float r) {
  radius = r;
  radiusSquared = r * r;
}

// The home fields take the new values at once, even when the visible rectangle still needs the
// duration to get there.
void sCircleButton::SetHomeRect(float nx, float ny, float nwidth, float nheight, float duration) {
  SetRect(nx, ny, nwidth, nheight, duration);
  homeX = nx;
  homeY = ny;
  homeWidth = nwidth;
  homeHeight = nheight;
}

void sCircleButton::SetDescription(std::string_view text, int align) {
  description = CutUtf8(text, kDescriptionMax);
  descriptionAlign = align;
}

// A zero radius falls back to the inherited test. Otherwise y grows upwards from the bottom of the
// circle: at (100, 200) with width 40 and radius 20 the centre is (120, 180), and the point (140,
// 180) misses because 400 is not greater than 400.
bool sCircleButton::HitTest(float px, float py) const {
  if (radius == 0) return sFocusMenuItem::HitTest(px, py);
  float ax = 0, ay = 0;
  GetAbsolutePosition(ax, ay);
  const float cx = ax + radius, cy = ay - width + radius;
  // The rim itself is outside.
  return radiusSquared > (px - cx) * (px - cx) + (py - cy) * (py - cy);
}

bool sCircleButton::DescriptionDue() const {
  return hoverTime >= kDescriptionDelay && !description.empty() && descriptionBoxEnabled;
}

// The frame in which the focus arrives from another button restarts the timer without counting its
// own dt. With steps of 0.1 s the timer then reads 0, 0.1, 0.2 and 0.3, so the delay is passed in
// the fourth frame. descriptionShown makes each change ask for one redraw, not one per frame.
void sCircleButton::Action(float dt) {
  sButton::Action(dt);
  if (HasFocus()) {
    if (gLastHovered != Id()) {
      gLastHovered = Id();
      hoverTime = 0;
      if (descriptionShown) {
        descriptionShown = false;
        MenuRedraw();
      }
    } else {
      hoverTime += dt;
      if (hoverTime >= kDescriptionDelay && !descriptionShown) {
        MenuRedraw();
        descriptionShown = true;
      }
    }
  } else {
    if (descriptionShown) {
      descriptionShown = false;
      MenuRedraw();
    }
    // Needed as well as the reset above: when the focus leaves and returns with no other circle
    // button between, gLastHovered still holds this id and that branch is skipped.
    hoverTime = 0;
  }
}

// ---- groups

sCircleButtonGroup::sCircleButtonGroup(sMenuItem* parentItem, const char* name, std::uint32_t id,
                                       std::uint32_t first, std::string_view base, int count,
                                       const MenuIni& ini, std::string_view section)
    : sControlGroup(parentItem, name, id), firstId(first) {
  // A negative count gives an empty group, and the series reader's loop then does not run either.
  buttons.resize(static_cast<std::size_t>(std::max(count, 0)));
  ReadCircleButtonSeries(this, buttons.data(), count, ini, section, base, first);
  state = kItemInactive;
}

// Does nothing while the shared id still names this group. Deactivate here does not clear that id,
// so reopening the same group needs another group opened in between or a call to
// SetActiveCircleGroupId.
void sCircleButtonGroup::Activate() {
  if (gActiveGroup == Id()) return;
  if (gActiveGroup != 0) {
    // The open group is a sibling; one found elsewhere is left alone.
    sMenuItem* open = FindSibling(gActiveGroup);
    if (open != nullptr && open != this && open->IsKindOf(kClassControlGroup))
      static_cast<sControlGroup*>(open)->Deactivate();
  }
  for (sCircleButton* b : buttons) {
    // Shrinks the button to a dot at the centre of its home circle at once, so that the timed move
    // on the next line starts there. Home (100, 200) with height 40 and radius 20 gives the dot
    // (120, 180).
    b->SetRect(b->homeX + b->radius, b->homeY + b->radius - b->homeHeight, 0.1f, 0.1f, 0);
    b->SetRect(b->homeX, b->homeY, b->homeWidth, b->homeHeight, 0.15f);
  }
  gActiveGroup = Id();
  state = kItemActive;
  Fade(true, 0, true);
  // Message counts finished moves from here, so moves left over from an earlier opening do not add
  // to this one.
  endedMoves = 0;
  sControlGroup::Activate();
}

void sCircleButtonGroup::Deactivate() {
  endedMoves = 0;
  Fade(false, 0.12f, true);
  sControlGroup::Deactivate();
}

// The group becomes inactive in one of two ways: a fade-out notice finds every button at alpha 0,
// or the count of ended moves reaches the number of buttons while another group holds the shared
// id. Notices go straight to the parent in either case, and the answer is 0 without one.
int sCircleButtonGroup::Message(std::uint32_t code, std::uint32_t id, int argument) {
  if (code == kNoticeFadeOutDone) {
    bool anyVisible = false;
    for (const sCircleButton* b : buttons)
      anyVisible = anyVisible || b->alpha != 0;
    if (!anyVisible) state = kItemInactive;
  } else if (code == kNoticeMoveDone) {
    ++endedMoves;
    if (endedMoves == static_cast<int>(buttons.size()) && gActiveGroup != Id())
      state = kItemInactive;
  }
  return parent != nullptr ? parent->Message(code, id, argument) : 0;
}

// A closed group does not step its buttons, so their hover timers stand still as well.
void sCircleButtonGroup::Action(float dt) {
  if (state == kItemActive) sControlGroup::Action(dt);
}

sStaticTextsGroup::sStaticTextsGroup(sMenuItem* parentItem, const char* name, std::uint32_t id,
                                     std::uint32_t firstId, std::string_view base, int count,
                                     const MenuIni& ini, std::string_view section)
    : sControlGroup(parentItem, name, id) {
  texts.resize(static_cast<std::size_t>(std::max(count, 0)));
  ReadTextSeries(this, texts.data(), count, ini, section, base, firstId);
  state = kItemInactive;
}

// The instant fade-out makes the texts start from invisible. The state is set after it, so that a
// fade-out notice sent during that call cannot leave the group inactive.
void sStaticTextsGroup::Activate() {
  Fade(false, 0, true);
  state = kItemActive;
  Fade(true, 0.15f, true);
  sControlGroup::Activate();
}

void sStaticTextsGroup::Deactivate() {
  Fade(false, 0.12f, true);
  sControlGroup::Deactivate();
}

void sStaticTextsGroup::Action(float dt) {
  // Wider than the button group's test: the texts are stepped in any state but inactive.
  if (state != kItemInactive) sControlGroup::Action(dt);
}

int sStaticTextsGroup::Message(std::uint32_t code, std::uint32_t id, int argument) {
  // The first text that has faded out closes the group.
  if (code == kNoticeFadeOutDone) state = kItemInactive;
  return sControlGroup::Message(code, id, argument);
}

sCircleButtonGroupWithDescription::sCircleButtonGroupWithDescription(
    sMenuItem* parentItem, const char* name, std::uint32_t id, std::uint32_t first,
    std::string_view base, int count, const MenuIni& ini, std::string_view section)
    : sCircleButtonGroup(parentItem, name, id, first, base, count, ini, section) {
  // The texts use the same count as the buttons, so text i belongs to button i. Their own ids
  // start at 0, and Message finds them through the button ids instead.
  descriptions =
      new sStaticTextsGroup(this, nullptr, 0, 0, std::string(base) + "Txt", count, ini, section);
  descriptionColour = ini.HexColour(section, "DescriptionColor");
  descriptionColourHighlight = ini.HexColour(section, "DescriptionColorHighlight");
  const FontList* fonts = MenuFontList();
  for (std::size_t i = 0; i < descriptions->texts.size(); ++i) {
    sStaticText* text = descriptions->texts[i];
    text->SetFont(fonts != nullptr ? fonts->Font(9) : nullptr);
    text->SetText(buttons[i]->description.c_str());
    SetColour(*text, descriptionColour);
  }
}

// The base call may return early because the group is already open; the descriptions are activated
// even then.
void sCircleButtonGroupWithDescription::Activate() {
  sCircleButtonGroup::Activate();
  if (descriptionsShown) descriptions->Activate();
}

void sCircleButtonGroupWithDescription::Deactivate() {
  sCircleButtonGroup::Deactivate();
  descriptions->Deactivate();
}

// The texts and the pop-up boxes exclude each other, so the boxes are switched even while the
// group is closed.
void sCircleButtonGroupWithDescription::SetDescriptionsShown(bool shown) {
  descriptionsShown = shown;
  if (state == kItemActive) {
    if (shown)
      descriptions->Activate();
    else
      descriptions->Deactivate();
  }
  for (sCircleButton* b : buttons)
    b->descriptionBoxEnabled = !shown;
}

int sCircleButtonGroupWithDescription::Message(std::uint32_t code, std::uint32_t id, int argument) {
  const int result = sCircleButtonGroup::Message(code, id, argument);
  // The lower bound comes first because the unsigned subtraction would wrap. With firstId 40 and
  // five texts, id 42 picks text 2 and id 45 is ignored.
  if ((code == kMsgFocusLost || code == kMsgFocusGained) && id >= firstId &&
      id - firstId < descriptions->texts.size()) {
    sStaticText* text = descriptions->texts[id - firstId];
    // SetColour also writes alpha, so a text that is not active is left alone and does not become
    // visible through a focus change.
    if (text->state == kItemActive)
      SetColour(*text, code == kMsgFocusLost ? descriptionColour : descriptionColourHighlight);
  }
  return result;
}

sClockGroup::sClockGroup(sMenuItem* parentItem, const char* name, std::uint32_t id,
                         const MenuIni& ini, std::string_view section, std::string_view clockName)
    : sControlGroup(parentItem, name, id) {
  const std::string n(clockName);
  SetRect(static_cast<float>(ini.Int(section, n + "-x")),
          static_cast<float>(ini.Int(section, n + "-y")),
          static_cast<float>(ini.Int(section, n + "-dx")),
          static_cast<float>(ini.Int(section, n + "-dy")), 0);
  secondHand = ReadRotatingBitmap(this, ini, section, n + "-seconds");
  minuteHand = ReadRotatingBitmap(this, ini, section, n + "-minutes");
  hourHand = ReadRotatingBitmap(this, ini, section, n + "-hours");
  dial = ReadMenuBitmap(this, ini, section, n + "-back");
}

// Twelve o'clock is pi/2 and angles fall as time passes. At 12600 s (3:30:00) the hour hand stands
// at 90 - 105 = -15 degrees and the minute hand at -90. Hours are not reduced to twelve, which
// just adds full turns.
void sClockGroup::Action(float /*dt*/) {
  const int h = time / 3600, m = time % 3600 / 60, s = time % 60;
  const double half = kMenuPi / 2;
  hourHand->SetAngle(static_cast<float>(half - (h + m / 60.0) * kMenuPi / 6));
  minuteHand->SetAngle(static_cast<float>(half - (m + s / 60.0) * kMenuPi / 30));
  secondHand->SetAngle(static_cast<float>(half - s * kMenuPi / 30));
}

// ---- readers and placement

sCircleButton* ReadCircleButton(sMenuItem* parent, const MenuIni& ini, std::string_view section,
                                std::string_view name, std::uint32_t id) {
  auto* button = new sCircleButton(parent, nullptr, id, kVisualSelectable, kMenuEnterKey, true, 3);
  button->SetHomeRect(ini.Float(section, "x-", name), ini.Float(section, "y-", name),
                      ini.Float(section, "dx-", name), ini.Float(section, "dy-", name), 0);
  button->SetRadius(ini.Float(section, "r-", name));
  for (int s = 0; s < 4; ++s)
    button->SetImage(s, ini.ImageFile(ini.Text(section, kMenuStatePrefixes[s], name)));
  const FontList* fonts = MenuFontList();
  button->SetFont(fonts != nullptr ? fonts->Font(0) : nullptr);
  button->SetTextById(0);
  button->SetDescription(ini.Text(section, "Desc-", name),
                         DescAlignOf(ini.Text(section, "DescAlign-", name)));
  button->textFlags = 5;
  for (std::size_t s = 0; s < 4; ++s)
    button->textColours[s] = kMenuCaptionColours[s];
  button->crossfadeTime = 0;
  // Replaces the fill mode 3 given to the constructor, and has to follow SetRadius because it
  // depends on the radius.
  button->fillMode = button->radius != 0 ? 2 : 0;
  return button;
}

// The caller supplies room for n pointers. Ids run without gaps, so firstId 40 and n 5 give 40 to
// 44.
void ReadCircleButtonSeries(sMenuItem* parent, sCircleButton** out, int n, const MenuIni& ini,
                            std::string_view section, std::string_view base,
                            std::uint32_t firstId) {
  for (int i = 0; i < n; ++i)
    out[i] = ReadCircleButton(parent, ini, section, SeriesName(base, i),
                              firstId + static_cast<std::uint32_t>(i));
}

// Radius, width and height must be set beforehand. For a circle of radius 100 about (300, 300),
// angle 0 puts a button of radius 20 and height 40 at (380, 320), whose centre is (400, 300).
// Rounding down keeps the corners on whole units.
void PlaceButtonsOnCircle(sCircleButton* const* buttons, int n, float start, float step,
                          float circleRadius, float cx, float cy) {
  for (int i = 0; i < n; ++i) {
    sCircleButton* b = buttons[i];
    const double a = static_cast<double>(start) + i * static_cast<double>(step);
    b->SetHomeRect(
        static_cast<float>(std::floor(std::cos(a) * circleRadius + cx - b->radius)),
        static_cast<float>(std::floor(std::sin(a) * circleRadius + cy - b->radius + b->height)),
        b->width, b->height, 0);
  }
}

}  // namespace qv
