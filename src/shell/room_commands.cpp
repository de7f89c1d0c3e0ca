/*
 * Runs the menu commands shared by the rooms, through one table that is filled on first use and
 * searched by HandleRoomCommand. Handlers look up the current game, the room and the services when
 * they run, and reach other layers through optional callbacks, so with an empty one a command
 * mostly does nothing. RoomCommandReady answers separately whether a command has what it needs;
 * the dispatch does not ask it. Window commands flip the window and its menu tick in two separate
 * calls, so both have to be made for the two to agree.
 */
#include "shell/room_commands.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

#include "app/app_state.h"
#include "app/command_ids.h"
#include "app/common_utils.h"
#include "app/cursor_kinds.h"
#include "app/layout_file.h"
#include "app/settings.h"
#include "app/text_table.h"
#include "app/users.h"
#include "app/window_table.h"
#include "chess/board.h"
#include "chess/variants.h"
#include "game/chess_clock.h"
#include "game/game_cursor.h"
#include "game/game_events.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "game/submit_move.h"
#include "gui/dialogs/message_box.h"
#include "gui/skin/skin_chooser.h"
#include "gui/util/desktop_utils.h"
#include "platform/gui_thread.h"
#include "platform/native_path.h"
#include "platform/profile_ini.h"
#include "platform/qt/app_event.h"
#include "shell/game/clipboard.h"
#include "shell/main_frame.h"
#include "shell/navigation_bar.h"
#include "shell/room_command_table.h"
#include "shell/room_menus.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

// The database window redraws its game list in the new skin (RefreshDatabaseList).
constexpr std::uint32_t kDatabaseListRefresh = 0x8122;
constexpr std::uint32_t kMemoBoardStop = 0x8119;
constexpr std::uint32_t kCopyLines = 0x401;
constexpr std::uint32_t kMentorLinesCopy = 0x40B;
// SaveCommand treats this result like 0: the game has not ended.
constexpr int kUnfinishedResult = 15;
// Both the readiness test and the help command build their path from this name. The bytes C2 AE
// are the registered sign in UTF-8.
constexpr const char* kManualFile = "Quorvane\xC2\xAE Tidewater Edition Manual.pdf";
// The glossary is a web page, which every desktop has a handler for.
constexpr const char* kGlossaryFile = "data/hlp/Glossary.htm";

// Handlers ask for this reference on each run, so services set or changed after the table was
// filled still take effect.
RoomCommandServices& CommandServices() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static RoomCommandServices services;
  return services;
}

// Skips an empty function and drops any result, so slots whose answer matters are called directly.
// An output argument keeps its old value when the slot is empty; QuickStart relies on this to see
// that no opponent was found.
template <typename F, typename... A>
void Call(const F& function, A&&... arguments) {
  if (function) function(std::forward<A>(arguments)...);
}

// A text of the string table, or the program's own wording while the table
// does not have it.
std::string Text(int id, const char* fallback) {
  std::string text = LoadText(id);
  return text.empty() ? std::string(fallback) : text;
}

void Tell(const std::string& text) {
  ShowMessageBox(text, kMbOk);
}

// Window toggles: command, slot, conditional.
struct SlotToggle {
  int command;
  int slot;
  // When set, the command does nothing while the slot has no window. When clear, the toggle and
  // the tick go ahead regardless.
  bool conditional;
};
// Read twice: AddWindowCommands makes a handler from each row, and RoomCommandReady asks for the
// row's window. The kids' coach and kids' status rows also stand in kCommandNeeds, which is
// searched first and so decides for them.
constexpr SlotToggle kSlotToggles[] = {
    {kCommandVisualThinking, kVisualThinkingSlot, true},
    {kCommandThinkingLines, kThinkingLinesSlot, true},
    {kCommandAnnotation, kAnnotationSlot, true},
    {kCommandCapturedPieces, kCapturedPiecesSlot, true},
    {kCommandGameStatus, kGameStatusSlot, true},
    {kCommandMentorLines, kMentorLinesSlot, true},
    {kCommandMemoBoard, kMemoBoardSlot, false},
    {kCommandSimulGamesList, kSimulGamesSlot, false},
    {kCommandKidsCoach, kKidsCoachSlot, false},
    {kCommandKidsGameStatus, kKidsGameStatusSlot, false},
    {kCommandSituationReport, kCoachReportSlot, true},
    {kCommandPuzzleInfo, kPuzzleInfoSlot, false},
    {kCommandMiniGameInfo, kMiniGameInfoSlot, true},
    {kCommandMiniGameTutorial, kMiniGameTutorialSlot, true},
    {kCommandMiniGameDescription, kMiniGameDescriptionSlot, true},
    {kCommandMiniGameWindow50, kReservedSlot50, true}};

// Serves both coach commands. The tests come first and return early, so a refused command changes
// neither the window nor the ticks.
void CoachCommand() {
  MainFrame* frame = TheMainFrame();
  RoomCommandServices& services = CommandServices();
  if (IsMenuCommandEnabled(frame, kCommandChessCoach) == 0) return;
  const int room = CurrentRoomId();
  // In the four network rooms the online coach command must be enabled as well as the ordinary
  // one.
  const bool onlineRoom =
      room == kRoomOnline || room == kRoomOnlinePlay || room == kRoomLan || room == kRoomLanPlay;
  if (onlineRoom && IsMenuCommandEnabled(frame, kCommandCoachOnline) == 0) return;
  if (room == kRoomKids) {
    ShowWindowSlot(kKidsCoachSlot, kShowToggle);
  } else {
    if (WindowBySlot(kCoachSlot) == nullptr) return;
    // This flag holds the coach back in kRoomOnline only. Without the callback nothing is held
    // back.
    if (room == kRoomOnline && services.onlineSessionFlags &&
        (services.onlineSessionFlags() & 0x100) != 0)
      return;
    ShowWindowSlot(kCoachSlot, kShowToggle);
  }
  // Two menu entries stand for the same coach, so their ticks are flipped together.
  ToggleMenuCommandCheck(frame, kCommandChessCoach);
  ToggleMenuCommandCheck(frame, kCommandCoachOnline);
}

// The memo board gives up its own replay before the mentor looks at the game.
void StopMemoBoard() {
  SendToWindowSlot(kMemoBoardSlot, kMemoBoardStop, 1, 0);
}

