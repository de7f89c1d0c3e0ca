// Every menu, accelerator and pop-up command of the program, by name.
//
// A command's value is what the menus, the keys and the pop-ups send and what
// the rooms' handlers are looked up by; each value is written here once. The
// menu files (data/Menus) name their commands by these same names, so that a
// search for a name finds the menu entry, this line and the handler. Values
// are fixed: saved layouts, the string table's tool tips (command + 8000) and
// the menu files rely on them.
//
// To add a command: one line in QV_COMMAND_IDS; the menu reader and the tests
// learn it from there.
#pragma once

#include <optional>
#include <string_view>

namespace qv {

// X(name, value), one line per command. Grouped as the game room's menu is.
#define QV_COMMAND_IDS(X)                                                     \
  /* Options and help commands kept from the first menus. */                  \
  X(kCommandFlipBoard, 11)                                                    \
  X(kCommandSoundOptions, 12)                                                 \
  X(kCommandSetUpPersonality, 21)                                             \
  X(kCommandVisualThinking, 32)                                               \
  X(kCommandHelpContents, 40)                                                 \
  X(kCommandAbout, 41)                                                        \
  /* The board's view presets: F2..F9 apply one, Ctrl+F2..F9 store one. */    \
  X(kCommandApplyViewPreset2, 1002)                                           \
  X(kCommandApplyViewPreset3, 1003)                                           \
  X(kCommandApplyViewPreset4, 1004)                                           \
  X(kCommandApplyViewPreset5, 1005)                                           \
  X(kCommandApplyViewPreset6, 1006)                                           \
  X(kCommandApplyViewPreset7, 1007)                                           \
  X(kCommandApplyViewPreset8, 1008)                                           \
  X(kCommandApplyViewPreset9, 1009)                                           \
  X(kCommandSaveViewPreset2, 2002)                                            \
  X(kCommandSaveViewPreset3, 2003)                                            \
  X(kCommandSaveViewPreset4, 2004)                                            \
  X(kCommandSaveViewPreset5, 2005)                                            \
  X(kCommandSaveViewPreset6, 2006)                                            \
  X(kCommandSaveViewPreset7, 2007)                                            \
  X(kCommandSaveViewPreset8, 2008)                                            \
  X(kCommandSaveViewPreset9, 2009)                                            \
  /* F11 of the lobby's and the reference rooms' keys; no room handles it. */ \
  X(kCommandKeyF11, 3000)                                                     \
  /* File: copy, paste, new, load, save. */                                   \
  X(kCommandCopyAsciiBoard, 40002)                                            \
  X(kCommandCopyBoardChessFont, 40003)                                        \
  X(kCommandCopyPgn, 40004)                                                   \
  X(kCommandCopyFen, 40005)                                                   \
  X(kCommandCopyMoveListTabs, 40006)                                          \
  X(kCommandNewGame, 40007)                                                   \
  X(kCommandCopyMoveList, 40008)                                              \
  X(kCommandCopyBoardImage, 40009)                                            \
  X(kCommandExit, 40011)                                                      \
  X(kCommandSaveGame, 40013)                                                  \
  X(kCommandLoadGame, 40014)                                                  \
  X(kCommandLoadAdjourned, 40016)                                             \
  X(kCommandSetUpPosition, 40017)                                             \
  /* Game actions. */                                                         \
  X(kCommandTakeBackMove, 40018)                                              \
  X(kCommandReplayMove, 40019)                                                \
  X(kCommandForceMove, 40020)                                                 \
  X(kCommandWakeUp, 40021)                                                    \
  X(kCommandPause, 40022)                                                     \
  X(kCommandAdjourn, 40023)                                                   \
  X(kCommandOfferDraw, 40024)                                                 \
  X(kCommandResign, 40025)                                                    \
  /* Mentor. */                                                               \
  X(kCommandQuickHint, 40026)                                                 \
  X(kCommandAdvice, 40027)                                                    \
  X(kCommandSolveForMate, 40028)                                              \
  X(kCommandGameAnalysis, 40029)                                              \
  X(kCommandBoardSettings, 40030)                                             \
  X(kCommandSwitchSides, 40031)                                               \
  /* Windows. */                                                              \
  X(kCommandShortcutsBar, 40032)                                              \
  X(kCommandNavigationBar, 40033)                                             \
  X(kCommandThinkingLines, 40034)                                             \
  X(kCommandChessCoach, 40035)                                                \
  X(kCommandAnnotation, 40036)                                                \
  X(kCommandCapturedPieces, 40037)                                            \
  X(kCommandWebSite, 40039)                                                   \
  X(kCommandAboutEngine, 40040)                                               \
  X(kCommandRatedGame, 40041)                                                 \
  X(kCommandCreateOnlineGame, 40047)                                          \
  X(kCommandToolWindow20, 40054)                                              \
  X(kCommandToolWindow22, 40055)                                              \
  X(kCommandWhiteMonitor, 40065)                                              \
  X(kCommandBlackMonitor, 40066)                                              \
  X(kCommandMentorMonitor, 40067)                                             \
  X(kCommandPastePgn, 40068)                                                  \
  X(kCommandPasteFen, 40069)                                                  \
  X(kCommandNewQuery, 40070)                                                  \
  /* The library room's books. */                                             \
  X(kCommandReference, 40080)                                                 \
  X(kCommandOpenBook, 40081)                                                  \
  X(kCommandFamousGames, 40082)                                               \
  X(kCommandGameInformation, 40085)                                           \
  X(kCommandSetUpGame, 40086)                                                 \
  X(kCommandChessSet, 40087)                                                  \
  X(kCommandGameStatus, 40088)                                                \
  /* Tournaments. */                                                          \
  X(kCommandCreateTournament, 40091)                                          \
  X(kCommandLoadTournament, 40092)                                            \
  X(kCommandContinueTournament, 40093)                                        \
  X(kCommandViewRankings, 40094)                                              \
  X(kCommandPrintReport, 40097)                                               \
  X(kCommandHideWindows, 40099)                                               \
  /* The database room. */                                                    \
  X(kCommandOpenDatabase, 40100)                                              \
  X(kCommandCloseDatabase, 40101)                                             \
  X(kCommandDeleteDatabase, 40102)                                            \
  X(kCommandNewDatabase, 40105)                                               \
  X(kCommandSelectAll, 40107)                                                 \
  X(kCommandDeleteSelectedGames, 40108)                                       \
  X(kCommandUndeleteSelectedGames, 40109)                                     \
  X(kCommandShowDeletedGames, 40110)                                          \
  X(kCommandLoadQuery, 40111)                                                 \
  X(kCommandSaveQuery, 40112)                                                 \
  X(kCommandCancelQuery, 40114)                                               \
  X(kCommandColumnSetup, 40118)                                               \
  X(kCommandOptimizeDatabase, 40119)                                          \
  X(kCommandImportGames, 40120)                                               \
  X(kCommandExportSelectedGames, 40122)                                       \
  X(kCommandShowQueryTab, 40124)                                              \
  /* Copy Game From: the rooms a game is copied from. */                      \
  X(kCommandCopyFromDatabaseRoom, 40134)                                      \
  X(kCommandCopyFromTrainingRoom, 40135)                                      \
  X(kCommandCopyFromAcademy, 40136)                                           \
  X(kCommandCopyFromPlayRoom, 40137)                                          \
  X(kCommandCopyFromOpeningsRoom, 40138)                                      \
  X(kCommandCopyFromOnlineRoom, 40139)                                        \
  X(kCommandCopyFromRankedPlay, 40140)                                        \
  X(kCommandOpenBookToo, 40141)                                               \
  X(kCommandNewBook, 40142)                                                   \
  X(kCommandLoadGameFile, 40143)                                              \
  X(kCommandSave, 40144)                                                      \
  X(kCommandCloseBook, 40147)                                                 \
  X(kCommandImportPgn, 40148)                                                 \
  X(kCommandEngineSettings, 40149)                                            \
  /* Notation styles, in the order of NotationStyle(). */                     \
  X(kCommandNotationAlgebraic, 40153)                                         \
  X(kCommandNotationDescriptive, 40154)                                       \
  X(kCommandNotationFigurine, 40155)                                          \
  X(kCommandNotationCoordinate, 40156)                                        \
  X(kCommandNotationLongAlgebraic, 40157)                                     \
  X(kCommandNotationInternational, 40158)                                     \
  /* Printing, layouts, help. */                                              \
  X(kCommandPrintMoveList, 40162)                                             \
  X(kCommandPrintBoard, 40163)                                                \
  X(kCommandSetUpPrinter, 40164)                                              \
  X(kCommandLoadLayout, 40165)                                                \
  X(kCommandSaveLayout, 40166)                                                \
  X(kCommandGlossary, 40167)                                                  \
  X(kCommandDrillRecords, 40168)                                              \
  X(kCommandDiagnosticResults, 40177)                                         \
  X(kCommandWallpaper, 40178)                                                 \
  X(kCommandImportXboardEngine, 40179)                                        \
  X(kCommandBlunderAlert, 40180)                                              \
  X(kCommandMentorLines, 40181)                                               \
  X(kCommandRestoreDefaultLayout, 40182)                                      \
  /* Quick starts: an opponent of a strength, in this order. */               \
  X(kCommandQuickStartMyLevel, 40183)                                         \
  X(kCommandQuickStartFamousPlayer, 40184)                                    \
  X(kCommandQuickStartStrong, 40185)                                          \
  X(kCommandQuickStartClubPlayer, 40186)                                      \
  X(kCommandQuickStartNovice, 40187)                                          \
  X(kCommandQuickStartBeginner, 40188)                                        \
  X(kCommandSkin, 40190)                                                      \
  X(kCommandToolWindow23, 40192)                                              \
  X(kCommandGetGame, 40193)                                                   \
  X(kCommandToolWindow21, 40195)                                              \
  X(kCommandRematch, 40196)                                                   \
  X(kCommandLeaveBoard, 40197)                                                \
  X(kCommandConnect, 40198)                                                   \
  X(kCommandWebBrowser, 40199)                                                \
  /* Navigation rows of the 3D menu's page; the last is the lobby. */         \
  X(kCommandNavigationRow1, 40200)                                            \
  X(kCommandNavigationRow2, 40201)                                            \
  X(kCommandNavigationRow3, 40202)                                            \
  X(kCommandNavigationRow4, 40203)                                            \
  X(kCommandNavigationRow5, 40204)                                            \
  X(kCommandNavigationRow6, 40205)                                            \
  X(kCommandNavigationRow7, 40206)                                            \
  X(kCommandLobby, 40207)                                                     \
  X(kCommandKeyMode, 40209)                                                   \
  X(kCommandShowCurriculum, 40210)                                            \
  X(kCommandCopyWhiteLines, 40211)                                            \
  X(kCommandCopyBlackLines, 40212)                                            \
  X(kCommandCopyMentorLines, 40213)                                           \
  X(kCommandAdjudicateWhiteWins, 40214)                                       \
  X(kCommandAdjudicateBlackWins, 40215)                                       \
  X(kCommandAdjudicateDraw, 40216)                                            \
  X(kCommandPlaybackMove, 40217)                                              \
  X(kCommandCopyReport, 40218)                                                \
  /* Keys kept from reaching anything else (Ctrl+X, Ctrl+Z and with Alt). */  \
  X(kCommandSwallowCtrlX, 40222)                                              \
  X(kCommandSwallowCtrlZ, 40223)                                              \
  X(kCommandSwallowCtrlAltX, 40224)                                           \
  X(kCommandSwallowCtrlAltZ, 40225)                                           \
  X(kCommandModifyUserInfo, 40226)                                            \
  X(kCommandChangeLobby, 40227)                                               \
  X(kCommandCreateLadder, 40228)                                              \
  X(kCommandPendingRoomSwitch, 40229)                                         \
  X(kCommandTournamentArea, 40230)                                            \
  X(kCommandSimulGame, 40231)                                                 \
  X(kCommandCreateSimulGame, 40232)                                           \
  X(kCommandMemoBoard, 40233)                                                 \
  X(kCommandOnlineQuiz, 40234)                                                \
  X(kCommandSimulGamesList, 40235)                                            \
  /* Captured pieces styles, in the order of CapturedPiecesStyle(). */        \
  X(kCommandCapturedFixed, 40237)                                             \
  X(kCommandCapturedOrder, 40238)                                             \
  X(kCommandCapturedValue, 40239)                                             \
  X(kCommandCapturedAdvantage, 40240)                                         \
  /* Its parameter is a std::string* made with new; the handler frees it. */  \
  X(kCommandSavePgnText, 40241)                                               \
  X(kCommandCreateClan, 40242)                                                \
  X(kCommandToolWindow29, 40247)                                              \
  X(kCommandCoachOnline, 40250)                                               \
  X(kCommandKidsCoach, 40251)                                                 \
  X(kCommandKidsGameStatus, 40252)                                            \
  X(kCommandChangeUser, 40253)                                                \
  X(kCommandTournaments, 40254)                                               \
  X(kCommandPlayerStatistics, 40255)                                          \
  X(kCommandLoadFamousGame, 40256)                                            \
  X(kCommandFirstMove, 40257)                                                 \
  X(kCommandLastMove, 40258)                                                  \
  X(kCommandSituationReport, 40260)                                           \
  X(kCommandPuzzleInfo, 40261)                                                \
  /* Puzzles. */                                                              \
  X(kCommandRandomPuzzle, 40262)                                              \
  X(kCommandPuzzleUnprotectedPiece, 40263)                                    \
  X(kCommandPuzzleFork, 40264)                                                \
  X(kCommandPuzzleCheck, 40265)                                               \
  X(kCommandPuzzleMateInOne, 40266)                                           \
  X(kCommandPuzzleMateInTwo, 40267)                                           \
  X(kCommandPuzzleAvoidMate, 40268)                                           \
  X(kCommandPuzzleMoveToSafety, 40269)                                        \
  X(kCommandPuzzlePin, 40270)                                                 \
  X(kCommandSolvePuzzle, 40271)                                               \
  X(kCommandAnotherPuzzle, 40272)                                             \
  /* The academy's lesson navigation. */                                      \
  X(kCommandNavigationNext, 40273)                                            \
  X(kCommandNavigationBack, 40274)                                            \
  X(kCommandNavigationAcademy, 40275)                                         \
  /* Space and Tab, passed on to the coach. */                                \
  X(kCommandCoachSpace, 40276)                                                \
  X(kCommandCoachTab, 40277)                                                  \
  X(kCommandAvatar, 40279)                                                    \
  X(kCommandCopyFromTournaments, 40280)                                       \
  X(kCommandEditTutorial, 40282)                                              \
  X(kCommandNewTutorial, 40284)                                               \
  X(kCommandMasterClass, 40287)                                               \
  X(kCommandSaveFamousGame, 40312)                                            \
  X(kCommandCopyFromSetUpPosition, 40316)                                     \
  X(kCommandCopyFromLanRoom, 40317)                                           \
  X(kCommandCopyFromFamousGames, 40318)                                       \
  X(kCommandTakeBackAndDelete, 40320)                                         \
  X(kCommandLoadGivenGame, 40325)                                             \
  X(kCommandPocket, 40328)                                                    \
  X(kCommandCreateCcGame, 40338)                                              \
  X(kCommandAssistedMode, 40343)                                              \
  X(kCommandSubmitCcMove, 40349)                                              \
  X(kCommandResetCcBoard, 40352)                                              \
  X(kCommandSwitch2D3D, 40354)                                                \
  /* The analysis sandbox. */                                                 \
  X(kCommandSandboxClearMoves, 40359)                                         \
  X(kCommandSandboxAnalyze, 40361)                                            \
  X(kCommandSandboxQuit, 40362)                                               \
  /* Mini-games. */                                                           \
  X(kCommandCreateMiniGame, 40501)                                            \
  X(kCommandMiniGameInfo, 40502)                                              \
  X(kCommandMiniGameTutorial, 40503)                                          \
  X(kCommandMiniGameDescription, 40504)                                       \
  X(kCommandMiniGameWindow50, 40505)

// Turns one line of the list into a constant, so X(kCommandFlipBoard, 11) becomes "inline
// constexpr int kCommandFlipBoard = 11;". Being inline, the constant can sit in a header that many
// sources include. Using a name twice stops the build as a redefinition, but using a value twice
// compiles without a word, so a new line's value has to be compared with the others by hand. The
// constants are plain ints rather than an enum, so they work as switch labels and can be compared
// with a command number without a cast.
#define QV_DEFINE_COMMAND_ID(name, value) inline constexpr int name = value;
// No semicolon follows, since the macro supplies one for each constant. This expansion must stay
// ahead of the alias one, because an alias is initialised from a constant defined here:
// kCommandPreviousMove takes the value of kCommandTakeBackMove, 40018. The notes inside the list
// have to be block comments; a line comment ending in a backslash would run on into the next line
// and swallow the commands after it. Each entry but the last needs its closing backslash, or the
// list ends early and the lines after it are no longer part of the macro.
QV_COMMAND_IDS(QV_DEFINE_COMMAND_ID)
#undef QV_DEFINE_COMMAND_ID

// Second names of a command where a room gives it another meaning; the
// value is the one command's, the name says what the room does with it.
#define QV_COMMAND_ALIASES(X)                                                  \
  /* The replay rooms step through the game with Take Back and Replay. */      \
  X(kCommandPreviousMove, kCommandTakeBackMove)                                \
  X(kCommandNextMove, kCommandReplayMove)                                      \
  /* The famous-games room watches the game it loads. */                       \
  X(kCommandWatchClassicGame, kCommandLoadGameFile)                            \
  /* The famous-games room closes its game where the library closes a book. */ \
  X(kCommandCloseFamousGame, kCommandCloseBook)                                \
  /* The encyclopedia's quiz results are the academy's diagnostic results. */  \
  X(kCommandQuizResults, kCommandDiagnosticResults)

#define QV_DEFINE_COMMAND_ALIAS(name, same) inline constexpr int name = same;
QV_COMMAND_ALIASES(QV_DEFINE_COMMAND_ALIAS)
#undef QV_DEFINE_COMMAND_ALIAS

struct CommandName {
  // The constant's own spelling with its prefix, as in "kCommandExit", made by the # operator from
  // the macro argument. Renaming a constant therefore renames the text too, and a menu file that
  // uses the old spelling no longer finds its command. The view points at a string literal, which
  // lives as long as the program, so it may be copied and kept without copying the characters.
  // Names are unique across the table, because each one is also defined as a constant in this
  // namespace.
  std::string_view name;
  // Taken from the constant itself and not from the second argument of the list line, so an alias
  // entry holds the final number just as an ordinary one does. Unlike the name, it need not be
  // unique: kCommandReplayMove and kCommandNextMove both carry 40019. Code that builds a lookup by
  // value from this table has to expect such repeats and decide which name it keeps.
  int value;
};

// Every command name, aliases last, as the menu files spell them.
inline constexpr CommandName kCommandNames[] = {
#define QV_COMMAND_NAME(name, value) {#name, name},
    QV_COMMAND_IDS(QV_COMMAND_NAME) QV_COMMAND_ALIASES(QV_COMMAND_NAME)
#undef QV_COMMAND_NAME
};

// The value of a command's name; nothing for a name this table lacks.
constexpr std::optional<int> CommandByName(std::string_view name) {
  // A plain scan that compares the whole name, letter case and prefix included: "kCommandExit"
  // gives 40011, while "Exit" and "kcommandexit" give nothing. Aliases are found as well, so
  // "kCommandQuizResults" gives 40177, the value of kCommandDiagnosticResults. As names are
  // unique, the order of the table has no effect on this answer. Nothing is allocated and the
  // function is constexpr, so a name can also be checked while compiling, in a static_assert for
  // example.
  for (const CommandName& entry : kCommandNames)
    if (entry.name == name) return entry.value;
  // An unknown or empty name ends here. The empty optional keeps a misspelt name apart from any
  // number, so the caller needs no reserved value such as 0 or -1. It must test the result before
  // reading it: dereferencing an empty optional is undefined, and value() throws.
  return std::nullopt;
}

// The first name of a command's value (never an alias); empty for a value
// this table lacks.
constexpr std::string_view NameOfCommand(int value) {
  // The first match wins, and this is what keeps aliases out of the answer: 40143 gives
  // "kCommandLoadGameFile", never "kCommandWatchClassicGame", because the table lists the aliases
  // last. If the two lists changed places there, the five values that have a second name would
  // answer with that one instead. Going from name to value and back therefore turns an alias into
  // the first name: "kCommandNextMove" gives 40019, which gives "kCommandReplayMove". Going from a
  // listed value to its name and back returns the same value.
  for (const CommandName& entry : kCommandNames)
    if (entry.value == value) return entry.name;
  // Reached for a number between the listed ones, such as 40010, as well as for one outside their
  // range. No entry has an empty name, so empty() is a full test for an unknown value. The view
  // made here has a null data pointer, so it must not be handed to code that expects a C string;
  // the names from the table end in a zero because they are literals, but this one has no
  // characters at all.
  return {};
}

}  // namespace qv
