// Room 3, the kids academy, and room 2, the kids room: the children's course
// beside a board, and their games against the computer with a lesson mode
// that keeps the game aside.
#include <QMenu>
#include <functional>
#include <utility>

#include "app/command_ids.h"
#include "app/menu_ids.h"
#include "app/settings.h"
#include "app/text_table.h"
#include "board/board_window.h"
#include "game/chess_clock.h"
#include "game/engine_answer.h"
#include "game/game_events.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "game/players/game_end_processing.h"
#include "game/submit_move.h"
#include "game/ui/game_commands.h"
#include "game/ui/game_file_commands.h"
#include "game/ui/new_game_details.h"
#include "gui/dialogs/message_box.h"
#include "lessons/room_games.h"
#include "lessons/ui/curriculum/curriculum_window.h"
#include "lessons/ui/rooms/lesson_room_parts.h"
#include "lessons/ui/rooms/lesson_rooms.h"
#include "lessons/ui/rooms/master_class.h"
#include "platform/app_messages.h"
#include "platform/gui_thread.h"
#include "platform/qt/accelerators.h"
#include "platform/qt/app_event.h"
#include "shell/main_frame.h"
#include "shell/main_loop.h"
#include "shell/play_rooms.h"
#include "shell/room_commands.h"
#include "shell/room_menus.h"
#include "shell/room_popup_parts.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

constexpr int kKidsTile = 6110;
constexpr const char* kKidsTileName = "KIDS_TILE";
constexpr const char* kKidsWallpaper = "Kings.bmp";
constexpr int kTextRatedGameRunning = 181;
constexpr int kTextAdjournedRatedLoad = 179;
constexpr int kTextCancelDrill = 246;
constexpr int kTextCancelExercise = 247;
constexpr int kViewerCommandStop = 4;
constexpr int kAdjournedResult = 15;
// The slots the kids lessons hide: game status, shortcuts, captured pieces, advice.
constexpr int kKidsPanelSlots[] = {8, 12, 9, 7};

// The shared room commands the kids rooms pass on.

struct KidsAcademyData {
  int busy = 0;
  // EnterKidsAcademyRoom writes it before switching to the kids course and LeaveKidsAcademyRoom
  // puts it back, so the academy finds its own course again.
  int courseBefore = kCourseQuorvane;  // the academy's course on entry
};

// Holds the three menus the kids room switches between. One of them is at the same time room->menu
// and is freed with the room record, so DestroyMenus must leave that one out.
struct KidsRoomData {
  int busy = 0;
  bool fullMenu = true;
  QMenu* playMenu = nullptr;
  QMenu* ratedMenu = nullptr;
  QMenu* lessonMenu = nullptr;
  AcceleratorTable playKeys;
  AcceleratorTable ratedKeys;
  AcceleratorTable lessonKeys;
  // Set and cleared only by KidsRoomLessonModeOn and KidsRoomLessonModeOff, which use it to ignore
  // a repeated call.
  bool lesson = false;
};

// The kids room's game while a lesson runs there.
// The GUI thread's alone (checked in the check build).
GameRecord*& KeptKidsGame() {
  // This pointer owns the game, which is not registered for the room while it is kept.
  // KidsRoomLessonModeOff hands it back, or the room's destroy handler frees it.
  QV_ASSERT_GUI_THREAD();
  static GameRecord* keptGame = nullptr;
  return keptGame;
}

// Nothing checks the type: the caller must name the data type that belongs to the room. Null
// before the room's setup and after its destroy handler.
template <typename Data>
Data* DataOf(int room) {
  RoomInfo* info = RoomByIndex(room);
  return info != nullptr ? static_cast<Data*>(info->roomData) : nullptr;
}

QWidget* TutorialWindow(int room) {
  const auto& window = TheLessonRoomHooks().tutorialWindow;
  return window ? window(room) : nullptr;
}

QWidget* MoveListViewer(int room) {
  const auto& viewer = TheLessonRoomHooks().moveListViewer;
  return viewer ? viewer(room) : nullptr;
}

void PassOn(int command) {
  HandleRoomCommand(TheMainFrame(), command, 0);
}

void StartKidsLesson(int room, int list) {
  if (room == kRoomKids) {
    // A lesson already running keeps its board; only the curriculum list changes then.
    if (!KidsRoomLessonMode()) KidsRoomLessonModeOn();
  } else {
    // The kids academy's lesson starts on a fresh board.
    HideKidsPanels();
    // The record on the stack serves only as the pattern for the room's game and ends with this
    // block.
    GameRecord record;
    InitKidsGameRecord(&record);
    StartLessonRoomGame(kRoomKidsAcademy, &record);
    SetLessonBoardFilter(RoomByIndex(kRoomKidsAcademy), true);
  }
  // The window is shown first and the list chosen in it afterwards.
  ShowCurriculumWindow(true);
  SelectCurriculumList(list);
}

