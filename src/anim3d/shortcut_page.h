// The rooms' shortcut buttons: a row of small round buttons at the edge of
// the view, one per frequent command of the room (new game, offer draw,
// resign, the 2D/3D switch ...). Each start choice of the start page has its
// set (a section of MainPage.ini, a count, a base id; button n of a set has
// the id base + n and the skin name "Play<n-1>"); the online and LAN lobbies
// swap between three sets of their own. Pairs of buttons are two looks of one
// command: the state rules show one or the other each frame from the
// program's state (sandbox, blunder alert, flat board, variant, open tool
// windows, online state), and the Submit Move pair blinks when the command
// becomes enabled. The navigation page owns the bar and turns its presses
// into commands through RunShortcut. Standard library only; GUI thread only.
#pragma once

#include <cstdint>
#include <optional>

#include "anim3d/circle_button.h"
#include "anim3d/page_services.h"

namespace qv {

// The start indexes run 0..15; 14 and 15 have no set and no group.
inline constexpr int kStartIndexCount = 16;
inline constexpr int kStartGroupCount = 3;

struct ShortcutSet {
  const char* section;  // "" none
  int count;
  std::uint32_t base;  // 0: no bar
};

// The set of a start index; the empty set outside 0..15.
ShortcutSet ShortcutSetOfIndex(int startIndex);
// The start group (0 Play, 1 Learn, 2 Kids) of a start index; none outside
// 0..13.
std::optional<int> StartGroupOfIndex(int startIndex);
// The lobby sets 0..2 of the online room and of the LAN room; set 0 outside.
ShortcutSet LobbyShortcutSet(int set, bool lanRoom);

// The lobby set last built; it outlives the menu.
int CurrentLobbyShortcutSet();
void SetCurrentLobbyShortcutSet(int set);

// Bases of the sets the rules and commands are keyed by.
inline constexpr std::uint32_t kShortcutsTraining = 0x30001100;
inline constexpr std::uint32_t kShortcutsExpert = 0x30001200;
inline constexpr std::uint32_t kShortcutsKids = 0x30001300;
inline constexpr std::uint32_t kShortcutsSetupBoard = 0x30001400;
inline constexpr std::uint32_t kShortcutsNetLobby = 0x30001500;
inline constexpr std::uint32_t kShortcutsNetTraining = 0x30001600;
inline constexpr std::uint32_t kShortcutsNetExpert = 0x30001700;
inline constexpr std::uint32_t kShortcutsTournament = 0x30001800;
inline constexpr std::uint32_t kShortcutsFamous = 0x30001900;
inline constexpr std::uint32_t kShortcutsPuzzle = 0x30002000;
inline constexpr std::uint32_t kShortcutsAcademy = 0x30002100;
inline constexpr std::uint32_t kShortcutsKidsMiniGames = 0x30002200;
inline constexpr std::uint32_t kShortcutsKidsAcademy = 0x30002300;
// Pressing the Academy's navigation button again reopens the academy.
inline constexpr std::uint32_t kShortcutAcademyAgain = kShortcutsAcademy + 4;
inline constexpr std::uint32_t kShortcutKidsAcademyAgain = kShortcutsKidsAcademy + 1;

class sCircleButtonGroupShortcuts : public sCircleButtonGroup {
 public:
  // Buttons "<buttonName>0".. of the section, shifted right by the section's
  // "DeltaButtonX"; the snap rectangle goes until the bar shows.
  sCircleButtonGroupShortcuts(sMenuItem* parent, const char* name, std::uint32_t id,
                              std::uint32_t firstId, std::string_view buttonName,
                              const MenuIni& ini, std::string_view section, int count);
  // A bar that goes takes the snap rectangle along.
  ~sCircleButtonGroupShortcuts() override;

  // Only while enabled.
  void Action(float dt) override;
  // The back picture first, behind the buttons.
  void Draw(r3d::RenderDevice& device, const r3d::Camera& camera) override;
  void Activate() override;
  void Deactivate() override;
  // At the right edge of a screen of that size, keeping the bar's y.
  void Layout(float screenWidth, float screenHeight);

  // Button n (1..count); null outside.
  sCircleButton* Button(int n) const;
  // The bar's rectangle on the screen (left, top, right, bottom).
  void ScreenRect(int& left, int& top, int& right, int& bottom) const;

  sStaticBitmap* backBitmap = nullptr;
  bool enabled = true;

 private:
  void PlaceSnapRect() const;
};

// Draws the group's children with one of them first, behind the others.
void DrawWithBackFirst(const sMenuItem& group, sMenuItem* back, r3d::RenderDevice& device,
                       const r3d::Camera& camera);

// A bar of a set with its "Back" picture (in that fill mode) and the height
// of the navigation page's back picture.
sCircleButtonGroupShortcuts* MakeShortcutBar(sMenuItem* parent, const MenuIni& ini,
                                             const ShortcutSet& set, int backFillMode,
                                             float height);

// The one button of a pair that a window's visibility asks for: button n
// while the slot's window is hidden, n + 1 while it is shown.
void SetShortcutPair(sCircleButtonGroupShortcuts& bar, int slot, int n);

// The blinking of Submit Move (buttons 9 and 10 of the online training set).
struct SubmitMoveBlink {
  bool armed = false;
  bool done = false;
  std::int8_t counter = 4;
  std::uint32_t start = 0;
  std::uint32_t now = 0;
};
SubmitMoveBlink& TheSubmitMoveBlink();
inline constexpr std::uint32_t kBlinkStepMs = 200;

// The state rules of the bar's set, run each frame.
void ApplyShortcutRules(sCircleButtonGroupShortcuts& bar);

// Runs the command of a shortcut id (base + button); false for an id without
// a command.
bool RunShortcut(std::uint32_t id);

}  // namespace qv