void MentorOnPosition(GameRecord* game, bool mate) {
  // The memo board is stopped even when there is no game to look at.
  StopMemoBoard();
  if (game == nullptr) return;
  Call(CommandServices().stopAutoReplay);
  // Moves are generated on a copy, so the game's own board stays untouched.
  Board88 board = game->board;
  MoveList moves;
  GenerateLegalMoves(board, moves, game->sideToMove);
  // The mentor is asked only when the side to move has a legal move. Without one, a king in check
  // means mate and no check means stalemate, and the user gets a message instead.
  if (moves.count > 0) {
    Call(mate ? CommandServices().solveForMate : CommandServices().requestHint, game);
  } else if (IsInCheck(game->board, kWhite)) {
    Tell(Text(203, "White is Checkmated"));
  } else if (IsInCheck(game->board, kBlack)) {
    Tell(Text(204, "Black is Checkmated"));
  } else {
    Tell(Text(205, "Draw by Stalemate"));
  }
}

// Only -1 brings up the status text. The 0 that stands in for a missing callback stays silent.
void TakeBackResult(int answer, int textId, const char* fallback) {
  if (answer == -1) ShowStatusText(0, Text(textId, fallback));
}

void SwitchSides(GameRecord* game) {
  if (game == nullptr) return;
  // The offset is read before the engines stop and put back after they start, so the current move
  // keeps its time whatever the calls between do to it.
  const std::int32_t elapsed = MoveTimeOffset(*game);
  // The players are swapped only while the engines are stopped; starting them again afterwards
  // lets them begin with the new seats.
  StopGameEngines(game);
  SwapPlayers(game);
  StartGameEngines(game);
  SetMoveTimeOffset(*game, elapsed);
  BroadcastToPanels(WM_QV_FLIPBOARD, 1, 0, true);
  // Listeners are told last, when the seats, the clock offset and the board's direction are all in
  // place.
  PublishGameEvent(game, kEventGameReplaced);
}

void SaveCommand(GameRecord* game) {
  // Tested before the game itself, so the refusal appears in a variant even when no game is there.
  if (CurrentVariantType() != 0) {
    Tell("You can't save a multiplayer variant chess game.");
    return;
  }
  if (game == nullptr) return;
  // A missing callback counts as offline.
  const bool online = CommandServices().onlineConnected && CommandServices().onlineConnected();
  const bool unfinished = game->result == 0 || game->result == kUnfinishedResult;
  // A rated game is saved only once it has its result (or when the online
  // service keeps it).
  if ((game->flags & kRatedGame) != 0 && !online && unfinished) {
    // The call with false before the message and the one with true after it belong together; a new
    // return between them would leave the board aside. A rated game with result 0 ends here when
    // offline, while the same game online goes on to saveGameAs.
    Call(CommandServices().boardAside, false);
    Tell(Text(59984,
              "You must finish the game before trying to save it. You can however adjourn a "
              "rated game."));
    Call(CommandServices().boardAside, true);
    return;
  }
  Call(CommandServices().saveGameAs, nullptr, game);
}

// Copies only the fields that describe a player and leaves the rest of the target as it was.
// QuickStart uses it to fill three fresh slots without taking anything else over from the running
// game.
void CopyDescription(EngineSlot& to, const EngineSlot& from) {
  to.name = from.name;
  to.kind = from.kind;
  to.role = from.role;
  to.rating = from.rating;
  to.timeControl = from.timeControl;
  to.blindfold = from.blindfold;
  to.hiddenName = from.hiddenName;
}

// Changes the name and the kind only. Time control and the other copied fields stay with the seat.
void Seat(EngineSlot& slot, const std::string& name, int kind) {
  slot.name = name;
  slot.kind = kind;
}

// Starts a game set up like the current one against an opponent the command picks. The opponent is
// found first, then the seats are copied and refilled, the game is created and given to the room,
// and at the end the board is turned to the user's side. Without a current game or user nothing
// happens.
void QuickStart(int command) {
  RoomCommandServices& services = CommandServices();
  GameRecord* game = CurrentGame();
  UserRecord* user = CurrentUserRecord();
  if (game == nullptr || user == nullptr) return;
  // From here on, each way out has to bring the arrow cursor back.
  Call(services.setCursorKind, kCursorBusy);
  Call(services.quickStartQuiet);

  std::string opponent;
  switch (command) {
    case kCommandQuickStartMyLevel: {
      // The window is 200 points to either side of the user's rating, which is capped at 2500. A
      // user at 1600 gets 1400 to 1800, and one at 2700 gets 2300 to 2700.
      const int rating = std::min(user->overallRating, 2500);
      Call(services.pickPersonalityByRating, rating - 200, rating + 200, opponent);
      break;
    }
    case kCommandQuickStartFamousPlayer:
      Call(services.pickRandomFamousPlayer, opponent);
      break;
    case kCommandQuickStartStrong:
      Call(services.pickPersonalityByRating, 1900, 2300, opponent);
      break;
    case kCommandQuickStartClubPlayer:
      Call(services.pickPersonalityByRating, 1500, 1900, opponent);
      break;
    case kCommandQuickStartNovice:
      Call(services.pickPersonalityByRating, 1100, 1500, opponent);
      break;
    // The beginner command has no case of its own and lands here, as would a new command added to
    // the quick start range.
    default:
      Call(services.pickPersonalityByRating, 800, 1100, opponent);
      break;
  }
  // Without an opponent the current game stays.
  if (opponent.empty()) {
    // The pick callbacks were missing or found nobody, and nothing has been created yet, so only
    // the cursor needs undoing.
    Call(services.setCursorKind, kCursorArrow);
    return;
  }

  EngineSlot white, black, mentor;
  CopyDescription(white, game->white);
  CopyDescription(black, game->black);
  CopyDescription(mentor, game->mentor);
  const std::string userName = FixedText(user->name);
  // The old kinds decide the seating. A human against an engine keeps the user's colour, and two
  // players of the same kind draw lots for it. Other pairings leave both seats as they were
  // copied.
  const int whiteKind = white.kind;
  const int blackKind = black.kind;
  bool humanWhite = false;
  if (whiteKind == kHumanPlayer && blackKind == kEnginePlayer) {
    Seat(white, userName, kHumanPlayer);
    Seat(black, opponent, kEnginePlayer);
    humanWhite = true;
  } else if (whiteKind == kEnginePlayer && blackKind == kHumanPlayer) {
    Seat(white, opponent, kEnginePlayer);
    Seat(black, userName, kHumanPlayer);
  } else if (whiteKind == blackKind && (whiteKind == kHumanPlayer || whiteKind == kEnginePlayer)) {
    // The answer 0 puts the user at Black, the other one at White. This covers both two humans and
    // two engines, so one seat becomes the user's and the other the opponent's in either case.
    if (RandomBelow(2) == 0) {
      Seat(white, opponent, kEnginePlayer);
      Seat(black, userName, kHumanPlayer);
    } else {
      Seat(white, userName, kHumanPlayer);
      Seat(black, opponent, kEnginePlayer);
      humanWhite = true;
    }
  }
  // A pairing that was not reseated counts here too when Black is human, so the board can still be
  // turned for it.
  const bool humanBlack = black.kind == kHumanPlayer && !humanWhite;

  // The flags, start position, starting side and first move number come from the current game, so
  // a quick start from a set-up position begins at that position again.
  GameRecord* created = CreateGame(game->flags, nullptr, &white, &black, &mentor, &game->startBoard,
                                   nullptr, game->startSide, game->startMoveNumber, 0);
  // When creation fails the current game stays in the room.
  if (created == nullptr) {
    Call(services.setCursorKind, kCursorArrow);
    return;
  }
  const int room = CurrentRoomId();
  // One of three takes the new game: the play room's loader, the kids' room, or DestroyGame. The
  // last branch keeps the game from being left without an owner in other rooms or when the room's
  // callback is missing.
  if ((room == kRoomGame || room == kRoomSetupBoard) && services.loadGameIntoRoom)
    services.loadGameIntoRoom(created);
  else if (room == kRoomKids && services.startKidsRoomGame)
    services.startKidsRoomGame(created);
  else
    DestroyGame(created);

  // Without the callback White is taken to be at the bottom. A user who drew Black then gets the
  // board flipped, and one with White does not.
  const bool whiteBottom = !services.isWhiteOnBottom || services.isWhiteOnBottom();
  if ((humanWhite && !whiteBottom) || (humanBlack && whiteBottom))
    BroadcastToPanels(WM_QV_FLIPBOARD, 1, 0, false);
  Call(services.setCursorKind, kCursorArrow);
}