// Stops and closes the lessons of a kids room as the navigation bar asks.
void CloseKidsActivity(int room) {
  // With the curriculum already in view nothing is closed and no question is asked.
  if (CurriculumWindowVisible()) return;
  if (QWidget* tutorial = TutorialWindow(room)) tutorial->close();
  if (QWidget* viewer = MoveListViewer(room)) viewer->close();
  FileCommandHooks& hooks = FileCommands();
  if (hooks.curriculumDrillRunning && hooks.curriculumDrillRunning()) {
    // The drill's clock runs during the question and is paused again on a refusal, as in the
    // academy.
    if (hooks.resumeDrillTimer) hooks.resumeDrillTimer();
    if (ShowMessageBox(LoadText(kTextCancelDrill), kMbYesNo | kMbIconQuestion) != kIdYes) {
      if (hooks.pauseDrillTimer) hooks.pauseDrillTimer();
      HoldMainMenu();
      return;
    }
    if (hooks.cancelCurriculumDrill) hooks.cancelCurriculumDrill();
  }
  if (hooks.endgameDrillOpen && hooks.endgameDrillOpen()) {
    if (ShowMessageBox(LoadText(kTextCancelExercise), kMbYesNo | kMbIconQuestion) != kIdYes) {
      HoldMainMenu();
      // The activity goes on, so the held menu is the last thing to happen here.
      return;
    }
    if (Services().CancelEndgameDrill) Services().CancelEndgameDrill();
  }
}

int KidsStep(int room, bool next) {
  // A tutorial comes before the viewer. The button is found by its exact text, must be enabled,
  // and only the first match is clicked; the answer is 1 even if none was.
  if (QWidget* tutorial = TutorialWindow(room)) {
    for (QPushButton* button : tutorial->findChildren<QPushButton*>())
      if (button->text() == (next ? "Next >" : "< Back") && button->isEnabled()) {
        button->click();
        break;
      }
  } else if (QWidget* viewer = WindowBySlot(kKidsAcademyViewerSlot)) {
    // The viewer stops its commentary before it steps, as in AcademyStep.
    SendCommand(viewer, kViewerCommandStop, 0);
    for (QPushButton* button : viewer->findChildren<QPushButton*>())
      if (button->text() == (next ? ">" : "<") && button->isEnabled()) {
        button->click();
        break;
      }
  }
  return 1;
}

void KidsPopup(int room, bool kidsRoom) {
  // The tables are static, so the pointers handed to RunRoomPopup do not refer to this function's
  // stack.
  static constexpr PopupMenuItem kAcademyWindows[] = {
      PopupCommand(kCommandNavigationBar),
      PopupCommand(kCommandShortcutsBar),
      {nullptr, kCommandMasterClass, 0, "Master Class"}};
  static constexpr PopupMenuItem kAcademyPreferences[] = {
      PopupCommand(kCommandChessSet),      PopupCommand(kCommandFlipBoard),
      PopupCommand(kCommandSwitch2D3D),    PopupCommand(kCommandSoundOptions),
      PopupCommand(kCommandBoardSettings), PopupSubmenu(room_popup::kLayouts),
      PopupCommand(kCommandSkin),          PopupCommand(kCommandWallpaper)};
  static constexpr PopupMenuItem kRoomWindows[] = {
      PopupCommand(kCommandNavigationBar), PopupCommand(kCommandShortcutsBar),
      PopupCommand(kCommandKidsGameStatus), PopupCommand(kCommandCapturedPieces),
      PopupCommand(kCommandHideWindows)};
  static constexpr PopupMenuItem kRoomPreferences[] = {
      PopupCommand(kCommandChessSet),      PopupCommand(kCommandFlipBoard),
      PopupCommand(kCommandSwitch2D3D),    PopupCommand(kCommandSoundOptions),
      PopupCommand(kCommandBoardSettings), PopupSubmenu(room_popup::kCaptured),
      PopupSubmenu(room_popup::kLayouts),  PopupCommand(kCommandSkin),
      PopupCommand(kCommandAvatar),        PopupCommand(kCommandWallpaper)};
  static constexpr PopupMenuItem kActions[] = {PopupCommand(kCommandPrintMoveList),
                                               PopupCommand(kCommandPrintBoard),
                                               PopupCommand(kCommandSwitchSides),
                                               PopupCommand(kCommandResign),
                                               PopupCommand(kCommandOfferDraw),
                                               PopupCommand(kCommandPause),
                                               PopupCommand(kCommandWakeUp),
                                               PopupCommand(kCommandPlaybackMove),
                                               PopupCommand(kCommandForceMove),
                                               PopupCommand(kCommandReplayMove),
                                               PopupCommand(kCommandTakeBackMove),
                                               PopupSubmenu(room_popup::kAnalysis),
                                               PopupCommand(kCommandTakeBackAndDelete),
                                               {nullptr, kCommandNewGame, 0, "New Game"}};
  static constexpr PopupMenuItem kTeaching[] = {PopupCommand(kCommandKidsCoach),
                                                PopupCommand(kCommandAdvice),
                                                PopupCommand(kCommandQuickHint)};
  static constexpr PopupMenuDef kAcademyWindowsColumn =
      MakePopupMenuDef(kAcademyWindows, 0, "Windows");
  static constexpr PopupMenuDef kAcademyPreferencesColumn =
      MakePopupMenuDef(kAcademyPreferences, 0, "Preferences");
  static constexpr PopupMenuDef kRoomWindowsColumn = MakePopupMenuDef(kRoomWindows, 0, "Windows");
  static constexpr PopupMenuDef kRoomPreferencesColumn =
      MakePopupMenuDef(kRoomPreferences, 0, "Preferences");
  static constexpr PopupMenuDef kActionsColumn = MakePopupMenuDef(kActions, 0, "Actions");
  static constexpr PopupMenuDef kTeachingColumn = MakePopupMenuDef(kTeaching, 0, "Teaching");
  // No menu opens without a current game.
  if (CurrentGame() == nullptr) return;
  if (kidsRoom)
    RunRoomPopup(RoomByIndex(room), &kRoomWindowsColumn, &kRoomPreferencesColumn, &kActionsColumn,
                 &kTeachingColumn);
  else
    RunRoomPopup(RoomByIndex(room), &kAcademyWindowsColumn, &kAcademyPreferencesColumn, nullptr,
                 nullptr);
}

