#include "shell/navigation_bar.h"

#include "anim3d/root_menu.h"
#include "app/cursor_kinds.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "platform/gui_thread.h"
#include "shell/room_commands.h"
#include "shell/room_system.h"
#include "shell/sound/voice_requests.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

// The navigation bar's place in the room layouts.

int& ShortcutPage() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static int room = -1;
  return room;
}

void SetCursor(int kind) {
  const auto& setCursorKind = TheRoomCommandServices().setCursorKind;
  if (setCursorKind) setCursorKind(kind);
}

}  // namespace

bool NavigationPageExists() {
  const sMenu* root = RootMenu();
  return root != nullptr && root->NavigationPage() != nullptr;
}

bool ShortcutBarExists() {
  const sMenu* root = RootMenu();
  const sNavigationPageBase* page = root != nullptr ? root->NavigationPage() : nullptr;
  return page != nullptr && page->ShortcutBar() != nullptr;
}

bool KidsOverlaysExist() {
  const sMenu* root = RootMenu();
  return root != nullptr && root->KidsPage() != nullptr;
}

int ShowNavigationBar() {
  // Without the 3D menu there is no page to show.
  if (sMenu* root = RootMenu()) root->ShowBar(kNavigationBar);
  return 1;
}

int HideNavigationBar() {
  WindowLayoutCommand(kLayoutShow, kNavigationSlot, kShowHide);
  if (sMenu* root = RootMenu()) root->HideBar(kNavigationBar);
  return 1;
}

bool NavigationBarShown() {
  const sMenu* root = RootMenu();
  return root != nullptr && root->IsNavigationBarShown();
}

void ToggleShortcutBar() {
  const bool shown = IsWindowSlotShown(kShortcutsSlot);
  if (sMenu* root = RootMenu()) {
    // The menu shows or hides the bar at once and records it in the layout.
    if (shown)
      root->HideBar(kShortcutBar);
    else
      root->ShowBar(kShortcutBar);
  } else {
    ShowWindowSlot(kShortcutsSlot, shown ? kShowHide : kShowShow);
  }
}

int Menu3DShortcutPage() {
  return ShortcutPage();
}

void ForgetMenu3DShortcutPage() {
  ShortcutPage() = -1;
}

int NavigateToRoom(int room) {
  const int current = CurrentRoomId();
  SetCursor(kCursorBusy);
  GameRecord* game = CurrentGame();
  VoiceRequest* voice = ActiveVoice();
  // A scripted game's lesson voice is skipped instead: the room waits.
  if (voice != nullptr && game != nullptr && (game->flags & kScriptedGame) != 0) {
    SkipVoice(voice);
    SetCursor(kCursorArrow);
    return current;
  }
  ShortcutPage() = room;
  SetMenu3DShortcutPage(room);
  SetCursor(kCursorArrow);
  return current;
}

void InstallNavigationBar() {
  RoomCommandServices& commands = TheRoomCommandServices();
  commands.navigationBarShown = NavigationBarShown;
  commands.showNavigationBar = [](bool show) {
    if (show)
      ShowNavigationBar();
    else
      HideNavigationBar();
  };
  commands.selectNavigationRow = [](int room) {
    // The lobby stays one command away while no page can take the choice.
    if (room == kRoomLobby && !NavigationPageExists()) {
      SwitchRoom(kRoomLobby);
      return;
    }
    NavigateToRoom(room);
  };
}

}  // namespace qv
