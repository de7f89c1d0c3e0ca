// The columns the board popup of the ranked-play room and of the tournament
// room have in common: the windows, the preferences with their submenus, the
// analysis submenu of the actions and the coach.
#pragma once

#include "shell/popup_menu.h"

namespace qv::play_room_popup {

inline constexpr PopupMenuItem kWindows[] = {{nullptr, 40033, 0, "Navigation Bar"},
                                             {nullptr, 40032, 0, "Shortcuts Bar"},
                                             {nullptr, 40088, 0, "Game Status"},
                                             {nullptr, 40037, 0, "Captured Pieces"},
                                             {nullptr, 40099, 0, "Hide/Unhide Windows"}};
inline constexpr PopupMenuItem kNotation[] = {
    {nullptr, 40156, 0, "Coordinate"},     {nullptr, 40153, 0, "Algebraic"},
    {nullptr, 40157, 0, "Long Algebraic"}, {nullptr, 40155, 0, "Figurine Algebraic"},
    {nullptr, 40154, 0, "Descriptive"},    {nullptr, 40158, 0, "International"}};
inline constexpr PopupMenuDef kNotationMenu = MakePopupMenuDef(kNotation, 0, "Notation");
inline constexpr PopupMenuItem kCaptured[] = {{nullptr, 40237, 0, "&Fixed Position"},
                                              {nullptr, 40238, 0, "&Order of Capture"},
                                              {nullptr, 40239, 0, "&Piece Value"},
                                              {nullptr, 40240, 0, "&Material Advantage"}};
inline constexpr PopupMenuDef kCapturedMenu = MakePopupMenuDef(kCaptured, 0, "Captured &Pieces");
inline constexpr PopupMenuItem kLayouts[] = {{nullptr, 40165, 0, "Load"},
                                             {nullptr, 40166, 0, "Save"},
                                             {nullptr, 40182, 0, "Restore Default"}};
inline constexpr PopupMenuDef kLayoutMenu = MakePopupMenuDef(kLayouts, 0, "Layouts");
inline constexpr PopupMenuItem kPreferences[] = {{nullptr, 40087, 0, "Change chess set ..."},
                                                 {nullptr, 11, 0, "Flip board"},
                                                 {nullptr, 40354, 0, "2D/3D Switch"},
                                                 {nullptr, 12, 0, "Sound"},
                                                 {nullptr, 40030, 0, "Board Settings ..."},
                                                 {&kNotationMenu, 0, 0, "Notation"},
                                                 {&kCapturedMenu, 0, 0, "Captured &Pieces"},
                                                 {&kLayoutMenu, 0, 0, "Layouts"},
                                                 {nullptr, 40190, 0, "Skin"},
                                                 {nullptr, 40279, 0, "Avatar..."},
                                                 {nullptr, 40178, 0, "Wallpaper ..."}};
inline constexpr PopupMenuItem kAnalysis[] = {{nullptr, 40359, 0, "Clear Moves"},
                                              {nullptr, 40361, 0, "Analyze"},
                                              {nullptr, 40362, 0, "Quit Analysis"}};
inline constexpr PopupMenuDef kAnalysisMenu = MakePopupMenuDef(kAnalysis, 0, "Analysis Mode");
inline constexpr PopupMenuItem kMentor[] = {{nullptr, 40035, 0, "Chess Coach"}};

inline constexpr PopupMenuDef kWindowsColumn = MakePopupMenuDef(kWindows, 48359, "Windows");
inline constexpr PopupMenuDef kPreferencesColumn =
    MakePopupMenuDef(kPreferences, 2179, "Preferences");
inline constexpr PopupMenuDef kMentorColumn = MakePopupMenuDef(kMentor, 48358, "Mentor");

}  // namespace qv::play_room_popup