// Which of the beginner panels and tutorial windows were up before a layout
// change, so that they come back afterwards.
struct LessonState {
  bool curriculum = false;
  bool proposed = false;
  // The two panel flags come from a callback asked per room and stay false without it. The two
  // flags above come from the window slots.
  bool gameRoomPanel = false;
  bool academyPanel = false;
};

LessonState RememberLessonWindows() {
  LessonState state;
  state.curriculum = IsWindowSlotShown(kCurriculumSlot);
  state.proposed = IsWindowSlotShown(kTutorialPanelSlot);
  if (CommandServices().tutorialPanelShown) {
    state.gameRoomPanel = CommandServices().tutorialPanelShown(kRoomGame);
    state.academyPanel = CommandServices().tutorialPanelShown(kRoomAcademy);
  }
  // Called with false only after the state is read, so it cannot change what is remembered.
  Call(CommandServices().lessonWindows, false);
  return state;
}

void RestoreLessonWindows(const LessonState& state) {
  // The room that is current after the layout change decides what comes back, not the one in which
  // the state was taken.
  const int room = CurrentRoomId();
  if (room == kRoomKidsAcademy || room == kRoomAcademy) {
    if (state.curriculum) ShowWindowSlot(kCurriculumSlot, kShowShow);
    Call(CommandServices().lessonWindows, true);
  }
  if (room == kRoomGame && state.gameRoomPanel) {
    Call(CommandServices().setTutorialPanel, kRoomGame, true);
    // The panel is switched on in the game room before its window slot is shown.
    ShowWindowSlot(kTutorialPanelSlot, kShowShow);
  }
  if (room == kRoomAcademy && state.academyPanel) {
    // The navigation bar is put away even when the panel's own window was not up; the window
    // returns only if it was.
    Call(CommandServices().showNavigationBar, false);
    if (state.proposed) ShowWindowSlot(kTutorialPanelSlot, kShowShow);
  }
}

void LoadLayoutCommand() {
  const LessonState lessons = RememberLessonWindows();
  std::string chosen;
  // A missing dialog, the answer 0 and an empty name all mean that no file was chosen.
  if (!CommandServices().layoutFileDialog ||
      CommandServices().layoutFileDialog(kFileOpenMode, chosen) == 0 || chosen.empty())
    return;
  const std::string user = UserLayoutFile();
  // The user's layout goes to the backup before the chosen file replaces it. In the other order
  // the backup would hold the new layout and the old one would be lost.
  if (!user.empty()) {
    CopyFileOver(user, BackupLayoutFile());
    CopyFileOver(chosen, user);
  }
  // Applied from the chosen file, so loading works even when the user has no layout file of their
  // own.
  ApplyLayoutFile(chosen);
  RestoreLessonWindows(lessons);
  Call(CommandServices().setCursorKind, kCursorBusy);
  // The panels hear of the change last, once the windows are back in place.
  BroadcastToPanels(WM_QV_DISPLAYCHANGED, 0, 0, true);
}

void SaveLayoutCommand() {
  std::string chosen;
  if (!CommandServices().layoutFileDialog ||
      CommandServices().layoutFileDialog(kFileSaveMode, chosen) == 0 || chosen.empty())
    return;
  // The text read here is not used; a successful read just shows that the file exists. The path's
  // letter case is resolved first, so a file spelled differently on disk is found and asked about.
  std::string existing;
  if (ReadWholeFile(ResolvePathCase(chosen), existing) &&
      ShowMessageBox(Text(273, "Okay to overwrite?"), kMbYesNo) != kIdYes)
    return;
  SaveLayoutFile(chosen);
}

void RestoreDefaultLayoutCommand() {
  const LessonState lessons = RememberLessonWindows();
  const DisplayMetrics display = CurrentDisplayMetrics();
  // The default layout is picked by the width and height of the desktop. Unlike LoadLayoutCommand,
  // this command makes no backup of its own and asks nothing.
  ApplyLayoutFile(ResolveDataPath(LayoutsFolder(),
                                  DefaultLayoutName(display.desktopWidth, display.desktopHeight)));
  RestoreLessonWindows(lessons);
  Call(CommandServices().setCursorKind, kCursorBusy);
  // The database list needs a message of its own to redraw, sent only while its room is current
  // and its window exists.
  if (CurrentRoomId() == kRoomDatabase)
    if (QWidget* database = WindowBySlot(kDatabaseWindowSlot))
      SendAppMessage(database, kDatabaseListRefresh);
  BroadcastToPanels(WM_QV_DISPLAYCHANGED, 0, 0, true);
}

