// The slots of the window table: one number per top-level, room and tool
// window. A slot is where a window registers (RegisterWindow), where the
// rooms' layouts keep its place and whether it is shown, and where messages
// and broadcasts reach it; saved layouts rely on the numbers.
#pragma once

namespace qv {

inline constexpr int kMainFrameSlot = 0;
inline constexpr int kRoomSlot = 1;
inline constexpr int kNavigationSlot = 2;  // the navigation bar
inline constexpr int kDatabaseWindowSlot = 3;
inline constexpr int kBoardSlot = 4;
inline constexpr int kKidsCoachSlot = 5;
inline constexpr int kKidsGameStatusSlot = 6;
inline constexpr int kAdviceSlot = 7;
inline constexpr int kGameStatusSlot = 8;
inline constexpr int kCapturedPiecesSlot = 9;
inline constexpr int kThinkingLinesSlot = 10;
inline constexpr int kVisualThinkingSlot = 11;
inline constexpr int kShortcutsSlot = 12;
inline constexpr int kAcademyViewerSlot = 13;
inline constexpr int kKidsAcademyViewerSlot = 14;
inline constexpr int kAnnotationSlot = 15;
inline constexpr int kCoachSlot = 18;
inline constexpr int kCoachReportSlot = 19;
inline constexpr int kWebBrowserSlot = 24;
inline constexpr int kMemoBoardSlot = 27;
inline constexpr int kSimulGamesSlot = 28;
inline constexpr int kBookEditorSlot = 30;
inline constexpr int kTutorialWindowSlot = 31;
inline constexpr int kTutorialEditorSlot = 32;
inline constexpr int kPuzzleInfoSlot = 34;
inline constexpr int kCurriculumSlot = 35;
inline constexpr int kBlackMonitorSlot = 37;
inline constexpr int kWhiteMonitorSlot = 38;
inline constexpr int kMentorMonitorSlot = 39;
inline constexpr int kMentorLinesSlot = 40;
inline constexpr int kAcademyCourseSlot = 41;
inline constexpr int kKidsAcademyCourseSlot = 42;
inline constexpr int kPocketSlot = 43;
inline constexpr int kTutorialPanelSlot = 45;  // the game room's proposed tutorial
inline constexpr int kCreateMiniGameSlot = 46;
inline constexpr int kMiniGameInfoSlot = 47;
inline constexpr int kMiniGameTutorialSlot = 48;
inline constexpr int kMiniGameDescriptionSlot = 49;

// Slots whose shown state the menus' check marks follow but that no window of
// the program fills yet.
inline constexpr int kReservedSlot20 = 20;
inline constexpr int kReservedSlot21 = 21;
inline constexpr int kReservedSlot22 = 22;
inline constexpr int kReservedSlot23 = 23;
inline constexpr int kReservedSlot29 = 29;
inline constexpr int kReservedSlot50 = 50;

// The panels that hear the game's broadcasts start at the board; the tool
// windows that Hide/Unhide Windows and the modal pause hide run from 7 to 50.
inline constexpr int kFirstPanelSlot = kBoardSlot;
inline constexpr int kFirstToolSlot = 7;
inline constexpr int kLastToolSlot = 50;

}  // namespace qv
