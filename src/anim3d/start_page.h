// The start page: the first thing the lobby shows. Three big round buttons
// on a circle about the room centre open their groups of small buttons (the
// Play, Learn and Kids choices) with descriptions; a small button asks the
// main loop for a lobby choice (a room to go to). The page also carries the
// title and frame pictures, the window buttons "Out", "Min" and "Max", the
// login button and the user's name, and switches the main window between a
// centred 512 x 512 window and one that fills the work area, laying itself
// out again for either size. Read from [startroom] of MainPage.ini. GUI
// thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "anim3d/circle_button.h"
#include "anim3d/menu_ini.h"

namespace qv {

class Menu3D;

inline constexpr char kStartRoomSection[] = "startroom";
inline constexpr std::uint32_t kMainPlayId = 0x10000001;
inline constexpr std::uint32_t kMainLearnId = 0x10000002;
inline constexpr std::uint32_t kMainKidsId = 0x10000003;
inline constexpr std::uint32_t kPlayGroupId = 0x20000000;
inline constexpr std::uint32_t kLearnGroupId = 0x20000001;
inline constexpr std::uint32_t kKidsGroupId = 0x20000002;
inline constexpr std::uint32_t kFirstChoiceButtonId = 0x20000003;
inline constexpr std::uint32_t kLoginButtonId = 0x20000011;
inline constexpr std::uint32_t kOutButtonId = 0x20000012;
inline constexpr std::uint32_t kMinButtonId = 0x20000014;
inline constexpr std::uint32_t kMaxButtonId = 0x20000015;
inline constexpr std::uint32_t kSceneMenuId = 0x28000000;
// The smallest work area the large window takes.
inline constexpr int kLargeWindowMinWidth = 743;
inline constexpr int kLargeWindowMinHeight = 736;
inline constexpr int kSmallWindowSize = 512;
// The longest user name shown, in bytes.
inline constexpr std::size_t kUserNameMax = 127;

// The small button a button of the 3D scene (its number n) stands for.
inline constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 14> kSceneButtonMap{{
    {11, 0x20000009},
    {12, 0x2000000A},
    {13, 0x2000000B},
    {14, 0x2000000C},
    {21, 0x20000003},
    {22, 0x20000004},
    {23, 0x20000005},
    {24, 0x20000006},
    {25, 0x20000007},
    {26, 0x20000008},
    {31, 0x2000000D},
    {32, 0x2000000E},
    {33, 0x2000000F},
    {34, 0x20000010},
}};

// The main window fills the work area (true) or is the centred 512 x 512
// window; only "Max" changes it.
bool LargeWindowMode();
void SetLargeWindowMode(bool large);

class sPageMain : public sControlGroup {
 public:
  sPageMain(sMenuItem* parent, const char* name, std::uint32_t id, const MenuIni& ini);
  ~sPageMain() override;

  int Message(std::uint32_t code, std::uint32_t id, int argument) override;
  void Action(float dt) override;
  // Shown, without taking the focus.
  void Activate() override;

  // Places every item for the large or the small window.
  void Layout(bool large);
  // The main window takes the shape LargeWindowMode says; the page follows.
  void ApplyWindowMode();
  void SelectGroup(sCircleButtonGroupWithDescription* group);
  // The user's name (copied, cut to kUserNameMax bytes on a character
  // boundary), centred again in the large window.
  void SetUserName(const char* text);

  sCircleButtonGroupWithDescription* playGroup = nullptr;
  sCircleButtonGroupWithDescription* learnGroup = nullptr;
  sCircleButtonGroupWithDescription* kidsGroup = nullptr;
  sCircleButtonGroupWithDescription* selectedGroup = nullptr;
  sCircleButton* loginButton = nullptr;
  sCircleButton* outButton = nullptr;
  sCircleButton* minButton = nullptr;
  sCircleButton* maxButton = nullptr;
  sStaticText* userNameText = nullptr;
  sStaticBitmap* topBitmap = nullptr;
  sStaticBitmap* topSmallBitmap = nullptr;
  sStaticBitmap* bottomBitmap = nullptr;
  sStaticBitmap* leftBitmap = nullptr;
  sStaticBitmap* rightBitmap = nullptr;
  sStaticBitmap* titleSmallBitmap = nullptr;
  sStaticBitmap* titleBigBitmap = nullptr;
  // The 3D scene menu; its buttons stand in for the big buttons while it
  // has a scene (anim3d/menu3d_scene.h).
  Menu3D* scene = nullptr;

 private:
  // The small buttons and the big ones on their circles.
  void PlaceCircles(bool large, bool initial, float bigRadius, float smallRadius, float gap,
                    float cx, float cy);
  void AskForChoice(std::uint32_t id);
  void SwitchWindowSize();
  // The big buttons shown (selectable) or hidden.
  void ShowBigButtons(bool shown);

  const MenuIni& ini_;
  std::string userName_;
  float bigRadiusRead_ = 0, smallRadiusRead_ = 0, gapRead_ = 0;
  float centreXRead_ = 0, centreYRead_ = 0;
};

}  // namespace qv