void SwitchBoardDimension() {
  RoomInfo* room = RoomByIndex(CurrentRoomId());
  if (room == nullptr) return;
  // A nonzero setting keeps the program on flat boards, so there is nothing to switch to.
  if (GetProfileInt(GlobalIniPath(), "settings", "Only2DBoards", 0) != 0) return;
  const BoardSetNames names = ReadBoardSetNames("", CurrentRoomId(), false);
  // Picks the set of the other dimension: from a flat set to names.set, otherwise to names.set2d.
  // A missing callback counts as not flat, and an empty name leaves the board as it is.
  const bool flat = CommandServices().showsFlatSet && CommandServices().showsFlatSet(room);
  const std::string& set = flat ? names.set : names.set2d;
  if (!set.empty()) Call(CommandServices().selectBoardSet, room, set);
}

void SendKeyUpToCoach(bool visibleNow, Qt::Key key) {
  QWidget* coach = WindowBySlot(kCoachSlot);
  if (coach == nullptr) return;
  // Space asks the widget itself whether it is visible, Tab asks the window slot whether it counts
  // as shown. The two can differ, so the caller chooses the test through visibleNow.
  if (visibleNow ? !coach->isVisible() : !IsWindowSlotShown(kCoachSlot)) return;
  // Only the release is sent, without a press. sendEvent delivers before it returns, so an event
  // on the stack is enough.
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QCoreApplication::sendEvent(coach, &release);
}

void AboutEngine(GameRecord* game) {
  // The board is put aside only for a rated or tournament game that has no result yet. The same
  // flag guards the call after the box, so the two calls stay paired.
  const bool aside =
      game != nullptr && (game->flags & (kRatedGame | kTournamentGame)) != 0 && game->result == 0;
  if (aside) Call(CommandServices().boardAside, false);
  Call(CommandServices().pauseVoice);
  // Without the callback the box opens with an empty text.
  Tell(CommandServices().engineDescription ? CommandServices().engineDescription() : std::string());
  Call(CommandServices().resumeVoice);
  if (aside) Call(CommandServices().boardAside, true);
}

int NavigationRow(int command) {
  // Indexed by the distance from kCommandNavigationRow1: the first command gives row 1, the third
  // row 9 and the eighth row 0. The index is not checked, so the command must be one of the eight
  // ids that start there.
  static constexpr int kRows[] = {1, 4, 9, 5, 2, 8, 11, 0};
  return kRows[command - kCommandNavigationRow1];
}

// ---- What each shared command needs -----------------------------------------------

using Commands = RoomCommandServices;

// True when each named slot of the services is filled. The slots are template arguments, so an
// instantiation is a plain function that fits CommandNeed::ready and reads the services at the
// time of the call.
template <auto... Slots>
bool Filled() {
  return (static_cast<bool>(CommandServices().*Slots) && ...);
}

// A room row picks the navigation page's shortcut set: it needs the page.
bool NavigationRowReady() {
  return Filled<&Commands::selectNavigationRow>() && NavigationPageExists();
}

// Splits by room in the same way as CoachCommand, so a coach reported ready is the one that
// command would toggle.
bool CoachReady() {
  if (CurrentRoomId() == kRoomKids) return KidsOverlaysExist();
  return WindowBySlot(kCoachSlot) != nullptr;
}

template <int Slot>
bool HasWindow() {
  return WindowBySlot(Slot) != nullptr;
}

bool ProgramFileExists(const char* name) {
  // With the error code given, a missing file or an unreadable folder answers false instead of
  // throwing.
  std::error_code error;
  return std::filesystem::is_regular_file(ResolveDataPath(ProgramFolder(), name), error);
}

struct CommandNeed {
  int command;
  // A plain function pointer lets the table be constexpr. The lambdas in the table capture nothing
  // and so convert to it.
  bool (*ready)();
};