// A new game of a kids room made from a kids record, registered for the room.
GameRecord* MakeKidsGame(int room) {
  GameRecord record;
  // The kids room's record brings its own starting board, which is passed on below; the kids
  // academy passes none.
  if (room == kRoomKids)
    InitKidsRoomGameRecord(&record);
  else
    InitKidsGameRecord(&record);
  GameRecord* game = CreateGame(record.flags, &record.header, &record.white, &record.black, nullptr,
                                room == kRoomKids ? &record.startBoard : nullptr, nullptr,
                                record.startSide, record.startMoveNumber, 0);
  if (game == nullptr) return nullptr;
  // Until the registration succeeds the game belongs to this function, so it is freed here on
  // failure.
  if (!RegisterGame(game, room)) {
    DestroyGame(game);
    return nullptr;
  }
  return game;
}

// Pass the menu that the room record still holds as keep, or it would be deleted twice. Null
// entries are harmless.
void DestroyMenus(KidsRoomData* data, QMenu* keep) {
  for (QMenu* menu : {data->playMenu, data->ratedMenu, data->lessonMenu})
    if (menu != keep) delete menu;
}

// The kids rooms' tile, colours, board and game, turned when the user plays
// from the top. False when the room has no game and none can be made.
bool SetUpKidsBoard(RoomInfo* room, int roomId, std::function<int(int)> tileCommand) {
  // The tile and command fields are filled before SetUpRoomBoard gets the room.
  room->shortcutTile = kKidsTile;
  room->tileName = kKidsTileName;
  room->menu3DCommand = std::move(tileCommand);
  room->gradient[0] = 0x3C6A8C;
  room->gradient[1] = 0x102030;
  SetUpRoomBoard(room, kKidsWallpaper);
  // An existing game is kept. Only an empty room needs a new one, and failing to make it is the
  // one way to return false.
  if (GameOfRoom(roomId) == nullptr && MakeKidsGame(roomId) == nullptr) return false;
  PlayRoomServices& services = ThePlayRoomServices();
  if (services.blackAtBottom && services.blackAtBottom(room))
    PostAppMessage(TheMainFrame(), WM_QV_FLIPBOARD, 1, 0);
  return true;
}

// --- the kids academy ---

void AddKidsAcademyRoomCommands(RoomCommandTable& table) {
  table.Add(kCommandShowCurriculum, [](QWidget*, int, std::intptr_t) {
    // Goes through StartKidsLesson rather than just showing the window, so the command also puts a
    // fresh game on the board.
    StartKidsLesson(kRoomKidsAcademy, kListTutorials);
  });
  table.AddFilter({kCommandNavigationNext, kCommandNavigationBack},
                  [](QWidget*, int command, std::intptr_t) {
                    return KidsStep(kRoomKidsAcademy, command == kCommandNavigationNext);
                  });
  table.Add(kCommandNavigationAcademy,
            [](QWidget*, int, std::intptr_t) { CloseKidsActivity(kRoomKidsAcademy); });
  table.Add(kCommandMasterClass,
            [](QWidget*, int, std::intptr_t) { ShowMasterClass(TheMainFrame()); });
}

