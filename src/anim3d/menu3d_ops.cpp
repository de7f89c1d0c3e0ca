/*
 * Forwards requests from the rest of the program to the one root menu, which is looked up afresh
 * on every call, so no pointer to it is kept here. Most operations are a single call on that menu.
 * Following a room is the exception: the room number goes through two fixed tables, and the
 * results become the lobby request and the current start index and group.
 */
#include "anim3d/menu3d_ops.h"

#include <array>

#include "anim3d/menu_item.h"
#include "anim3d/menu_pages.h"
#include "anim3d/menu_services.h"
#include "anim3d/root_menu.h"

namespace qv {

namespace {

constexpr int kMenuRoomCount = 19;
constexpr std::array<int, kMenuRoomCount> kRoomStartIndex{-1, 0, 10, 13, 6,  9, 7, 11, 8, 1,
                                                          3,  4, -1, -1, -1, 2, 5, -1, 12};
// Read separately from the index table, because a room can have a group without a start choice:
// rooms 12, 14 and 17 give index -1 but groups 0, 1 and 0.
constexpr std::array<int, kMenuRoomCount> kRoomStartGroup{-1, 0, 2, 2,  1, 1, 1, 2, 1, 0,
                                                          0,  0, 0, -1, 1, 0, 0, 0, 2};

}  // namespace

int RoomStartIndex(int room) {
  if (room < 0 || room >= kMenuRoomCount) return -1;
  return kRoomStartIndex[static_cast<std::size_t>(room)];
}

int RoomStartGroup(int room) {
  if (room < 0 || room >= kMenuRoomCount) return -1;
  return kRoomStartGroup[static_cast<std::size_t>(room)];
}

void SetMenu3DUserName(const char* text) {
  if (sMenu* root = RootMenu()) root->SetUserName(text);
}

void RefreshMenu3DNavigation(int value) {
  if (sMenu* root = RootMenu()) root->RefreshNavigation(value);
}

void RebuildMenu3DShortcuts(int set) {
  sMenu* root = RootMenu();
  if (root == nullptr) return;
  root->BuildShortcuts(set);
  root->Layout(static_cast<int>(MenuScreenWidth()), static_cast<int>(MenuScreenHeight()));
}

void RestoreMenu3DPage() {
  if (sMenu* root = RootMenu()) root->RestorePreviousRequest();
}

bool GetMenu3DShortcutOrigin(int& x, int& y) {
  sMenu* root = RootMenu();
  if (root == nullptr) return false;
  sNavigationPageBase* nav = root->NavigationPage();
  if (nav == nullptr) return false;
  const sControlGroup* bar = nav->ShortcutBar();
  if (bar == nullptr) return false;
  float ax = 0, ay = 0;
  bar->GetAbsolutePosition(ax, ay);
  x = static_cast<int>(ax);
  // Menu heights count up from the bottom, so the bar's top edge is ay + height. On a screen 768
  // high, a bar 40 high at 100 gives 768 - 100 - 40 = 628.
  y = static_cast<int>(MenuScreenHeight() - ay - bar->height);
  return true;
}

void SetMenu3DShortcutPage(int room) {
  sMenu* root = RootMenu();
  if (root == nullptr) return;
  // Has to come before lobbyRequest and the start index are overwritten below, or the state being
  // left would be lost.
  root->SaveRequest();
  const int index = RoomStartIndex(room);
  // The lobby is asked for as itself; another room without a start choice
  // asks for nothing, its group still selecting the navigation.
  root->lobbyRequest = room == 0 ? kLobbyRequestLobby : StartLobbyChoice(index);
  SetCurrentStartIndex(index);
  SetCurrentStartGroup(RoomStartGroup(room));
}

void SetMenu3DOnlineText(int mode, const char* text) {
  if (sMenu* root = RootMenu()) root->SetOnlineText(mode, text);
}

void SetMenu3DNoticeText(const char* text, bool show) {
  if (sMenu* root = RootMenu()) root->SetOnlineText3(text, show);
}

void SetMenu3DActive(bool on) {
  if (sMenu* root = RootMenu()) root->SetEnabled(on);
}

void EnableMenu3D(bool on) {
  if (sMenu* root = RootMenu()) root->EnableNavigation(on);
}

bool IsMenu3DHovered() {
  const sMenu* root = RootMenu();
  return root != nullptr && root->GetHoverFlag();
}

}  // namespace qv