// Every shared command that calls into another subsystem or a tool window,
// with what it needs to do anything at all. The window toggles need their
// window (kSlotToggles).
constexpr CommandNeed kCommandNeeds[] = {
    // Files, clipboard, printing.
    {kCommandSaveGame, Filled<&Commands::saveGameAs>},
    {kCommandSavePgnText, Filled<&Commands::savePgnTextAs>},
    {kCommandPrintMoveList, Filled<&Commands::defaultPrinterExists, &Commands::printMoveList>},
    {kCommandPrintBoard, Filled<&Commands::defaultPrinterExists, &Commands::printBoardPosition>},
    {kCommandSetUpPrinter, Filled<&Commands::setUpPrinter>},
    {kCommandGameInformation, Filled<&Commands::showGameInformation>},
    // Game actions.
    {kCommandForceMove, Filled<&Commands::moveNow>},
    {kCommandWakeUp, Filled<&Commands::prepareEngineTurn>},
    {kCommandPause, Filled<&Commands::pauseGame>},
    {kCommandOfferDraw, Filled<&Commands::offerDraw>},
    {kCommandResign, Filled<&Commands::resignGame>},
    {kCommandPlaybackMove, Filled<&Commands::speakMove>},
    {kCommandSandboxClearMoves, Filled<&Commands::analysisSandbox>},
    {kCommandSandboxAnalyze, Filled<&Commands::analysisSandbox>},
    {kCommandSandboxQuit, Filled<&Commands::analysisSandbox>},
    {kCommandQuickStartMyLevel,
     Filled<&Commands::pickPersonalityByRating, &Commands::loadGameIntoRoom>},
    {kCommandQuickStartFamousPlayer,
     Filled<&Commands::pickRandomFamousPlayer, &Commands::loadGameIntoRoom>},
    {kCommandQuickStartStrong,
     Filled<&Commands::pickPersonalityByRating, &Commands::loadGameIntoRoom>},
    {kCommandQuickStartClubPlayer,
     Filled<&Commands::pickPersonalityByRating, &Commands::loadGameIntoRoom>},
    {kCommandQuickStartNovice,
     Filled<&Commands::pickPersonalityByRating, &Commands::loadGameIntoRoom>},
    {kCommandQuickStartBeginner,
     Filled<&Commands::pickPersonalityByRating, &Commands::loadGameIntoRoom>},
    // Mentor.
    {kCommandQuickHint, Filled<&Commands::requestHint>},
    {kCommandAdvice, Filled<&Commands::toggleAdviceWindow>},
    {kCommandSolveForMate, Filled<&Commands::solveForMate>},
    {kCommandGameAnalysis, Filled<&Commands::runGameAnalysis>},
    {kCommandBlunderAlert, Filled<&Commands::setMentorLines, &Commands::stopMentorLines>},
    // In the kids room the coach is the 3D menu's overlay.
    {kCommandChessCoach, CoachReady},
    {kCommandCoachOnline, CoachReady},
    {kCommandKidsCoach, KidsOverlaysExist},
    {kCommandKidsGameStatus, KidsOverlaysExist},
    {kCommandAssistedMode, HasWindow<kTutorialPanelSlot>},
    {kCommandPocket, HasWindow<kPocketSlot>},
    {kCommandWhiteMonitor, Filled<&Commands::toggleEngineMonitor>},
    {kCommandBlackMonitor, Filled<&Commands::toggleEngineMonitor>},
    {kCommandMentorMonitor, Filled<&Commands::toggleEngineMonitor>},
    // The bars and the rows are the 3D menu's navigation page.
    {kCommandNavigationBar,
     [] {
       // Both callbacks are needed, because the handler reads the bar's state in order to ask for
       // the opposite one.
       return Filled<&Commands::navigationBarShown, &Commands::showNavigationBar>() &&
              NavigationPageExists();
     }},
    {kCommandShortcutsBar, ShortcutBarExists},
    // Options.
    {kCommandSoundOptions, Filled<&Commands::soundOptions>},
    {kCommandBoardSettings, Filled<&Commands::boardSettingsDialog>},
    {kCommandChessSet, Filled<&Commands::chooseBoardSet>},
    {kCommandWallpaper, Filled<&Commands::wallpaperDialog>},
    {kCommandAvatar, Filled<&Commands::chooseAvatar>},
    {kCommandEngineSettings, Filled<&Commands::showEngineSettings>},
    {kCommandImportXboardEngine, Filled<&Commands::importXboardEngine>},
    {kCommandSetUpPersonality, Filled<&Commands::editPersonality>},
    // The other dimension of the board needs the 3D board.
    {kCommandSwitch2D3D, [] { return static_cast<bool>(TheRoomServices().startBoardView); }},
    {kCommandLoadLayout, Filled<&Commands::layoutFileDialog>},
    {kCommandSaveLayout, Filled<&Commands::layoutFileDialog>},
    // Help: the manual and the glossary are files the program may lack.
    {kCommandHelpContents, [] { return ProgramFileExists(kManualFile); }},
    {kCommandGlossary, [] { return ProgramFileExists(kGlossaryFile); }},
    {kCommandAboutEngine, Filled<&Commands::engineDescription>},
    {kCommandWebSite, [] { return !WebSiteSetting().empty(); }},
    {kCommandAbout, Filled<&Commands::creditBox>},
    // Navigation rows (row 0 is the lobby, which needs nothing).
    {kCommandNavigationRow1, NavigationRowReady},
    {kCommandNavigationRow2, NavigationRowReady},
    {kCommandNavigationRow3, NavigationRowReady},
    {kCommandNavigationRow4, NavigationRowReady},
    {kCommandNavigationRow5, NavigationRowReady},
    {kCommandNavigationRow6, NavigationRowReady},
    {kCommandNavigationRow7, NavigationRowReady},
};

// Holds needs registered at run time. An entry for a command that stands in kCommandNeeds or
// kSlotToggles has no effect, since RoomCommandReady looks there first.
std::map<int, std::function<bool()>>& AddedNeeds() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static std::map<int, std::function<bool()>> needs;
  return needs;
}

}  // namespace

// The first table that knows the command decides. A command found in none of them, such as the
// board flip when no need was added for it, counts as ready.
bool RoomCommandReady(int command) {
  for (const CommandNeed& need : kCommandNeeds)
    if (need.command == command) return need.ready();
  for (const SlotToggle& toggle : kSlotToggles)
    if (toggle.command == command) return WindowBySlot(toggle.slot) != nullptr;
  const auto added = AddedNeeds().find(command);
  return added == AddedNeeds().end() || !added->second || added->second();
}

void SetRoomCommandNeed(int command, std::function<bool()> ready) {
  // An empty function removes the added need, which makes the command ready by default again.
  if (ready)
    AddedNeeds()[command] = std::move(ready);
  else
    AddedNeeds().erase(command);
}

void SetRoomCommandServices(RoomCommandServices services) {
  // Replaces the whole set: a slot left empty in the new services is empty afterwards, even if it
  // was filled before. A single slot can be changed through TheRoomCommandServices.
  CommandServices() = std::move(services);
}

RoomCommandServices& TheRoomCommandServices() {
  return CommandServices();
}

// The tick is flipped, not set from the window's state, so window and tick must agree before the
// call for them to agree after it.
void ToggleSlotCommand(int slot, int command, bool conditional) {
  if (conditional && WindowBySlot(slot) == nullptr) return;
  ShowWindowSlot(slot, kShowToggle);
  ToggleMenuCommandCheck(TheMainFrame(), command);
}

