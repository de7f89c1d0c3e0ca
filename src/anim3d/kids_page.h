// The kids room's page of the 3D menu: two overlays drawn over the board.
// The coach overlay is a panel of check boxes and radio buttons that switch
// the board's coach overlays (capture, check and pin arrows; legal-move,
// danger-zone and safe-zone squares; the side they are shown for); Space
// switches them all off and back, Tab swaps the side. The game-status
// overlay shows the side to move's clock, name and picture. Each follows its
// tool window (the coach window, the game-status window) every frame; the
// controls only mirror the board view's values and send commands to it.
// Both read the section [kidsroom]. Standard library only; GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "anim3d/menu_controls.h"
#include "anim3d/menu_ini.h"
#include "anim3d/menu_pages.h"
#include "anim3d/page_services.h"
#include "app/settings.h"

namespace qv {

inline constexpr char kKidsRoomSection[] = "kidsroom";
inline constexpr std::uint32_t kCoachGroupOffset = 1;
inline constexpr std::uint32_t kGameStatusGroupOffset = 100;

// The coach overlay's controls in child order, with their commands.
inline constexpr int kCoachControlCount = 9;
inline constexpr std::array<int, kCoachControlCount> kCoachCommand{5365, 5265, 5263, 5270, 5271,
                                                                   5272, 5273, 5277, 5278};
inline constexpr std::uint32_t kCoachOutOffset = 10;
// The playerName buffer: 31 bytes.
inline constexpr std::size_t kPlayerNameMax = 31;

// One control of the coach overlay: its rectangle, its checked and
// unchecked pictures ("Checked-", "Unchecked-" + name).
sCheckBox* CoachCheckBox(sMenuItem* parent, const MenuIni& ini, std::string_view section,
                         std::string_view name, std::uint32_t id);
sRadioButton* CoachRadioButton(sMenuItem* parent, const MenuIni& ini, std::string_view section,
                               std::string_view name, std::uint32_t id, int radioGroup);

class sCoachGroup : public sControlGroup {
 public:
  sCoachGroup(sMenuItem* parent, const char* name, std::uint32_t id, const MenuIni& ini,
              std::string_view section);

  int Message(std::uint32_t code, std::uint32_t id, int argument) override;
  void Action(float dt) override;
  void Activate() override;
  void Deactivate() override;
  void Layout(float width, float height);

  // The controls set from the board view's values.
  void MirrorTeachMode(const TeachModeValues& values);

  sStaticBitmap* coachBack = nullptr;
  sRadioButton* forWhiteBox = nullptr;
  sRadioButton* forBlackBox = nullptr;
  // In child order; null without a board view at construction.
  std::array<sCheckBox*, kCoachControlCount> controls{};
  sButton* outButton = nullptr;

 private:
  void SwitchAllOff();
  void SwapSides();
};

class sGameStatusGroup : public sControlGroup {
 public:
  sGameStatusGroup(sMenuItem* parent, const char* name, std::uint32_t id, const MenuIni& ini,
                   std::string_view section);

  void Action(float dt) override;
  void Activate() override;
  void Deactivate() override;
  // At the right edge of a screen of that size, the back's height below its
  // top; the children's places are relative to that corner.
  void Layout(float width, float height);
  // The side's picture on the face; loaded only when its name changes, the
  // skin's face when there is none or it does not read.
  void ShowPlayerPicture(const PlayerView& player, sStaticBitmap* face);

  std::string clockString;
  std::string playerName;
  int lastClockValue = -1;
  float shortClockWidth = 0;
  float longClockWidth = 0;
  float clockMargin = 2;
  float shortClockX = 0;
  float longClockX = 0;
  sStaticBitmap* statusBack = nullptr;
  sStaticBitmap* whiteFace = nullptr;
  sStaticBitmap* blackFace = nullptr;
  sStaticText* clockText = nullptr;
  sStaticText* playerNameText = nullptr;

 private:
  // The picture name each face was last given ("" no picture).
  std::optional<std::string> whiteShown_, blackShown_;
  std::shared_ptr<r3d::Texture> skinFace_;
};

// The clock's text: "mm:ss" under an hour, "hh:mm:ss" from an hour on, with
// a leading "-" for negative values.
std::string FormatStatusClock(long long seconds);
// The picture of a player: an engine's personality picture, "User.BMP" for
// a remote player or a human without an avatar, "*<n>" for avatar n. None
// for an engine without a personality and for a name that is not a bare
// file name.
std::optional<PlayerPicture> PlayerPictureOf(const PlayerView& player);

class sKidsPage : public sKidsPageBase {
 public:
  sKidsPage(sMenuItem* parent, const char* name, std::uint32_t id, const MenuIni& ini);

  void Action(float dt) override;
  void Activate() override;
  void Layout(float width, float height) override;

  sCoachGroup* coachGroup = nullptr;
  sGameStatusGroup* gameStatusGroup = nullptr;
};

// The kids room's page under the root menu, with the root's id for it.
sKidsPage* CreateKidsPage(MenuPageHost& host, const MenuIni& ini);

}  // namespace qv
