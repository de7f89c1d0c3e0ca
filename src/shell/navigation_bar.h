// The navigation bar: the strip of room buttons along the main window's edge,
// and the shortcut bar of the room's frequent commands beside it. Both bars
// are the 3D menu's (its navigation page and the page's shortcut buttons);
// this is the program-wide switch that shows and hides them, the questions
// whether they are there and shown, and the room commands
// kCommandNavigationRow1 to kCommandLobby, which pick the page's shortcut set
// for a room. While the room has no 3D menu there is no page: nothing shows,
// the bar is not shown, and hiding it still records slot 2 hidden in the
// room's layout. Main thread only.
#pragma once

#include "anim3d/menu3d_ops.h"

namespace qv {

// Whether the 3D menu's navigation page exists.
bool NavigationPageExists();
// Whether the room's navigation page carries a shortcut bar.
bool ShortcutBarExists();
// Whether the 3D menu has the kids room's page with its coach and
// game-status overlays.
bool KidsOverlaysExist();

// 1 always; shows the page when there is one.
int ShowNavigationBar();
// 1 always; slot 2 is marked hidden in the current room's layout first.
int HideNavigationBar();
bool NavigationBarShown();
// Shows the shortcut bar when it is hidden, or hides it (slot 12 of the
// room's layout and the check of its command follow); without a 3D menu only
// the layout's flag changes.
void ToggleShortcutBar();

// Selects the room's shortcut set on the navigation page, unless a lesson
// voice is playing in a scripted game: then the voice is skipped and nothing
// more is done. Answers the room that was current before.
int NavigateToRoom(int room);

// The room a room row last selected for the navigation page (-1 before
// any, or after Forget...).
int Menu3DShortcutPage();
void ForgetMenu3DShortcutPage();

// Fills the room commands' navigation-bar entries.
void InstallNavigationBar();

}  // namespace qv