namespace {

// ---- The shared commands, by group ------------------------------------------------
//
// Each group adds its commands to the shared table. A handler reads the
// current game and the services when it runs, never when it is added.

using Table = RoomCommandTable;

// A handler that takes no arguments.
template <typename F>
RoomCommandHandler Run(F function) {
  // The function is copied into a handler that lives as long as the table, so what it captures
  // must be held by value.
  return [function](QWidget*, int, std::intptr_t) { function(); };
}

void AddWindowCommands(Table& table) {
  for (const SlotToggle& toggle : kSlotToggles)
    table.Add(toggle.command, Run([toggle] {
                ToggleSlotCommand(toggle.slot, toggle.command, toggle.conditional);
              }));
  table.Add({kCommandChessCoach, kCommandCoachOnline}, Run(CoachCommand));
  table.Add(kCommandPocket, Run([] {
              const int type = CurrentVariantType();
              // The pocket is toggled only in these two variants, and only while the captured
              // pieces window exists.
              if ((type == kPocketKnight2 || type == kPocketKnight3) &&
                  WindowBySlot(kCapturedPiecesSlot) != nullptr)
                ToggleSlotCommand(kPocketSlot, kCommandPocket, false);
            }));
  table.Add(kCommandNavigationBar, Run([] {
              MainFrame* frame = TheMainFrame();
              RoomCommandServices& services = CommandServices();
              if (IsMenuCommandEnabled(frame, kCommandNavigationBar) == 0) return;
              // Asks for the opposite of the present state. When the state cannot be asked, the
              // bar counts as hidden and is shown.
              Call(services.showNavigationBar,
                   !(services.navigationBarShown && services.navigationBarShown()));
              ToggleMenuCommandCheck(frame, kCommandNavigationBar);
              UpdateRoomMenus();
            }));
  table.Add(kCommandShortcutsBar, Run([] {
              ToggleShortcutBar();
              UpdateRoomMenus();
            }));
  table.Add(kCommandHideWindows, Run([] {
              ToggleToolWindows();
              UpdateRoomMenus();
              // The focus goes to the board last, after the tool windows have changed, so that
              // keys reach it.
              if (QWidget* board = WindowBySlot(kBoardSlot)) board->setFocus();
            }));
  table.Add(kCommandAssistedMode, Run([] {
              if (CurrentRoomId() != kRoomGame || WindowBySlot(kTutorialPanelSlot) == nullptr)
                return;
              ShowWindowSlot(kTutorialPanelSlot, kShowToggle);
              // The panel follows the new state of the tick, not that of the window, so a tick out
              // of step would carry over to it.
              const int checked = ToggleMenuCommandCheck(TheMainFrame(), kCommandAssistedMode);
              Call(CommandServices().setTutorialPanel, kRoomGame, checked != 0);
            }));
  table.Add({kCommandCopyWhiteLines, kCommandCopyBlackLines}, [](QWidget*, int command,
                                                                 std::intptr_t) {
    // The first argument names the side: 0 for White's lines, 1 for Black's.
    SendToWindowSlot(kThinkingLinesSlot, kCopyLines, command == kCommandCopyWhiteLines ? 0 : 1, 0);
  });
  table.Add(kCommandCopyMentorLines,
            Run([] { SendToWindowSlot(kMentorLinesSlot, kMentorLinesCopy, 2, 0); }));
  table.Add({kCommandCoachSpace, kCommandCoachTab}, [](QWidget*, int command, std::intptr_t) {
    const bool space = command == kCommandCoachSpace;
    SendKeyUpToCoach(space, space ? Qt::Key_Space : Qt::Key_Tab);
  });
  table.Add({kCommandWhiteMonitor, kCommandBlackMonitor, kCommandMentorMonitor},
            [](QWidget*, int command, std::intptr_t) {
              Call(CommandServices().toggleEngineMonitor,
                   command == kCommandWhiteMonitor   ? kRoleWhite
                   : command == kCommandBlackMonitor ? kRoleBlack
                                                     : kRoleMentor);
            });
}

// A room's own kind of board: its room record, when it has one.
template <auto Slot>
RoomCommandHandler WithRoom() {
  // The slot is a template argument, so nothing is captured and its content is looked up on each
  // run. Without a room record the command does nothing but still counts as taken.
  return Run([] {
    if (RoomInfo* room = RoomByIndex(CurrentRoomId())) Call(CommandServices().*Slot, room);
  });
}

void AddOptionCommands(Table& table) {
  // The style is the distance from the first command: the first gives 0 and the second 1. The ids
  // must therefore be consecutive and in the order of the style numbers.
  table.AddRange(kCommandNotationAlgebraic, kCommandNotationInternational,
                 [](QWidget*, int command, std::intptr_t) {
                   SetNotationStyle(command - kCommandNotationAlgebraic, true);
                   UpdateRoomMenus();
                 });
  table.AddRange(kCommandCapturedFixed, kCommandCapturedAdvantage,
                 [](QWidget*, int command, std::intptr_t) {
                   SetCapturedPiecesStyle(command - kCommandCapturedFixed);
                   UpdateRoomMenus();
                 });
  table.Add(kCommandBlunderAlert, Run([] {
              SetBlunderAlertOn(BlunderAlertOn() != 0 ? 0 : 1);
              // The state is read back after it was set, so the mentor lines follow what was
              // stored.
              if (BlunderAlertOn() != 0)
                Call(CommandServices().setMentorLines, CurrentGame());
              else
                Call(CommandServices().stopMentorLines);
              UpdateRoomMenus();
            }));
  table.Add(kCommandFlipBoard, Run([] { BroadcastToPanels(WM_QV_FLIPBOARD, 1, 0, true); }));
  table.Add(kCommandSoundOptions,
            Run([] { Call(CommandServices().soundOptions, TheMainFrame()); }));
  table.Add(kCommandBoardSettings, WithRoom<&Commands::boardSettingsDialog>());
  table.Add(kCommandChessSet, WithRoom<&Commands::chooseBoardSet>());
  table.Add(kCommandWallpaper, WithRoom<&Commands::wallpaperDialog>());
  table.Add(kCommandSwitch2D3D, Run(SwitchBoardDimension));
  table.Add(kCommandEngineSettings, Run([] { Call(CommandServices().showEngineSettings); }));
  table.Add(kCommandImportXboardEngine, Run([] { Call(CommandServices().importXboardEngine); }));
  table.Add(kCommandSetUpPersonality, Run([] { Call(CommandServices().editPersonality); }));
  table.Add(kCommandSkin, Run([] { ChooseSkin(TheMainFrame()); }));
  table.Add(kCommandAvatar, Run([] { Call(CommandServices().chooseAvatar); }));
  table.Add(kCommandLoadLayout, Run(LoadLayoutCommand));
  table.Add(kCommandSaveLayout, Run(SaveLayoutCommand));
  table.Add(kCommandRestoreDefaultLayout, Run(RestoreDefaultLayoutCommand));
}

void TakeBackCommand() {
  // A voice still speaking is stopped even when there is no game to take a move back in.
  Call(CommandServices().stopVoice);
  GameRecord* game = CurrentGame();
  if (game == nullptr) return;
  int answer = 0;
  // This variant has a take-back of its own. Without its callback the answer is 0, so no status
  // text appears.
  if (CurrentVariantType() == kProgressiveItalian)
    answer =
        CommandServices().progressiveTakeBack ? CommandServices().progressiveTakeBack(game) : 0;
  else
    answer = TakeBackTurn(game, TakeBackMove);
  TakeBackResult(answer, 232, "No more moves to take back.");
}

// A game action of the services that takes the current game.
template <auto Slot>
RoomCommandHandler OnGame() {
  // The current game is passed on untested, so a slot used here has to cope with null. Commands
  // whose slot must not get null test the game themselves, as the draw offer does.
  return Run([] { Call(CommandServices().*Slot, CurrentGame()); });
}

void AddGameCommands(Table& table) {
  table.Add(kCommandTakeBackMove, Run(TakeBackCommand));
  table.Add(kCommandTakeBackAndDelete, Run([] {
              Call(CommandServices().stopVoice);
              if (GameRecord* game = CurrentGame())
                TakeBackResult(TakeBackTurn(game, TakeBackAndDeleteMove), 232,
                               "No more moves to take back.");
            }));
  table.Add(kCommandReplayMove, Run([] {
              Call(CommandServices().stopVoice);
              if (GameRecord* game = CurrentGame())
                TakeBackResult(ForwardMove(game, 1, false), 233, "No more moves to replay.");
            }));
  table.Add(kCommandForceMove, OnGame<&Commands::moveNow>());
  table.Add(kCommandWakeUp, OnGame<&Commands::prepareEngineTurn>());
  table.Add(kCommandPause, OnGame<&Commands::pauseGame>());
  table.Add(kCommandOfferDraw, Run([] {
              if (GameRecord* game = CurrentGame()) Call(CommandServices().offerDraw, game);
            }));
  table.Add(kCommandResign, Run([] {
              const RoomCommandServices& services = CommandServices();
              // Does nothing while an online game is in progress. A missing callback counts as no
              // such game.
              if (!(services.onlineGameInProgress && services.onlineGameInProgress()))
                Call(services.resignGame, CurrentGame());
            }));
  table.Add(kCommandSwitchSides, Run([] { SwitchSides(CurrentGame()); }));
  table.Add(kCommandPlaybackMove, Run([] {
              GameRecord* game = CurrentGame();
              // The move to speak was made by the side that is not to move now: after White's
              // first move Black is to move, so kWhite is passed. At the start there is no current
              // move and nothing is spoken.
              if (game != nullptr && CurrentMove(game) != nullptr)
                Call(CommandServices().speakMove, game,
                     game->sideToMove == kWhite ? kBlack : kWhite);
            }));
  table.Add({kCommandQuickHint, kCommandSolveForMate}, [](QWidget*, int command, std::intptr_t) {
    MentorOnPosition(CurrentGame(), command == kCommandSolveForMate);
  });
  table.Add(kCommandAdvice, Run([] {
              Call(CommandServices().stopAutoReplay);
              Call(CommandServices().toggleAdviceWindow, CurrentGame());
            }));
  table.Add(kCommandGameAnalysis, Run([] {
              // The memo board and the automatic replay are both stopped before the analysis gets
              // the game.
              StopMemoBoard();
              Call(CommandServices().stopAutoReplay);
              Call(CommandServices().runGameAnalysis, CurrentGame());
            }));
  table.Add(kCommandGameInformation, Run([] {
              if (GameRecord* game = CurrentGame())
                Call(CommandServices().showGameInformation, game, true);
            }));
  table.Add({kCommandSandboxClearMoves, kCommandSandboxAnalyze, kCommandSandboxQuit},
            [](QWidget*, int command, std::intptr_t) {
              Call(CommandServices().analysisSandbox, command);
            });
  table.AddRange(kCommandQuickStartMyLevel, kCommandQuickStartBeginner,
                 [](QWidget*, int command, std::intptr_t) { QuickStart(command); });
  // The board's view presets go to the board layer.
  const RoomCommandHandler boardCommand = [](QWidget*, int command, std::intptr_t) {
    if (CommandServices().boardCommand) CommandServices().boardCommand(command);
  };
  table.AddRange(kCommandApplyViewPreset2, kCommandApplyViewPreset9, boardCommand);
  table.AddRange(kCommandSaveViewPreset2, kCommandSaveViewPreset9, boardCommand);
  // Without the navigation callback only the lobby's row 0 still works, by switching the room
  // directly; the other rows then do nothing.
  table.AddRange(kCommandNavigationRow1, kCommandLobby, [](QWidget*, int command, std::intptr_t) {
    const int row = NavigationRow(command);
    if (CommandServices().selectNavigationRow)
      CommandServices().selectNavigationRow(row);
    else if (row == 0)
      SwitchRoom(kRoomLobby);
  });
}

// A clipboard command of the current game; nothing without one.
template <typename F>
RoomCommandHandler CopyGame(F copy) {
  // The command is passed on to the copy function, so that one function can serve two commands,
  // such as the move list with and without tabs.
  return [copy](QWidget*, int command, std::intptr_t) {
    if (GameRecord* game = CurrentGame()) copy(TheMainFrame(), game, command);
  };
}

void AddFileCommands(Table& table) {
  table.Add(kCommandSaveGame, Run([] { SaveCommand(CurrentGame()); }));
  table.Add(kCommandSavePgnText, [](QWidget*, int command, std::intptr_t) {
    // The text travels as the command's payload. Without one nothing is saved.
    if (const std::string* text = PgnTextToSaveOf(command))
      Call(CommandServices().savePgnTextAs, *text);
  });
  table.Add(kCommandCopyPgn, CopyGame([](MainFrame* frame, GameRecord* game, int) {
              CopyPgnToClipboard(frame, game);
            }));
  table.Add({kCommandCopyMoveList, kCommandCopyMoveListTabs},
            CopyGame([](MainFrame* frame, GameRecord* game, int command) {
              CopyGameTextToClipboard(frame, game, command == kCommandCopyMoveListTabs, false);
            }));
  table.Add(kCommandCopyFen, CopyGame([](MainFrame* frame, GameRecord* game, int) {
              CopyFenToClipboard(frame, game);
            }));
  table.Add(kCommandCopyAsciiBoard, CopyGame([](MainFrame* frame, GameRecord* game, int) {
              CopyBoardTextToClipboard(frame, game->board);
            }));
  table.Add(kCommandCopyBoardChessFont, CopyGame([](MainFrame* frame, GameRecord* game, int) {
              CopyPositionTextToClipboard(frame, game->board);
            }));
  table.Add(kCommandCopyBoardImage,
            Run([] { CopyBoardImageToClipboard(WindowBySlot(kBoardSlot)); }));
  table.Add({kCommandPrintMoveList, kCommandPrintBoard}, [](QWidget*, int command, std::intptr_t) {
    const RoomCommandServices& services = CommandServices();
    // A missing printer callback counts as having no printer, so the user gets the message instead
    // of silence.
    if (services.defaultPrinterExists && services.defaultPrinterExists())
      Call(command == kCommandPrintMoveList ? services.printMoveList : services.printBoardPosition,
           TheMainFrame(), CurrentGame());
    else
      Tell(Text(243, "There are no available printers."));
  });
  table.Add(kCommandSetUpPrinter,
            Run([] { Call(CommandServices().setUpPrinter, TheMainFrame()); }));
  table.Add(kCommandDrillRecords, Run([] { Call(CommandServices().showDrillRecords); }));
}

void AddHelpCommands(Table& table) {
  table.Add(kCommandHelpContents, Run([] {
              const std::string manual = ResolveDataPath(ProgramFolder(), kManualFile);
              OpenDocument(manual.c_str(), 1);
            }));
  table.Add(kCommandAbout, Run([] {
              // The voice is paused while the credits are up and resumed once the call returns.
              Call(CommandServices().pauseVoice);
              Call(CommandServices().creditBox, TheMainFrame());
              Call(CommandServices().resumeVoice);
            }));
  table.Add(kCommandWebSite, Run([] {
              const std::string site = WebSiteSetting();
              if (!site.empty()) OpenUrl(site.c_str());
            }));
  table.Add(kCommandAboutEngine, Run([] { AboutEngine(CurrentGame()); }));
  table.Add(kCommandGlossary, Run([] {
              const std::string glossary = ResolveDataPath(ProgramFolder(), kGlossaryFile);
              OpenDocument(glossary.c_str(), 1);
            }));
  // Accelerators kept from doing anything else.
  table.AddRange(kCommandSwallowCtrlX, kCommandSwallowCtrlAltZ, nullptr);
}

const RoomCommandTable& SharedCommands() {
  // Filled once, on the first call. If two groups added the same command, the later group's
  // handler would replace the earlier one, so the order of the calls matters for such a command.
  static const RoomCommandTable table = [] {
    RoomCommandTable filled;
    AddWindowCommands(filled);
    AddOptionCommands(filled);
    AddGameCommands(filled);
    AddFileCommands(filled);
    AddHelpCommands(filled);
    return filled;
  }();
  return table;
}

}  // namespace