void SetUpKidsAcademyRoom(RoomInfo* room) {
  delete room->menu;
  room->menu = LoadRoomMenu(kKidsLessonMenu);
  room->accelerators = LoadRoomAccelerators(kKidsLessonAccelerators);
  if (room->menu != nullptr) {
    // The kids academy offers neither loading nor saving, because its games are only lesson
    // boards.
    SetMenuCommandEnabledOfMenu(room->menu, kCommandLoadGame, false);
    SetMenuCommandEnabledOfMenu(room->menu, kCommandSaveGame, false);
    if (!static_cast<bool>(TheRoomServices().startBoardView))
      SetMenuCommandEnabledOfMenu(room->menu, kCommandSwitch2D3D, false);
  }
  AddKidsAcademyRoomCommands(room->commands);
  room->command = KidsAcademyRoomCommand;
  room->popup = [](QWidget*, int, std::intptr_t) { KidsPopup(kRoomKidsAcademy, false); };
  room->saveVeto = nullptr;
  // Windows close before the data goes. With keepMenu the menu remains on the room record.
  room->destroy = [](RoomInfo* info, bool keepMenu) {
    if (const auto& close = TheLessonRoomHooks().closeTutorial) close(kRoomKidsAcademy);
    if (const auto& close = TheLessonRoomHooks().closeMoveListViewer) close(kRoomKidsAcademy);
    delete static_cast<KidsAcademyData*>(info->roomData);
    info->roomData = nullptr;
    if (!keepMenu) {
      delete info->menu;
      info->menu = nullptr;
    }
  };
  // Without a game the room is not marked as set up, so the next entry tries again.
  if (!SetUpKidsBoard(room, kRoomKidsAcademy, KidsAcademyTileCommand)) return;
  SetLessonBoardFilter(room, true);
  delete static_cast<KidsAcademyData*>(room->roomData);
  room->roomData = new KidsAcademyData;
  room->setUp = true;
}

void EnterKidsAcademyRoom(RoomInfo* room) {
  if (!room->setUp) SetUpKidsAcademyRoom(room);
  PlayRoomServices& services = ThePlayRoomServices();
  if (services.loadBoardSettings) services.loadBoardSettings(room, "kidsacademyroom");
  // Must run before the line that sets the kids course, or the course to return to would be
  // overwritten. The data can be null when the setup stopped early.
  if (auto* data = static_cast<KidsAcademyData*>(room->roomData))
    data->courseBefore = CurrentAcademyCourse();
  SetAcademyCourse(kCourseKids);
  // A waiting tutorial is shown first, then a waiting viewer, and only then the curriculum; the
  // panels are hidden in all three cases.
  if (QWidget* tutorial = TutorialWindow(kRoomKidsAcademy)) {
    ShowCurriculumWindow(false);
    HideKidsPanels();
    tutorial->show();
  } else if (QWidget* viewer = MoveListViewer(kRoomKidsAcademy)) {
    ShowCurriculumWindow(false);
    HideKidsPanels();
    HoldMainMenu();
    viewer->show();
  } else {
    ShowCurriculumWindow(true);
    HideKidsPanels();
  }
  ChangeActivityLevel(true);
  if (GameRecord* game = GameOfRoom(kRoomKidsAcademy)) {
    SetCurrentGame(game);
    StartGameEngines(game);
  }
}

int LeaveKidsAcademyRoom(RoomInfo* room, int /*target*/) {
  PlayRoomServices& services = ThePlayRoomServices();
  if (services.saveBoardSettings) services.saveBoardSettings(room);
  // From here on the room is taken down, so the question comes before the first window is hidden.
  // The board settings above are saved even if the user then stays.
  if (!ConfirmLeavingActivities()) return 0;
  if (QWidget* tutorial = TutorialWindow(kRoomKidsAcademy)) tutorial->hide();
  if (QWidget* viewer = MoveListViewer(kRoomKidsAcademy)) {
    SendCommand(viewer, kViewerCommandStop, 0);
    viewer->hide();
    if (const auto& close = TheLessonRoomHooks().closeMoveListViewer) close(kRoomKidsAcademy);
  }
  ShowCurriculumWindow(false);
  if (GameRecord* game = GameOfRoom(kRoomKidsAcademy)) StopGameEngines(game);
  ChangeActivityLevel(false);
  // With no data there is no remembered course, and the academy falls back to its starting one.
  const auto* data = static_cast<KidsAcademyData*>(room->roomData);
  SetAcademyCourse(data != nullptr ? data->courseBefore : kCourseQuorvane);
  ReleaseMainMenu();
  return 1;
}

// --- the kids room ---

// The kids room's commands. While a rated game runs, none of them starts
// anything: the user is told to finish the game first.
void LoadKidsGame(GameRecord* game);

