// What the rest of the program may ask of the 3D menu. Each operation works
// on the one root menu and does nothing (answering its neutral value) while
// there is none: before the 3D board has made it, after it is gone. GUI
// thread only.
#pragma once

namespace qv {

// The start page shows the name (copied).
void SetMenu3DUserName(const char* text);
// The navigation page's current start choice becomes the value.
void RefreshMenu3DNavigation(int value);
// The shortcut bar becomes a lobby set (0..2); the menu is laid out again.
void RebuildMenu3DShortcuts(int set);
// The lobby request and the start choice saved by the last page switch come
// back.
void RestoreMenu3DPage();
// The shortcut bar's top-left corner in client pixels (y downwards); false
// without a menu, a navigation page or a bar.
bool GetMenu3DShortcutOrigin(int& x, int& y);
// The navigation follows a room (0..18): the room's start choice becomes
// the lobby request, which the main loop hands to the lobby; the state before
// is saved for RestoreMenu3DPage. The lobby (room 0) asks for itself; another
// room without a start choice asks for nothing.
void SetMenu3DShortcutPage(int room);
// 0 hides the online text and "Join", 1 shows the text, 2 the text and
// "Join", 3 shows the second text, 4 hides it.
void SetMenu3DOnlineText(int mode, const char* text);
// A notice over the menu (the text copied when not null), shown or hidden.
void SetMenu3DNoticeText(const char* text, bool show);
// While off the menu's frame step does nothing (a modal window is up).
void SetMenu3DActive(bool on);
// Whether the shortcut bar's buttons react.
void EnableMenu3D(bool on);
// A button of the navigation page or its bar went down since its last step.
bool IsMenu3DHovered();

// The room tables behind SetMenu3DShortcutPage: the start index and group
// of a room; -1 for a room without one or outside 0..18.
int RoomStartIndex(int room);
int RoomStartGroup(int room);

}  // namespace qv
