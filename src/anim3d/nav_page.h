// The rooms' navigation bar: three groups of small round buttons (Play,
// Learn, Kids; one button per start choice of the group), three arrows that
// open, close and cycle the groups, three icons that lead back to the lobby,
// a stretching "Back" picture behind the buttons, and the room's shortcut bar
// (shortcut_page.h). Pressing a navigation button asks for that choice's
// room, as the start page does.
//
// The bar animates: a group collapses into the button of the current choice,
// which slides to the first place, or grows back out of points, and the
// "Back" picture stretches over the buttons shown. An arrow press leaves
// `pending` set; the next move-finished notice completes it. The root menu
// forwards every message of its children here, shows and hides the page with
// the navigation bar's window and the shortcut bar with the shortcuts window.
// The items come from the section "Navigation-Kids" in the kids room and
// "Navigation" elsewhere. Standard library only; GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "anim3d/circle_button.h"
#include "anim3d/menu_pages.h"
#include "anim3d/page_services.h"
#include "anim3d/shortcut_page.h"

namespace qv {

inline constexpr std::uint32_t kNavArrowUpId = 0x30000001;
inline constexpr std::uint32_t kNavArrowRightId = 0x30000002;
inline constexpr std::uint32_t kNavIcon0Id = 0x30000003;
inline constexpr std::uint32_t kNavArrowLeftId = 0x30000006;
// The navigation button of start index k has the id kNavButtonFirstId + k.
inline constexpr std::uint32_t kNavButtonFirstId = 0x30000301;
inline constexpr std::uint32_t kNavGroupIds[3] = {0x30000100, 0x30000200, 0x30000300};
// The lobby's own choice, asked for by the icons.
inline constexpr int kLobbyChoice = 100;
inline constexpr float kNavSlideTime = 0.06f;
inline constexpr float kNavCollapseTime = 0.015f;
inline constexpr float kNavGrowTime = 0.15f;

// The section of the navigation items in a room.
const char* NavigationSection(int room);

class sCircleButtonGroupNav : public sCircleButtonGroup {
 public:
  enum Mode {
    kSlideOut = 0,   // the button slides back to its home rectangle
    kCollapse = 1,   // into the one button (flag 1: animated; 0: at once)
    kGrowOut = 2,    // all grow from points to their homes
    kSwapFirst = 3,  // the button takes the place of the first one shown
    kShowAll = 4,    // all at home, at once
  };

  sCircleButtonGroupNav(sMenuItem* parent, const char* name, std::uint32_t id,
                        std::uint32_t firstId, std::string_view buttonName, int count,
                        const MenuIni& ini, std::string_view section);

  int Message(std::uint32_t code, std::uint32_t id, int argument) override;
  void Activate() override;
  void Deactivate() override;
  void Transition(int mode, std::uint32_t buttonId, bool flag);

  sCircleButton* FindButton(std::uint32_t buttonId) const;

  std::uint32_t selectedId = 0;
  bool collapsing = false;

 private:
  void GrowToHome(sCircleButton* b);
};

class sNavigationPage : public sNavigationPageBase {
 public:
  sNavigationPage(MenuPageHost& host, const MenuIni& ini, const char* name, std::uint32_t id);
  ~sNavigationPage() override;

  int Message(std::uint32_t code, std::uint32_t id, int argument) override;
  void Action(float dt) override;
  void Draw(r3d::RenderDevice& device, const r3d::Camera& camera) override;

  // kNavigationBar: the page; kShortcutBar: the shortcut bar.
  void Show(int bar) override;
  void Hide(int bar) override;
  void LayoutShortcuts(float screenWidth, float screenHeight) override;
  // The start index becomes the value, its group Play.
  void SetStartIndex(int value) override;
  // Replaces the bar with the lobby set (0..2) while the 3D board runs; the
  // set is recorded either way.
  void RebuildLobbyShortcuts(int set) override;
  sCircleButtonGroupShortcuts* ShortcutBar() const override { return shortcutGroup; }
  void EnableShortcuts(bool on) override;

  void ShowIcon(int group);
  void RunShortcutCommand(std::uint32_t id);
  sCircleButtonGroupNav* Group(int group) const;

  std::array<sButton*, 3> icons{};
  std::array<std::string, 3> iconDescriptions;
  std::array<sCircleButtonGroupNav*, 3> navGroups{};
  sCircleButtonGroupShortcuts* shortcutGroup = nullptr;
  sButton* arrowLeft = nullptr;
  sButton* arrowRight = nullptr;
  sButton* arrowUp = nullptr;
  bool expanded = false;
  int pending = 0;  // 0 nothing, 1 a collapse, 2 a change of group
  int homeGroup = 0;
  float backWidth = 0;
  float slideTime = kNavSlideTime;
  float deltaButtonX = -12;
  sStaticBitmap* backBitmap = nullptr;

 private:
  // The "Back" picture stretched to end past x (a button's x).
  void StretchBack(float toX, float duration);
  void SetArrows(bool expandedLook);
  void DeleteRetiredBars();
  int CurrentGroupIndex() const;

  // Bars replaced by a rebuild; they go at the page's next step, since a
  // rebuild may come from inside a press of their own buttons.
  std::vector<sCircleButtonGroupShortcuts*> retiredBars_;
  MenuPageHost& host_;
  std::string iniFolder_;  // read again for the lobby sets' rebuilds
};

// The page for the rooms' menu with the root's id for it, built hidden.
sNavigationPage* CreateNavigationPage(MenuPageHost& host, const MenuIni& ini);

}  // namespace qv