void AddKidsRoomCommands(RoomCommandTable& table) {
  // Wraps a plain function pointer, so the lambdas passed in must not capture anything. The rated
  // game is tested at each call, not at setup, and the test itself tells the user why nothing
  // happens.
  const auto unlessRated = [](void (*run)()) {
    return [run](QWidget*, int, std::intptr_t) {
      if (!KidsRatedGameRunning(CurrentGame())) run();
    };
  };
  table.Add(kCommandNewGame, unlessRated([] { NewKidsGame(nullptr); }));
  // The file dialog opens only after the rated test. LoadKidsGame accepts the null of a cancelled
  // dialog and frees any game it gets.
  table.Add(kCommandLoadGame, unlessRated([] { LoadKidsGame(OpenGameFile(nullptr)); }));
  table.Add(kCommandShowCurriculum,
            unlessRated([] { StartKidsLesson(kRoomKids, kListTutorials); }));
  // New Game Details on the current game's players; the game is marked altered.
  table.Add(kCommandSetUpGame, unlessRated([] { SetUpGameCommand(0); }));
  // The shared handlers play these, but not during a rated game.
  const RoomCommandFilter refusedWhileRated = [](QWidget*, int, std::intptr_t) {
    // A result of 1 ends the command here; 0 lets it go on to the shared handlers.
    return KidsRatedGameRunning(CurrentGame()) ? 1 : 0;
  };
  table.AddFilter({kCommandQuickHint, kCommandAdvice, kCommandRatedGame}, refusedWhileRated);
  // Relies on the quick start commands having consecutive numbers from the first to the last named
  // here; a new one outside that range would not be refused.
  for (int command = kCommandQuickStartMyLevel; command <= kCommandQuickStartBeginner; ++command)
    table.AddFilter(command, refusedWhileRated);
  // The lesson menu's own command while a lesson runs.
  table.AddFilter(kCommandMasterClass, [](QWidget*, int, std::intptr_t) {
    // Outside a lesson the command is passed on unhandled.
    if (!KidsRoomLessonMode()) return 0;
    ShowMasterClass(TheMainFrame());
    return 1;
  });
}

void SetUpKidsRoom(RoomInfo* room) {
  auto* data = new KidsRoomData;
  data->playMenu = LoadRoomMenu(kKidsRoomMenu);
  data->ratedMenu = LoadRoomMenu(kKidsRatedMenu);
  data->lessonMenu = LoadRoomMenu(kKidsLessonMenu);
  data->playKeys = LoadRoomAccelerators(kKidsRoomAccelerators);
  data->ratedKeys = LoadRoomAccelerators(kKidsRatedAccelerators);
  data->lessonKeys = LoadRoomAccelerators(kKidsLessonAccelerators);
  // The lesson menu is the one the kids academy loads, so loading and saving are disabled in this
  // copy as well.
  if (data->lessonMenu != nullptr) {
    SetMenuCommandEnabledOfMenu(data->lessonMenu, kCommandLoadGame, false);
    SetMenuCommandEnabledOfMenu(data->lessonMenu, kCommandSaveGame, false);
  }
  if (!static_cast<bool>(TheRoomServices().startBoardView))
    for (QMenu* menu : {data->playMenu, data->ratedMenu, data->lessonMenu})
      if (menu != nullptr) SetMenuCommandEnabledOfMenu(menu, kCommandSwitch2D3D, false);
  // The old data is deleted only after the new one is complete, then replaced at once.
  delete static_cast<KidsRoomData*>(room->roomData);
  room->roomData = data;
  delete room->menu;
  // The room starts with the play menu, so the same menu is now known to both the data and the
  // room record.
  room->menu = data->playMenu;
  room->accelerators = data->playKeys;
  AddKidsRoomCommands(room->commands);
  room->command = KidsRoomCommand;
  room->popup = [](QWidget*, int, std::intptr_t) { KidsPopup(kRoomKids, true); };
  room->destroy = [](RoomInfo* info, bool keepMenu) {
    // A game set aside for a lesson is registered nowhere, so it would be lost unless it is freed
    // here.
    if (KeptKidsGame() != nullptr) {
      DestroyGame(KeptKidsGame());
      KeptKidsGame() = nullptr;
    }
    if (const auto& close = TheLessonRoomHooks().closeTutorial) close(kRoomKids);
    if (const auto& close = TheLessonRoomHooks().closeMoveListViewer) close(kRoomKids);
    // The menu in use stays with the room record, which frees it.
    auto* roomData = static_cast<KidsRoomData*>(info->roomData);
    // The menu in use is read from the record before it is cleared below; with keepMenu it
    // outlives the room's data.
    if (roomData != nullptr) DestroyMenus(roomData, info->menu);
    delete roomData;
    info->roomData = nullptr;
    if (!keepMenu) {
      delete info->menu;
      info->menu = nullptr;
    }
  };
  // Stops before the mark when the room has no game, so the next entry runs the setup again.
  if (!SetUpKidsBoard(room, kRoomKids, KidsRoomTileCommand)) return;
  data->fullMenu = true;
  room->setUp = true;
}

