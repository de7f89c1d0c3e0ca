/*
 * Runs the navigation bar of the menu: three groups of round buttons, of which one is current, on
 * a background that stretches to fit, plus a separate shortcut bar. Collapsed, a group shows one
 * button at the first button's place; expanded, it shows them all. A press on an arrow starts
 * timed moves, and the later steps wait for kNoticeMoveDone. That notice reaches the button group
 * first, which moves its own buttons on and passes it up to the page, where pending tells what is
 * left to do. The host keeps the start index and the start group.
 */
#include "anim3d/nav_page.h"

#include "anim3d/font_list.h"
#include "anim3d/menu_input.h"
#include "app/room_ids.h"

namespace qv {

namespace {

constexpr std::size_t kIconDescriptionMax = 31;
constexpr int kDescriptionFont = 2;
// The three groups hold 6 + 4 + 4 = 14 buttons, so the last offset is 13. This must change
// together with kNavGroups.
constexpr std::uint32_t kNavButtonLastId = kNavButtonFirstId + 13;
constexpr std::uint32_t kAcademyNavButtonId = kNavButtonFirstId + 6;
constexpr std::uint32_t kKidsAcademyNavButtonId = kNavButtonFirstId + 12;

struct NavGroupKind {
  const char* buttonName;
  int count;
  int firstIndex;
};
// Each firstIndex is the sum of the counts before it, which keeps the ids unbroken across groups:
// Play has 0 to 5, Learn 6 to 9, Kids 10 to 13.
constexpr NavGroupKind kNavGroups[3] = {{"Play", 6, 0}, {"Learn", 4, 6}, {"Kids", 4, 10}};

int CurrentRoomId() {
  const auto& s = PageServices();
  return s.currentRoom ? s.currentRoom() : kRoomLobby;
}

// A move at once that also ends a timed move in progress, so the item stays
// where it is put.
void MoveNow(sMenuItem* item, float x, float y, float width, float height) {
  // The target is set to the same rectangle as well; a leftover target from an earlier move would
  // otherwise differ from where the item now stands.
  item->moveProgress = 0;
  item->toX = x;
  item->toY = y;
  item->toWidth = width;
  item->toHeight = height;
  item->SetRect(x, y, width, height, 0);
}

void MoveToCollapsed(sCircleButton* b) {
  // The point a button shrinks to and grows from. Home (100, 200) with radius 20 and height 40
  // gives (120, 180).
  MoveNow(b, b->homeX + b->radius, b->homeY + b->radius - b->homeHeight, 0.1f, 0.1f);
}

void SetState(sMenuItem* item, int state) {
  // Setting the state an item already has asks for no redraw, so callers may set states freely.
  if (item != nullptr && item->state != state) {
    item->state = state;
    MenuRedraw();
  }
}

}  // namespace

const char* NavigationSection(int room) {
  return room == kRoomKids ? "Navigation-Kids" : "Navigation";
}

// ---- a navigation group

sCircleButtonGroupNav::sCircleButtonGroupNav(sMenuItem* parentItem, const char* name,
                                             std::uint32_t id, std::uint32_t first,
                                             std::string_view buttonName, int count,
                                             const MenuIni& ini, std::string_view section)
    : sCircleButtonGroup(parentItem, name, id, first, buttonName, count, ini, section) {}

// Null when the group has no such button. Show relies on this to tell whether the start index
// belongs to the group.
sCircleButton* sCircleButtonGroupNav::FindButton(std::uint32_t buttonId) const {
  for (sCircleButton* b : buttons)
    if (b->Id() == buttonId) return b;
  return nullptr;
}

void sCircleButtonGroupNav::GrowToHome(sCircleButton* b) {
  // The button has to be put at the small rectangle first, since the timed move starts from where
  // it stands.
  MoveToCollapsed(b);
  b->SetRect(b->homeX, b->homeY, b->homeWidth, b->homeHeight, kNavGrowTime);
}

// Starts one change of the group's look. kSlideOut and the animated kCollapse only begin here and
// are finished by Message, which recognizes them by selectedId and collapsing; the other modes
// need no further step.
void sCircleButtonGroupNav::Transition(int mode, std::uint32_t buttonId, bool flag) {
  sCircleButton* chosen = FindButton(buttonId);
  const sCircleButton* first = buttons.empty() ? nullptr : buttons.front();
  switch (mode) {
    case kSlideOut:
      if (chosen != nullptr)
        chosen->SetRect(chosen->homeX, chosen->homeY, chosen->homeWidth, chosen->homeHeight,
                        kNavSlideTime);
      // Remembered so that Message lets the other buttons grow out once this one has arrived.
      selectedId = buttonId;
      break;
    case kCollapse:
      if (flag) {
        // The chosen button stays put while the others shrink; it moves to the first place when
        // the last of them is done.
        for (sCircleButton* b : buttons)
          if (b != chosen)
            b->SetRect(b->homeX + b->radius, b->homeY + b->radius - b->homeHeight, 0.1f, 0.1f,
                       kNavCollapseTime);
        collapsing = true;
        endedMoves = 0;
        selectedId = buttonId;
      } else if (chosen != nullptr && first != nullptr) {
        // The collapsed look at once: the chosen button takes the first button's place but keeps
        // its own size, and the rest are hidden.
        MoveNow(chosen, first->homeX, first->homeY, chosen->homeWidth, chosen->homeHeight);
        for (sCircleButton* b : buttons)
          SetState(b, kItemInactive);
        SetState(chosen, kItemActive);
      }
      break;
    case kGrowOut:
      // A group that was collapsed at once has its other buttons hidden:
      // growing out shows them all again.
      for (sCircleButton* b : buttons) {
        SetState(b, kItemActive);
        GrowToHome(b);
      }
      break;
    case kSwapFirst: {
      // The button on show is the first one that is not inactive, which fits a collapsed group,
      // where a single button is visible.
      sCircleButton* shown = nullptr;
      for (sCircleButton* b : buttons)
        if (b->state != kItemInactive) {
          shown = b;
          break;
        }
      if (chosen == nullptr || shown == nullptr || shown == chosen) break;
      // The chosen button must take over the rectangle before the shown one is sent home, because
      // it is read from the shown button's current position.
      MoveNow(chosen, shown->x, shown->y, shown->width, shown->height);
      SetState(chosen, kItemActive);
      SetState(shown, kItemInactive);
      MoveNow(shown, shown->homeX, shown->homeY, shown->width, shown->height);
      break;
    }
    case kShowAll:
      for (sCircleButton* b : buttons) {
        SetState(b, kItemActive);
        MoveNow(b, b->homeX, b->homeY, b->homeWidth, b->homeHeight);
      }
      break;
    default:
      break;
  }
}

int sCircleButtonGroupNav::Message(std::uint32_t code, std::uint32_t id, int argument) {
  if (code == kNoticeMoveDone) {
    // This is the end of kSlideOut. selectedId is cleared first, so later notices from the same
    // button do not start the growth again.
    if (selectedId != 0 && id == selectedId) {
      // The slide to the home rectangle has ended: the others grow out.
      selectedId = 0;
      for (sCircleButton* b : buttons)
        SetState(b, kItemActive);
      for (sCircleButton* b : buttons)
        if (b->Id() != id) GrowToHome(b);
    } else if (collapsing) {
      ++endedMoves;
      // Every button but the chosen one was set shrinking, so a group of six is done at the fifth
      // notice.
      if (endedMoves == static_cast<int>(buttons.size()) - 1 && selectedId != 0) {
        sCircleButton* chosen = FindButton(selectedId);
        collapsing = false;
        selectedId = 0;
        for (sCircleButton* b : buttons) {
          if (b == chosen) continue;
          // The hidden buttons go back to their home rectangles at full size, ready for the next
          // time they are shown.
          MoveNow(b, b->homeX, b->homeY, b->homeWidth, b->homeHeight);
          SetState(b, kItemInactive);
        }
        // selectedId is already 0, so the end of this slide is not mistaken for the end of
        // kSlideOut.
        if (chosen != nullptr && !buttons.empty())
          chosen->SetRect(buttons.front()->homeX, buttons.front()->homeY, chosen->homeWidth,
                          chosen->homeHeight, kNavSlideTime);
      }
    }
  }
  // Passed on even when handled above, because the page waits for the same notices to finish its
  // own step.
  return parent != nullptr ? parent->Message(code, id, argument) : 0;
}

void sCircleButtonGroupNav::Activate() {
  // Drops whatever an interrupted animation left behind; a late notice would otherwise continue
  // it.
  collapsing = false;
  selectedId = 0;
  state = kItemActive;
  Fade(true, 0, true);
  sControlGroup::Activate();
}

void sCircleButtonGroupNav::Deactivate() {
  state = kItemInactive;
  Fade(false, 0, true);
  sControlGroup::Deactivate();
}

// ---- the page

sNavigationPage::sNavigationPage(MenuPageHost& host, const MenuIni& ini, const char* name,
                                 std::uint32_t id)
    : sNavigationPageBase(host.RootItem(), name, id), host_(host), iniFolder_(ini.Folder()) {
  const std::string section = NavigationSection(CurrentRoomId());
  arrowUp = ReadPushButton(this, ini, section, "ArrowUp", kNavArrowUpId);
  arrowRight = ReadPushButton(this, ini, section, "ArrowRight", kNavArrowRightId);
  arrowLeft = ReadPushButton(this, ini, section, "ArrowLeft", kNavArrowLeftId);
  for (std::size_t g = 0; g < 3; ++g) {
    const NavGroupKind& kind = kNavGroups[g];
    navGroups[g] =
        new sCircleButtonGroupNav(this, nullptr, kNavGroupIds[g],
                                  kNavButtonFirstId + static_cast<std::uint32_t>(kind.firstIndex),
                                  kind.buttonName, kind.count, ini, section);
  }
  for (std::size_t i = 0; i < 3; ++i)
    icons[i] = ReadPushButton(this, ini, section, SeriesName("Icon", static_cast<int>(i)),
                              kNavIcon0Id + static_cast<std::uint32_t>(i));
  for (std::size_t i = 0; i < 3; ++i)
    iconDescriptions[i] = CutUtf8(
        ini.Text(section, "Desc-", SeriesName("Icon", static_cast<int>(i))), kIconDescriptionMax);
  backBitmap = ReadMenuBitmap(this, ini, section, "Back");
  backBitmap->fillMode = 7;
  // The width as read from the settings, taken before the first StretchBack changes it.
  // StretchBack adds it to every target, so it must stay the unstretched value.
  backWidth = backBitmap->width;
  deltaButtonX = ini.Float(section, "DeltaButtonX", -12);
  if (!navGroups[0]->buttons.empty()) StretchBack(navGroups[0]->buttons.front()->x, 0);
  for (sButton* icon : icons)
    icon->state = kItemInactive;
  SetArrows(false);

  // A set with base 0 has no shortcut bar. shortcutGroup then stays null, which the other methods
  // check for.
  const ShortcutSet set = ShortcutSetOfIndex(host_.StartIndex());
  if (set.base != 0)
    shortcutGroup = MakeShortcutBar(host_.RootItem(), ini, set, 6, backBitmap->height);
  const int room = CurrentRoomId();
  if (room == kRoomOnline || room == kRoomLan) RebuildLobbyShortcuts(CurrentLobbyShortcutSet());

  expanded = false;
  homeGroup = host_.StartGroup();
  slideTime = kNavSlideTime;
  host_.SetHoverFlag(false);
  // The page starts hidden. Show returns early on an active page, so it would set nothing up if
  // this were kItemActive.
  state = kItemInactive;
}

sNavigationPage::~sNavigationPage() {
  // The bars hang under the root menu; they go with the page they serve.
  DeleteRetiredBars();
  delete shortcutGroup;
}

// Deletes the bars that RebuildLobbyShortcuts replaced. Waiting until the next Action or the
// destructor keeps a bar alive while one of its own buttons may still be delivering a message.
void sNavigationPage::DeleteRetiredBars() {
  for (sCircleButtonGroupShortcuts* bar : retiredBars_) {
    // A button of the bar may still hold the mouse.
    MenuInput& input = TheMenuInput();
    // Walks up from the item holding the mouse to see whether it belongs to this bar. After one
    // release another item of the bar may hold it, hence the second round. This has to come before
    // the delete, as it follows parent pointers.
    for (int i = 0; i < 2 && input.Capture() != nullptr; ++i) {
      const sMenuItem* held = input.Capture();
      while (held != nullptr && held != bar)
        held = held->parent;
      if (held == nullptr) break;
      input.ReleaseCapture();
    }
    delete bar;
  }
  retiredBars_.clear();
}

sCircleButtonGroupNav* sNavigationPage::Group(int group) const {
  if (group < 0 || group >= 3) return nullptr;
  return navGroups[static_cast<std::size_t>(group)];
}

// A start group outside 0 to 2 counts as group 0, so the result can index navGroups directly.
int sNavigationPage::CurrentGroupIndex() const {
  const int group = host_.StartGroup();
  return group >= 0 && group < 3 ? group : 0;
}

void sNavigationPage::StretchBack(float toX, float duration) {
  // Puts the right edge at toX + deltaButtonX + backWidth. With the bar at x 10, toX 100,
  // deltaButtonX -12 and backWidth 200 the width becomes 278 and the edge lies at 288.
  backBitmap->SetRect(backBitmap->x, backBitmap->y, toX + deltaButtonX + backWidth - backBitmap->x,
                      backBitmap->height, duration);
}

void sNavigationPage::SetArrows(bool expandedLook) {
  // One of the two shows at a time: left to collapse an expanded group, right to expand a
  // collapsed one.
  SetState(arrowLeft, expandedLook ? kItemActive : kItemInactive);
  SetState(arrowRight, expandedLook ? kItemInactive : kItemActive);
}

// Also makes the group current in the host, so CurrentGroupIndex returns it from here on. Message
// depends on that when it looks up the group again.
void sNavigationPage::ShowIcon(int group) {
  if (group < 0 || group >= 3) group = 0;
  for (sButton* icon : icons)
    SetState(icon, kItemInactive);
  SetState(icons[static_cast<std::size_t>(group)], kItemActive);
  host_.SetStartGroup(group);
}

void sNavigationPage::EnableShortcuts(bool on) {
  if (shortcutGroup != nullptr) shortcutGroup->enabled = on;
}

void sNavigationPage::Show(int bar) {
  if (bar == kShortcutBar) {
    if (shortcutGroup != nullptr) shortcutGroup->Activate();
    return;
  }
  // Showing a visible page again must not reset a group the user has expanded.
  if (state == kItemActive) return;
  state = kItemActive;
  Fade(true, 0, true);
  SetState(backBitmap, kItemActive);
  SetState(arrowUp, kItemActive);
  if (!navGroups[0]->buttons.empty()) StretchBack(navGroups[0]->buttons.front()->x, 0);
  expanded = false;
  SetArrows(false);
  // A start index without a group (none chosen, or the start page's "Out")
  // shows the Play group.
  homeGroup = StartGroupOfIndex(host_.StartIndex()).value_or(0);
  host_.SetStartGroup(homeGroup);
  for (sCircleButtonGroupNav* g : navGroups)
    g->Deactivate();
  // Done after the home group was worked out: a negative index has already given group 0, and
  // button 0 belongs to it.
  if (host_.StartIndex() < 0) host_.SetStartIndex(0);
  const int current = CurrentGroupIndex();
  host_.SetStartGroup(current);
  sCircleButtonGroupNav* group = navGroups[static_cast<std::size_t>(current)];
  group->Activate();
  // Start index 7, for example, lies in Learn (6 to 9) and is shown collapsed. An index whose
  // button is not in the group leads to the expanded look below, as there is no button to collapse
  // to.
  const std::uint32_t buttonId = kNavButtonFirstId + static_cast<std::uint32_t>(host_.StartIndex());
  if (group->FindButton(buttonId) != nullptr) {
    group->Transition(sCircleButtonGroupNav::kCollapse, buttonId, false);
    ShowIcon(current);
  } else {
    expanded = true;
    SetArrows(true);
    if (!group->buttons.empty()) StretchBack(group->buttons.back()->homeX, 0);
    group->Transition(sCircleButtonGroupNav::kShowAll, 0, false);
    ShowIcon(current);
    homeGroup = StartGroupOfIndex(host_.StartIndex()).value_or(0);
  }
}

void sNavigationPage::Hide(int bar) {
  if (bar == kShortcutBar) {
    if (shortcutGroup != nullptr) shortcutGroup->Deactivate();
    return;
  }
  if (state == kItemInactive) return;
  state = kItemInactive;
  Fade(false, 0, true);
}

void sNavigationPage::LayoutShortcuts(float screenWidth, float screenHeight) {
  if (shortcutGroup != nullptr) shortcutGroup->Layout(screenWidth, screenHeight);
}

void sNavigationPage::SetStartIndex(int value) {
  homeGroup = value;
  host_.SetStartIndex(value);
  host_.SetStartGroup(0);
}

void sNavigationPage::RebuildLobbyShortcuts(int set) {
  // Without a bar nothing is replaced and the set is not recorded either.
  if (shortcutGroup == nullptr) return;
  const auto& s = PageServices();
  if (s.boardActive && s.boardActive()) {
    // The old bar is hidden and disabled at once, since it goes on existing under the root menu
    // until DeleteRetiredBars runs.
    shortcutGroup->Deactivate();
    shortcutGroup->enabled = false;
    retiredBars_.push_back(shortcutGroup);
    shortcutGroup = nullptr;
    // The settings are opened again from the stored folder; the page keeps no reference to the
    // MenuIni it was built from.
    const MenuIni ini(iniFolder_);
    shortcutGroup =
        MakeShortcutBar(host_.RootItem(), ini, LobbyShortcutSet(set, CurrentRoomId() == kRoomLan),
                        3, backBitmap->height);
    MenuRedraw();
  }
  // Recorded even when no board is active, so the constructor can apply it when a page is next
  // made for an online or LAN room.
  SetCurrentLobbyShortcutSet(set);
}

void sNavigationPage::RunShortcutCommand(std::uint32_t id) {
  RunShortcut(id);
}

int sNavigationPage::Message(std::uint32_t code, std::uint32_t id, int argument) {
  if (code == kMsgButtonDown) {
    // Stays set until the next Action clears it.
    host_.SetHoverFlag(true);
  } else if (code == kMsgButtonPressed) {
    const int current = CurrentGroupIndex();
    sCircleButtonGroupNav* group = navGroups[static_cast<std::size_t>(current)];
    const std::uint32_t currentButton =
        kNavButtonFirstId + static_cast<std::uint32_t>(host_.StartIndex());
    if (id == kNavArrowUpId) {
      // Up steps through the groups in a circle, 0, 1, 2, 0. The old group disappears at once, the
      // background stretches to the new one's last button, and the buttons grow out when the
      // notice for pending 2 arrives. The start index is left alone, so this is browsing without a
      // choice.
      group->Deactivate();
      const int next = (current + 1) % 3;
      ShowIcon(next);
      pending = 2;
      const auto& buttons = navGroups[static_cast<std::size_t>(next)]->buttons;
      if (!buttons.empty()) StretchBack(buttons.back()->homeX, slideTime);
      SetArrows(true);
    } else if (id == kNavArrowRightId) {
      group->Transition(sCircleButtonGroupNav::kSlideOut, currentButton, false);
      if (!group->buttons.empty()) StretchBack(group->buttons.back()->homeX, slideTime);
      expanded = true;
      // The page has no step of its own left here: the group grows its buttons out by itself when
      // the slide ends.
      pending = 0;
      SetArrows(true);
    } else if (id == kNavArrowLeftId) {
      bool animated = true;
      // After browsing, left goes back to the home group, which holds the current choice. That
      // group is not visible yet, so its buttons are collapsed without animation.
      if (homeGroup != current) {
        group->Deactivate();
        ShowIcon(homeGroup);
        animated = false;
      }
      // Looked up again because ShowIcon may have changed the current group.
      group = navGroups[static_cast<std::size_t>(CurrentGroupIndex())];
      group->Transition(sCircleButtonGroupNav::kCollapse, currentButton, animated);
      if (const sCircleButton* b = group->FindButton(currentButton))
        StretchBack(b->homeX, slideTime);
      pending = 1;
      SetArrows(false);
    } else if (id >= kNavIcon0Id && id < kNavIcon0Id + 3) {
      host_.RequestLobbyChoice(kLobbyChoice);
    } else if (shortcutGroup != nullptr && id >= shortcutGroup->Id() &&
               id <= shortcutGroup->Id() + shortcutGroup->buttons.size()) {
      RunShortcutCommand(id);
    } else if (id >= kNavButtonFirstId && id <= kNavButtonLastId) {
      const int k = static_cast<int>(id - kNavButtonFirstId);
      const int choice = host_.LobbyChoiceOf(k);
      // -1 means the button stands for no lobby choice, and the press does nothing more here.
      if (choice != -1) {
        if (k == host_.StartIndex()) {
          // The current choice pressed again changes no room.
          if (id == kAcademyNavButtonId) RunShortcutCommand(kShortcutAcademyAgain);
          if (id == kKidsAcademyNavButtonId) RunShortcutCommand(kShortcutKidsAcademyAgain);
        } else {
          host_.RequestLobbyChoice(choice);
          host_.SetStartIndex(k);
        }
      }
    }
  } else if (code == kNoticeMoveDone && pending != 0) {
    sCircleButtonGroupNav* group = navGroups[static_cast<std::size_t>(CurrentGroupIndex())];
    if (pending == 1) {
      // Inactive here means that left switched back to the home group, which was kept hidden until
      // now.
      if (group->state == kItemInactive) group->Activate();
      if (!group->buttons.empty()) StretchBack(group->buttons.front()->homeX, slideTime);
      expanded = false;
      pending = 0;
      SetArrows(false);
    } else {
      group->Activate();
      // Must follow Activate, which clears the group's animation state.
      group->Transition(sCircleButtonGroupNav::kGrowOut, 0, false);
      pending = 0;
      expanded = true;
      SetArrows(true);
    }
  }
  return sControlGroup::Message(code, id, argument);
}

void sNavigationPage::Action(float dt) {
  // Runs before anything else in the frame, so a replaced bar is gone by the time the page's items
  // are stepped.
  DeleteRetiredBars();
  host_.SetHoverFlag(false);
  // Applied while the page is hidden too, since the shortcut bar is shown and hidden separately.
  if (shortcutGroup != nullptr) ApplyShortcutRules(*shortcutGroup);
  if (state == kItemActive) sControlGroup::Action(dt);
}

void sNavigationPage::Draw(r3d::RenderDevice& device, const r3d::Camera& camera) {
  DrawWithBackFirst(*this, backBitmap, device, camera);
  if (state == kItemInactive) return;
  for (std::size_t i = 0; i < icons.size(); ++i) {
    // The box is drawn for the focused icon alone, and not at all when its text is empty.
    if (FocusedItem() != icons[i] || iconDescriptions[i].empty()) continue;
    float ax = 0, ay = 0;
    icons[i]->GetAbsolutePosition(ax, ay);
    // The box stands just above the icon (its frame reaches 3 pixels above
    // and below the text): the bar lies along the view's bottom edge, and a
    // box over the icon would hide the icon and its arrows.
    const FontList* fonts = MenuFontList();
    const CFontTGA* font = fonts != nullptr ? fonts->Font(kDescriptionFont) : nullptr;
    // Without a font the height counts as 0. A font 14 high puts the box 20 above the icon's
    // position.
    const float text = font != nullptr ? static_cast<float>(font->MaxHeight()) : 0;
    host_.DrawDescriptionBox(device, camera, ax + 5, ay + 3 + 3 + text, iconDescriptions[i],
                             kDescriptionFont);
  }
}

sNavigationPage* CreateNavigationPage(MenuPageHost& host, const MenuIni& ini) {
  return new sNavigationPage(host, ini, nullptr, kNavigationPageId);
}

}  // namespace qv