const RoomCommandTable& SharedRoomCommands() {
  return SharedCommands();
}

const std::string* PgnTextToSaveOf(int command) {
  // The payload is asked for only under the command that carries text, so that of another command
  // is not read as a string.
  return command == kCommandSavePgnText ? CommandPayloadOf<std::string>(command) : nullptr;
}

// Answers 0 for a command the table lacks, so that the caller can offer it elsewhere. Commands in
// the table answer 1 even when their handler found nothing to do.
int HandleRoomCommand(QWidget* window, int command, std::intptr_t parameter) {
  return SharedCommands().Dispatch(window, command, parameter);
}

// The slots are listed by hand. One added to RoomCommandServices needs a line here too, or
// visitors will not see it.
void VisitSlots(const RoomCommandServices& table, const SlotVisit& visit) {
  QV_VISIT_SLOT(visit, table, saveGameAs);
  QV_VISIT_SLOT(visit, table, savePgnTextAs);
  QV_VISIT_SLOT(visit, table, showGameInformation);
  QV_VISIT_SLOT(visit, table, pickPersonalityByRating);
  QV_VISIT_SLOT(visit, table, pickRandomFamousPlayer);
  QV_VISIT_SLOT(visit, table, loadGameIntoRoom);
  QV_VISIT_SLOT(visit, table, startKidsRoomGame);
  QV_VISIT_SLOT(visit, table, moveNow);
  QV_VISIT_SLOT(visit, table, prepareEngineTurn);
  QV_VISIT_SLOT(visit, table, pauseGame);
  QV_VISIT_SLOT(visit, table, offerDraw);
  QV_VISIT_SLOT(visit, table, resignGame);
  QV_VISIT_SLOT(visit, table, progressiveTakeBack);
  QV_VISIT_SLOT(visit, table, toggleEngineMonitor);
  QV_VISIT_SLOT(visit, table, boardCommand);
  QV_VISIT_SLOT(visit, table, boardAside);
  QV_VISIT_SLOT(visit, table, isWhiteOnBottom);
  QV_VISIT_SLOT(visit, table, boardSettingsDialog);
  QV_VISIT_SLOT(visit, table, chooseBoardSet);
  QV_VISIT_SLOT(visit, table, showsFlatSet);
  QV_VISIT_SLOT(visit, table, selectBoardSet);
  QV_VISIT_SLOT(visit, table, wallpaperDialog);
  QV_VISIT_SLOT(visit, table, speakMove);
  QV_VISIT_SLOT(visit, table, stopVoice);
  QV_VISIT_SLOT(visit, table, pauseVoice);
  QV_VISIT_SLOT(visit, table, resumeVoice);
  QV_VISIT_SLOT(visit, table, navigationBarShown);
  QV_VISIT_SLOT(visit, table, showNavigationBar);
  QV_VISIT_SLOT(visit, table, selectNavigationRow);
  QV_VISIT_SLOT(visit, table, soundOptions);
  QV_VISIT_SLOT(visit, table, creditBox);
  QV_VISIT_SLOT(visit, table, setCursorKind);
  QV_VISIT_SLOT(visit, table, engineDescription);
  QV_VISIT_SLOT(visit, table, requestHint);
  QV_VISIT_SLOT(visit, table, solveForMate);
  QV_VISIT_SLOT(visit, table, toggleAdviceWindow);
  QV_VISIT_SLOT(visit, table, runGameAnalysis);
  QV_VISIT_SLOT(visit, table, setMentorLines);
  QV_VISIT_SLOT(visit, table, stopMentorLines);
  QV_VISIT_SLOT(visit, table, stopAutoReplay);
  QV_VISIT_SLOT(visit, table, analysisSandbox);
  QV_VISIT_SLOT(visit, table, quickStartQuiet);
  QV_VISIT_SLOT(visit, table, setTutorialPanel);
  QV_VISIT_SLOT(visit, table, tutorialPanelShown);
  QV_VISIT_SLOT(visit, table, lessonWindows);
  QV_VISIT_SLOT(visit, table, onlineConnected);
  QV_VISIT_SLOT(visit, table, onlineGameInProgress);
  QV_VISIT_SLOT(visit, table, onlineSessionFlags);
  QV_VISIT_SLOT(visit, table, showEngineSettings);
  QV_VISIT_SLOT(visit, table, importXboardEngine);
  QV_VISIT_SLOT(visit, table, editPersonality);
  QV_VISIT_SLOT(visit, table, chooseAvatar);
  QV_VISIT_SLOT(visit, table, showDrillRecords);
  QV_VISIT_SLOT(visit, table, defaultPrinterExists);
  QV_VISIT_SLOT(visit, table, printMoveList);
  QV_VISIT_SLOT(visit, table, printBoardPosition);
  QV_VISIT_SLOT(visit, table, setUpPrinter);
  QV_VISIT_SLOT(visit, table, layoutFileDialog);
}

}  // namespace qv