void EnterKidsRoom(RoomInfo* room) {
  if (!room->setUp) SetUpKidsRoom(room);
  PlayRoomServices& services = ThePlayRoomServices();
  if (services.loadBoardSettings) services.loadBoardSettings(room, "kidsroom");
  ChangeActivityLevel(true);
  if (GameRecord* game = GameOfRoom(kRoomKids)) {
    SetCurrentGame(game);
    StartGameEngines(game);
    // The slot can be marked as shown while its window does not exist; only then is the window
    // toggled, since toggling an existing one would close it.
    if (IsWindowSlotShown(kAdviceSlot) && WindowBySlot(kAdviceSlot) == nullptr &&
        services.toggleAdviceWindow)
      services.toggleAdviceWindow(game);
  }
}

int LeaveKidsRoom(RoomInfo* room, int /*target*/) {
  PlayRoomServices& services = ThePlayRoomServices();
  if (services.saveBoardSettings) services.saveBoardSettings(room);
  // A running rated game keeps the user in the room. The test shows its own message, and it comes
  // before the questions so that no drill is cancelled for a refused leave.
  if (KidsRatedGameRunning(GameOfRoom(kRoomKids))) return 0;
  if (!ConfirmLeavingActivities()) return 0;
  if (QWidget* tutorial = TutorialWindow(kRoomKids)) tutorial->hide();
  ShowCurriculumWindow(false);
  if (GameRecord* game = GameOfRoom(kRoomKids)) StopGameEngines(game);
  ChangeActivityLevel(false);
  ReleaseMainMenu();
  return 1;
}

void InstallKidsMenus(RoomInfo* room, QMenu* menu, const AcceleratorTable& keys) {
  // The record takes the new menu and keys even when another room is current, so they are ready on
  // the next entry; only the visible menu bar waits for the room test.
  room->menu = menu;
  room->accelerators = keys;
  if (CurrentRoomId() != kRoomKids) return;
  SetRoomMenu(menu, room->command);
  UpdateRoomMenus();
  // The pointer goes to the room's own copy, which stays in place, not to the caller's table. An
  // empty table is given as null.
  SetCurrentAccelerators(keys.empty() ? nullptr : &room->accelerators);
}

// A loaded game joins the kids room unless it is an adjourned rated game.
void LoadKidsGame(GameRecord* game) {
  // Takes ownership: the game is freed at the end whether it was accepted or refused.
  if (game == nullptr) return;
  const bool adjournedRated =
      (game->flags & kRatedGame) != 0 && (game->result == 0 || game->result == kAdjournedResult);
  if (adjournedRated) {
    ShowMessageBox(LoadText(kTextAdjournedRatedLoad), kMbOk);
  } else {
    StartLessonRoomGame(kRoomKids, game);
  }
  DestroyGame(game);
}

}  // namespace

// --- the kids academy ---

bool KidsAcademyRoomBusy() {
  const auto* data = DataOf<KidsAcademyData>(kRoomKidsAcademy);
  return data != nullptr && data->busy != 0;
}

int KidsAcademyRoomCommand(QWidget* window, int command, std::intptr_t flag) {
  RoomInfo* room = RoomByIndex(kRoomKidsAcademy);
  return room != nullptr ? room->commands.Dispatch(window, command, flag) : 0;
}

int KidsAcademyTileCommand(int button) {
  switch (button) {
    case kTileLearnToPlay:
      // Sent through the room's command table, so tile and menu share one path.
      return KidsAcademyRoomCommand(TheMainFrame(), kCommandShowCurriculum, 0);
    case kTileSets:
      PassOn(kCommandChessSet);
      return 1;
    case kTileStatus:
      ShowMasterClass(TheMainFrame());
      return 1;
    case kTileVarek:
      StartKidsLesson(kRoomKidsAcademy, kListVarekGames);
      return 1;
    case kTileDrills:
      StartKidsLesson(kRoomKidsAcademy, kListDrills);
      return 1;
    default:
      return 0;
  }
}

void HideKidsPanels() {
  // Hides the panels in a way that KidsRoomLessonModeOff can reverse with kShowAgain on the same
  // list of slots.
  for (int slot : kKidsPanelSlots)
    ShowWindowSlot(slot, kShowHideWhileModal);
}

// --- the kids room ---

bool KidsRoomBusy() {
  const auto* data = DataOf<KidsRoomData>(kRoomKids);
  return data != nullptr && data->busy != 0;
}

bool KidsRatedGameRunning(GameRecord* game) {
  // True only for a rated game whose result is still 0; null, finished and unrated games give
  // false. A true answer always comes with a message box, so call this where the user has just
  // asked for something, not as a silent test.
  if (game == nullptr || game->result != 0 || (game->flags & kRatedGame) == 0) return false;
  ShowMessageBox(LoadText(kTextRatedGameRunning), kMbOk);
  return true;
}

