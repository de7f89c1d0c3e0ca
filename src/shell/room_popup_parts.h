// The parts the rooms' board pop-ups share: the entry every command has in
// them (PopupCommand) and the submenus several rooms show (layouts, notation,
// captured pieces, analysis mode). A room writes its columns as lists of named
// commands and shared submenus, and builds its pop-up with BuildPopupMenu.
#pragma once

#include "app/command_ids.h"
#include "shell/popup_menu.h"

namespace qv {

struct PopupCommandText {
  int command;
  const char* text;
};

// The text of each command in the pop-ups. A room that words a command its
// own way ("New Game" for a rated game) writes that entry out itself.
inline constexpr PopupCommandText kPopupCommandTexts[] = {
    // Preferences.
    {kCommandChessSet, "Change chess set ..."},
    {kCommandFlipBoard, "Flip board"},
    {kCommandSwitch2D3D, "2D/3D Switch"},
    {kCommandSoundOptions, "Sound"},
    {kCommandBoardSettings, "Board Settings ..."},
    {kCommandSkin, "Skin"},
    {kCommandAvatar, "Avatar..."},
    {kCommandWallpaper, "Wallpaper ..."},
    {kCommandLoadLayout, "Load"},
    {kCommandSaveLayout, "Save"},
    {kCommandRestoreDefaultLayout, "Restore Default"},
    {kCommandNotationCoordinate, "Coordinate"},
    {kCommandNotationAlgebraic, "Algebraic"},
    {kCommandNotationLongAlgebraic, "Long Algebraic"},
    {kCommandNotationFigurine, "Figurine Algebraic"},
    {kCommandNotationDescriptive, "Descriptive"},
    {kCommandNotationInternational, "International"},
    {kCommandCapturedFixed, "&Fixed Position"},
    {kCommandCapturedOrder, "&Order of Capture"},
    {kCommandCapturedValue, "&Piece Value"},
    {kCommandCapturedAdvantage, "&Material Advantage"},
    // Windows.
    {kCommandNavigationBar, "Navigation Bar"},
    {kCommandShortcutsBar, "Shortcuts Bar"},
    {kCommandGameStatus, "Game Status"},
    {kCommandCapturedPieces, "Captured Pieces"},
    {kCommandHideWindows, "Hide/Unhide Windows"},
    {kCommandAnnotation, "Annotations"},
    {kCommandThinkingLines, "Thinking Lines"},
    {kCommandVisualThinking, "Visual Thinking"},
    {kCommandMemoBoard, "Memo Board"},
    {kCommandMentorLines, "Mentor Lines"},
    {kCommandSimulGamesList, "Simultaneous Games"},
    {kCommandSituationReport, "Current Situation Report Window"},
    {kCommandWhiteMonitor, "White Monitor"},
    {kCommandBlackMonitor, "Black Monitor"},
    {kCommandKidsGameStatus, "Game Status"},
    {kCommandKidsCoach, "Chess Coach"},
    // The online and LAN rooms.
    {kCommandPocket, "Pocket"},
    {kCommandCoachOnline, "Chess Coach"},
    {kCommandMiniGameWindow50, "Variant Description"},
    {kCommandToolWindow21, "Lobby Chat"},
    {kCommandToolWindow20, "In Game Chat"},
    {kCommandToolWindow22, "Competition List"},
    {kCommandToolWindow23, "Player List"},
    {kCommandRematch, "Rematch"},
    {kCommandCreateSimulGame, "Create Simultaneous Game"},
    {kCommandCreateOnlineGame, "Create Game"},
    {kCommandLeaveBoard, "Leave Board"},
    {kCommandGetGame, "Get Game"},
    {kCommandTournamentArea, "Join Tournament Area"},
    // Game actions.
    {kCommandPrintMoveList, "Print Moves List"},
    {kCommandPrintBoard, "Print Board Position"},
    {kCommandPlaybackMove, "Playback Move"},
    {kCommandResign, "Resign"},
    {kCommandOfferDraw, "Offer Draw"},
    {kCommandAdjourn, "Adjourn"},
    {kCommandPause, "Pause"},
    {kCommandTakeBackMove, "Take Back Move"},
    {kCommandTakeBackAndDelete, "Take Back and Delete Move"},
    {kCommandReplayMove, "Replay Move"},
    {kCommandForceMove, "Force Move"},
    {kCommandWakeUp, "Wake Up!"},
    {kCommandSwitchSides, "Switch Sides"},
    {kCommandSandboxClearMoves, "Clear Moves"},
    {kCommandSandboxAnalyze, "Analyze"},
    {kCommandSandboxQuit, "Quit Analysis"},
    // Mentor.
    {kCommandChessCoach, "Chess Coach"},
    {kCommandQuickHint, "Quick Hint"},
    {kCommandAdvice, "Advice"},
    {kCommandSolveForMate, "Solve For Mate"},
    {kCommandGameAnalysis, "Game Analysis"},
    {kCommandBlunderAlert, "Blunder Alert"},
};

// A command's entry in a pop-up, with its text from kPopupCommandTexts. A
// command the table lacks does not compile where the entry is constexpr.
constexpr PopupMenuItem PopupCommand(int command) {
  for (const PopupCommandText& entry : kPopupCommandTexts)
    if (entry.command == command) return PopupMenuItem{nullptr, command, 0, entry.text};
  throw "no pop-up text for this command";
}

// A shared submenu as an entry of a column.
constexpr PopupMenuItem PopupSubmenu(const PopupMenuDef& submenu) {
  return PopupMenuItem{&submenu, 0, 0, submenu.title};
}

namespace room_popup {

inline constexpr PopupMenuItem kLayoutItems[] = {PopupCommand(kCommandLoadLayout),
                                                 PopupCommand(kCommandSaveLayout),
                                                 PopupCommand(kCommandRestoreDefaultLayout)};
inline constexpr PopupMenuDef kLayouts = MakePopupMenuDef(kLayoutItems, 0, "Layouts");

inline constexpr PopupMenuItem kNotationItems[] = {
    PopupCommand(kCommandNotationCoordinate),    PopupCommand(kCommandNotationAlgebraic),
    PopupCommand(kCommandNotationLongAlgebraic), PopupCommand(kCommandNotationFigurine),
    PopupCommand(kCommandNotationDescriptive),   PopupCommand(kCommandNotationInternational)};
inline constexpr PopupMenuDef kNotation = MakePopupMenuDef(kNotationItems, 0, "Notation");

inline constexpr PopupMenuItem kCapturedItems[] = {
    PopupCommand(kCommandCapturedFixed), PopupCommand(kCommandCapturedOrder),
    PopupCommand(kCommandCapturedValue), PopupCommand(kCommandCapturedAdvantage)};
inline constexpr PopupMenuDef kCaptured = MakePopupMenuDef(kCapturedItems, 0, "Captured &Pieces");

inline constexpr PopupMenuItem kAnalysisItems[] = {PopupCommand(kCommandSandboxClearMoves),
                                                   PopupCommand(kCommandSandboxAnalyze),
                                                   PopupCommand(kCommandSandboxQuit)};
inline constexpr PopupMenuDef kAnalysis = MakePopupMenuDef(kAnalysisItems, 0, "Analysis Mode");

// The preferences column of the play rooms (the game, set-up, ranked-play and
// tournament rooms).
inline constexpr PopupMenuItem kPlayPreferenceItems[] = {PopupCommand(kCommandChessSet),
                                                         PopupCommand(kCommandFlipBoard),
                                                         PopupCommand(kCommandSwitch2D3D),
                                                         PopupCommand(kCommandSoundOptions),
                                                         PopupCommand(kCommandBoardSettings),
                                                         PopupSubmenu(kNotation),
                                                         PopupSubmenu(kCaptured),
                                                         PopupSubmenu(kLayouts),
                                                         PopupCommand(kCommandSkin),
                                                         PopupCommand(kCommandAvatar),
                                                         PopupCommand(kCommandWallpaper)};
inline constexpr PopupMenuDef kPlayPreferences =
    MakePopupMenuDef(kPlayPreferenceItems, 0, "Preferences");

// The preferences column of the rooms that replay games (the famous games and
// the library): no captured pieces, no avatar.
inline constexpr PopupMenuItem kReplayPreferenceItems[] = {PopupCommand(kCommandChessSet),
                                                           PopupCommand(kCommandFlipBoard),
                                                           PopupCommand(kCommandSwitch2D3D),
                                                           PopupCommand(kCommandSoundOptions),
                                                           PopupCommand(kCommandBoardSettings),
                                                           PopupSubmenu(kNotation),
                                                           PopupSubmenu(kLayouts),
                                                           PopupCommand(kCommandSkin),
                                                           PopupCommand(kCommandWallpaper)};
inline constexpr PopupMenuDef kReplayPreferences =
    MakePopupMenuDef(kReplayPreferenceItems, 0, "Preferences");

}  // namespace room_popup
}  // namespace qv
