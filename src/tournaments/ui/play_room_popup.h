// The columns the board popup of the ranked-play room and of the tournament
// room have in common: the windows, the preferences with their submenus and
// the coach.
#pragma once

#include "app/command_ids.h"
#include "shell/popup_menu.h"
#include "shell/room_popup_parts.h"

namespace qv::play_room_popup {

inline constexpr PopupMenuItem kWindows[] = {
    PopupCommand(kCommandNavigationBar), PopupCommand(kCommandShortcutsBar),
    PopupCommand(kCommandGameStatus), PopupCommand(kCommandCapturedPieces),
    PopupCommand(kCommandHideWindows)};
inline constexpr PopupMenuItem kMentor[] = {PopupCommand(kCommandChessCoach)};

inline constexpr PopupMenuDef kWindowsColumn = MakePopupMenuDef(kWindows, 48359, "Windows");
inline constexpr PopupMenuDef kMentorColumn = MakePopupMenuDef(kMentor, 48358, "Mentor");

}  // namespace qv::play_room_popup
