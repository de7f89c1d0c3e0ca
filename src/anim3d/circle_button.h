// Round buttons and the groups the menu pages are made of. `sCircleButton`
// is a push button with a round hit area (the rim is outside), a home
// rectangle its group animates it to, and a description that shows once the
// pointer has rested on it a quarter second. `sCircleButtonGroup` reads a
// numbered series of them from the skin and opens (grows them from points)
// and closes (fades them) as a unit, one group open at a time;
// `sCircleButtonGroupWithDescription` adds a fading group of description
// texts; `sClockGroup` is an analogue clock of a dial and three rotating
// hands. Standard library only; GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "anim3d/menu_controls.h"
#include "anim3d/menu_ini.h"

namespace qv {

// The longest description, in bytes (cut on a character boundary).
inline constexpr std::size_t kDescriptionMax = 31;
// Seconds the pointer rests on a button before its description shows.
inline constexpr float kDescriptionDelay = 0.25f;

class sCircleButton : public sButton {
 public:
  sCircleButton(sMenuItem* parent, const char* name, std::uint32_t id, int visualState, int hotKey,
                bool followsFocus, int fillMode);

  int ClassId() const override { return kClassCircleButton; }
  bool IsKindOf(int classId) const override {
    return classId == kClassCircleButton || sButton::IsKindOf(classId);
  }
  void Action(float dt) override;
  bool HitTest(float px, float py) const override;

  void SetRadius(float r);
  // The rectangle now (or over the duration) and the home rectangle.
  void SetHomeRect(float x, float y, float width, float height, float duration);
  void SetDescription(std::string_view text, int align);
  const std::string& Description() const { return description; }
  // The description box is due: rested long enough, a text, boxes enabled.
  bool DescriptionDue() const;

  float radius = 0;
  float homeX = 0, homeY = 0, homeWidth = 0, homeHeight = 0;
  std::string description;
  bool descriptionBoxEnabled = true;
  int descriptionAlign = 0;
  float radiusSquared = 0;
  float hoverTime = 0;
  bool descriptionShown = false;
};

// Id of the circle button that last had the focus.
std::uint32_t LastHoveredCircleButton();
// Id of the one open circle-button group; 0 none.
std::uint32_t ActiveCircleGroupId();
void SetActiveCircleGroupId(std::uint32_t id);

class sCircleButtonGroup : public sControlGroup {
 public:
  // Buttons base0 .. base(count-1) of the section with the ids firstId ...;
  // made closed.
  sCircleButtonGroup(sMenuItem* parent, const char* name, std::uint32_t id, std::uint32_t firstId,
                     std::string_view base, int count, const MenuIni& ini,
                     std::string_view section);

  int Message(std::uint32_t code, std::uint32_t id, int argument) override;
  void Action(float dt) override;
  void Activate() override;
  void Deactivate() override;

  sCircleButton* mainButton = nullptr;
  std::vector<sCircleButton*> buttons;
  int endedMoves = 0;
  std::uint32_t firstId;
};

class sStaticTextsGroup : public sControlGroup {
 public:
  sStaticTextsGroup(sMenuItem* parent, const char* name, std::uint32_t id, std::uint32_t firstId,
                    std::string_view base, int count, const MenuIni& ini, std::string_view section);

  int Message(std::uint32_t code, std::uint32_t id, int argument) override;
  void Action(float dt) override;
  void Activate() override;
  void Deactivate() override;

  std::vector<sStaticText*> texts;
};

class sCircleButtonGroupWithDescription : public sCircleButtonGroup {
 public:
  sCircleButtonGroupWithDescription(sMenuItem* parent, const char* name, std::uint32_t id,
                                    std::uint32_t firstId, std::string_view base, int count,
                                    const MenuIni& ini, std::string_view section);

  int Message(std::uint32_t code, std::uint32_t id, int argument) override;
  void Activate() override;
  void Deactivate() override;
  void SetDescriptionsShown(bool shown);

  sStaticTextsGroup* descriptions = nullptr;
  bool descriptionsShown = false;
  std::uint32_t descriptionColour = 0;
  std::uint32_t descriptionColourHighlight = 0;
};

class sClockGroup : public sControlGroup {
 public:
  // The clock's keys are its name followed by "-x", "-y", "-dx", "-dy"; the
  // hands and the dial are the controls "<name>-seconds", "-minutes",
  // "-hours" and "-back".
  sClockGroup(sMenuItem* parent, const char* name, std::uint32_t id, const MenuIni& ini,
              std::string_view section, std::string_view clockName);

  // Only the hands follow the time: the clock neither fades, moves nor
  // takes input.
  void Action(float dt) override;
  void SetTime(int seconds) { time = seconds; }

  int time = 0;
  sStaticBitmap* dial = nullptr;
  sRotationBitmap* hourHand = nullptr;
  sRotationBitmap* minuteHand = nullptr;
  sRotationBitmap* secondHand = nullptr;
};

// "x-", "y-", "dx-", "dy-" (also the home rectangle), "r-" (0: rectangular),
// the four state pictures, "Desc-" and the first digit of "DescAlign-".
sCircleButton* ReadCircleButton(sMenuItem* parent, const MenuIni& ini, std::string_view section,
                                std::string_view name, std::uint32_t id);
void ReadCircleButtonSeries(sMenuItem* parent, sCircleButton** out, int n, const MenuIni& ini,
                            std::string_view section, std::string_view base, std::uint32_t firstId);

// Button i at angle start + i * step (radians) on the circle of radius
// circleRadius about (cx, cy): its circle centred on that point (home
// rectangle, at once).
void PlaceButtonsOnCircle(sCircleButton* const* buttons, int n, float start, float step,
                          float circleRadius, float cx, float cy);

// Pi as single precision has it.
inline constexpr double kMenuPi = 3.141592502593994;
float DegToRad(float degrees);
float RadToDeg(float radians);

}  // namespace qv