// Called through the game end hooks with 0 for the rated menu and any other value for the play
// menu. Does nothing before the room's setup.
void SetKidsRoomMenus(int fullMenu) {
  RoomInfo* room = RoomByIndex(kRoomKids);
  auto* data = DataOf<KidsRoomData>(kRoomKids);
  if (room == nullptr || data == nullptr) return;
  data->fullMenu = fullMenu != 0;
  if (fullMenu != 0) {
    InstallKidsMenus(room, data->playMenu, data->playKeys);
  } else {
    // Advice must not stay on view beside a rated game.
    ShowWindowSlot(kAdviceSlot, kShowHide);
    InstallKidsMenus(room, data->ratedMenu, data->ratedKeys);
  }
}

void SetKidsLessonMenus(bool lesson) {
  RoomInfo* room = RoomByIndex(kRoomKids);
  auto* data = DataOf<KidsRoomData>(kRoomKids);
  if (room == nullptr || data == nullptr) return;
  // False installs the play menu, not the rated one, whatever stood there before the lesson.
  if (lesson)
    InstallKidsMenus(room, data->lessonMenu, data->lessonKeys);
  else
    InstallKidsMenus(room, data->playMenu, data->playKeys);
}

bool KidsRoomLessonMode() {
  const auto* data = DataOf<KidsRoomData>(kRoomKids);
  return data != nullptr && data->lesson;
}

void KidsRoomLessonModeOn() {
  auto* data = DataOf<KidsRoomData>(kRoomKids);
  // A second call while a lesson runs changes nothing, so the kept game can't be replaced by the
  // lesson's own.
  if (data == nullptr || data->lesson) return;
  data->lesson = true;
  // The engine's answers stay paused for the whole lesson; the pause is lifted as the last step of
  // KidsRoomLessonModeOff.
  SetEngineAnswerPause(true);
  HideKidsPanels();
  SetKidsLessonMenus(true);
  GameRecord* game = GameOfRoom(kRoomKids);
  // The user's game is set aside rather than ended: players saved, engines stopped, registration
  // removed. It must leave the room before the lesson's game is started below, which takes its
  // place.
  if (game != nullptr && KeptKidsGame() == nullptr) {
    RoomPlayer white{game->white.name, kRoleWhite, game->white.kind};
    RoomPlayer black{game->black.name, kRoleBlack, game->black.kind};
    SaveRoomPlayers(&white, &black, kRoomKids);
    StopGameEngines(game);
    UnregisterGame(game);
    KeptKidsGame() = game;
  }
  GameRecord record;
  InitKidsRoomGameRecord(&record);
  StartLessonRoomGame(kRoomKids, &record);
  // The board stays locked for input until the lesson mode ends.
  SetLessonBoardFilter(RoomByIndex(kRoomKids), true);
}

void KidsRoomLessonModeOff() {
  auto* data = DataOf<KidsRoomData>(kRoomKids);
  if (data == nullptr || !data->lesson) return;
  data->lesson = false;
  // Shows again the slots that HideKidsPanels hid when the lesson began.
  for (int slot : kKidsPanelSlots)
    ShowWindowSlot(slot, kShowAgain);
  SetKidsLessonMenus(false);
  SetLessonBoardFilter(RoomByIndex(kRoomKids), false);
  if (KeptKidsGame() != nullptr) {
    GameRecord* kept = KeptKidsGame();
    // Cleared before the game is started and freed, so the room's destroy handler can never meet a
    // pointer to a freed game.
    KeptKidsGame() = nullptr;
    StartLessonRoomGame(kRoomKids, kept);
    DestroyGame(kept);
  } else {
    // With no game set aside the room still must not be left on the lesson's board, so it gets a
    // new one.
    GameRecord record;
    InitKidsRoomGameRecord(&record);
    StartLessonRoomGame(kRoomKids, &record);
  }
  // Comes last, so no engine answers before the user's own game is back on the board.
  SetEngineAnswerPause(false);
}

