// The pages of the 3D menu as the root menu sees them, and the start choices
// every page shares. The root menu (root_menu.h) builds the start page itself
// and the room pages through the factories below: the navigation page with
// its shortcut bar in every room, the kids page in the kids room. Each page
// is a control group linked under the root menu, which owns it; a factory
// answers null when it cannot build its page, and the root then goes on
// without it. Standard library only; GUI thread only.
#pragma once

#include <cstdint>

#include "anim3d/menu_item.h"

namespace qv {

class sMenu;

// The pages' menu ids.
inline constexpr std::uint32_t kStartPageId = 0x10000000;
inline constexpr std::uint32_t kNavigationPageId = 0x30000000;
inline constexpr std::uint32_t kKidsPageId = 0x40000000;

// The two bars the root menu keeps in step with the window layout.
inline constexpr int kShortcutBar = 0;
inline constexpr int kNavigationBar = 1;

// The start choices: index 0..13 the small buttons of the start page (Play
// 0..5, Learn 6..9, Kids 10..13), 14 the login button, 15 "Out".
inline constexpr int kStartChoiceCount = 16;
// The lobby choice a start index asks for; -1 for an index outside 0..15 or
// without a choice.
int StartLobbyChoice(int index);
// The current start choice and its group (0 Play, 1 Learn, 2 Kids); they
// live for the whole run and outlast a rebuilt menu.
int CurrentStartIndex();
void SetCurrentStartIndex(int index);
int CurrentStartGroup();
void SetCurrentStartGroup(int group);

// The navigation page: the bar of room buttons with the room's shortcut bar.
class sNavigationPageBase : public sControlGroup {
 public:
  using sControlGroup::sControlGroup;

  // Called every frame by the root menu: the bar's window (kNavigationBar)
  // or the shortcut window (kShortcutBar) is shown, or hidden.
  virtual void Show(int /*which*/) {}
  virtual void Hide(int /*which*/) {}
  // The shortcut bar follows the menu screen's size.
  virtual void LayoutShortcuts(float /*width*/, float /*height*/) {}
  // The current start choice becomes the value.
  virtual void SetStartIndex(int /*value*/) {}
  // Replaces the shortcut bar with a lobby set (0..2).
  virtual void RebuildLobbyShortcuts(int /*set*/) {}
  // The shortcut bar, null when the room has none.
  virtual sControlGroup* ShortcutBar() const { return nullptr; }
  // Whether the shortcut bar's buttons react (the bar stays drawn).
  virtual void EnableShortcuts(bool /*on*/) {}
};

// The kids room's page: the coach and game-status overlays.
class sKidsPageBase : public sControlGroup {
 public:
  using sControlGroup::sControlGroup;

  virtual void Layout(float /*width*/, float /*height*/) {}
};

// Build the page under the root menu (id kNavigationPageId, resp.
// kKidsPageId), reading the root's MenuIni (sMenu::Ini).
sNavigationPageBase* CreateNavigationPage(sMenu* root);
sKidsPageBase* CreateKidsPage(sMenu* root);

}  // namespace qv