GameRecord* NewKidsGame(const char* opponent) {
  GameRecord* old = GameOfRoom(kRoomKids);
  // Read before the engines stop and the dialog opens, so that resume can give the old game the
  // same offset if the user cancels.
  const std::int32_t offset = old != nullptr ? MoveTimeOffset(*old) : 0;
  if (old != nullptr) StopGameEngines(old);
  GameRecord record;
  InitKidsRoomGameRecord(&record);
  // The new game starts with the players and time controls of the old one. Its flags are copied
  // too, except the rated bit, so a new game here never becomes rated by inheritance.
  if (old != nullptr) {
    record.white.name = old->white.name;
    record.white.kind = old->white.kind;
    record.white.timeControl = old->white.timeControl;
    record.black.name = old->black.name;
    record.black.kind = old->black.kind;
    record.black.timeControl = old->black.timeControl;
    record.flags = old->flags & ~static_cast<std::uint32_t>(kRatedGame);
  }
  if (Services().StopVoice) Services().StopVoice();
  if (opponent != nullptr) {
    // The name goes to White if White is an engine, and to Black in every other case, even when
    // neither side is one.
    EngineSlot& engine = record.white.kind == kEnginePlayer ? record.white : record.black;
    engine.name = FitPlayerName(opponent);
  }
  // Used on each way out that keeps the old game. The values are captured by copy, and without an
  // old game it does nothing.
  auto resume = [old, offset] {
    if (old == nullptr) return;
    SetMoveTimeOffset(*old, offset);
    StartGameEngines(old);
  };
  const int changes = ShowNewGameDetails(&record, 0);
  // Cancelling is one whole value, tested before the result is read as bits further down.
  if (changes == kNewGameCancelled) {
    resume();
    return nullptr;
  }
  // The new game is made while the old one is still registered, so a failure here can return to
  // it.
  GameRecord* game = CreateGame(record.flags, nullptr, &record.white, &record.black, nullptr,
                                nullptr, nullptr, kWhite, 1, 0);
  if (game == nullptr) {
    resume();
    return nullptr;
  }
  // The old game gives up the room before the new one is registered. From here it no longer
  // exists, so a failed registration returns null without calling resume.
  if (old != nullptr) {
    UnregisterGame(old);
    DestroyGame(old);
  }
  if (!RegisterGame(game, kRoomKids)) {
    DestroyGame(game);
    return nullptr;
  }
  // A game begun while another room is current must not displace that room's current game.
  if (CurrentRoomId() == kRoomKids) SetCurrentGame(game);
  StartGameEngines(game);
  // Announced only once the game is registered and its engines run, so listeners find it in place.
  PublishGameEvent(game, kEventGameReplaced);
  if ((changes & kBoardTurned) != 0) BroadcastToPanels(WM_QV_FLIPBOARD, 1, 0, false);
  // A lesson may have left the board locked; the new game needs the user's moves.
  SetLessonBoardFilter(RoomByIndex(kRoomKids), false);
  return game;
}

int KidsRoomCommand(QWidget* window, int command, std::intptr_t flag) {
  RoomInfo* room = RoomByIndex(kRoomKids);
  return room != nullptr ? room->commands.Dispatch(window, command, flag) : 0;
}

int KidsRoomTileCommand(int button) {
  // Changing the set and opening the master class are allowed during a rated game, every other
  // tile is not. The answer is 1 because the click has been dealt with by the message.
  if (button != kTileSets && button != kTileStatus && KidsRatedGameRunning(CurrentGame())) return 1;
  switch (button) {
    case kTileLearnToPlay:
      return KidsRoomCommand(TheMainFrame(), kCommandShowCurriculum, 0);
    case kTileSets:
      PassOn(kCommandChessSet);
      return 1;
    case kTilePlayAGame:
      // No opponent is named, so the engine keeps the name carried over from the last game.
      NewKidsGame(nullptr);
      return 1;
    case kTileHelpMePlay:
      PassOn(kCommandQuickHint);
      return 1;
    case kTileStatus:
      ShowMasterClass(TheMainFrame());
      return 1;
    case kTileVarek:
      StartKidsLesson(kRoomKids, kListVarekGames);
      return 1;
    case kTileQuickStart:
      PassOn(kCommandQuickStartMyLevel);
      return 1;
    case kTileDrills:
      StartKidsLesson(kRoomKids, kListDrills);
      return 1;
    case kTileRatedGame:
      DispatchMenuCommand(TheMainFrame(), kCommandRatedGame, 0);
      return 1;
    // Tiles without a meaning in this room report 0.
    default:
      return 0;
  }
}

void InstallKidsRooms() {
  SetRoomHandlers(kRoomKidsAcademy, RoomHandlers{LeaveKidsAcademyRoom, EnterKidsAcademyRoom});
  SetRoomHandlers(kRoomKids, RoomHandlers{LeaveKidsRoom, EnterKidsRoom});
  TheBoardWindowHooks().kidsRoomBusy = [] {
    const int room = CurrentRoomId();
    // Any room but the two kids rooms gives false.
    return room == kRoomKidsAcademy ? KidsAcademyRoomBusy() : room == kRoomKids && KidsRoomBusy();
  };
  GameEndHooks().SetKidsRoomMenus = SetKidsRoomMenus;
  // Takes ownership of the game and must get one: it is started in the room and then freed here.
  TheRoomCommandServices().startKidsRoomGame = [](GameRecord* game) {
    StartLessonRoomGame(kRoomKids, game);
    DestroyGame(game);
  };
  // Games from files go through LoadKidsGame instead, which refuses an unfinished rated game.
  FileCommands().startKidsGame = LoadKidsGame;
  // A rated kids game needs the rated play, which the tournaments bring.
  SetRoomCommandNeed(kCommandRatedGame, [] { return false; });
}

}  // namespace qv
