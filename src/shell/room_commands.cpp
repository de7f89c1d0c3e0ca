#include "shell/room_commands.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

#include "app/app_state.h"
#include "app/layout_file.h"
#include "app/settings.h"
#include "app/shell_utils.h"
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
#include "gui/clipboard/clipboard.h"
#include "gui/dialogs/message_box.h"
#include "gui/skin/skin_chooser.h"
#include "gui/util/shell_utils.h"
#include "platform/native_path.h"
#include "platform/profile_ini.h"
#include "platform/qt/app_event.h"
#include "shell/main_frame.h"
#include "shell/navigation_bar.h"
#include "shell/room_menus.h"
#include "shell/room_system.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

constexpr int kMemoBoardSlot = 27;
constexpr int kThinkingLinesSlot = 10;
constexpr int kMentorLinesSlot = 40;
constexpr int kCoachSlot = 18;
constexpr int kCurriculumSlot = 35;
// The database window redraws its game list in the new skin (RefreshDatabaseList).
constexpr std::uint32_t kDatabaseListRefresh = 0x8122;
constexpr int kProposedTutorialSlot = 45;
constexpr std::uint32_t kMemoBoardStop = 0x8119;
constexpr std::uint32_t kCopyLines = 0x401;
constexpr std::uint32_t kMentorLinesCopy = 0x40B;
constexpr int kUnfinishedResult = 15;
constexpr const char* kManualFile = "Quorvane\xC2\xAE Tidewater Edition Manual.pdf";
constexpr const char* kGlossaryFile = "data/hlp/Glossary.chm";

RoomCommandServices& CommandServices() {
  static RoomCommandServices services;
  return services;
}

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
  bool conditional;
};
constexpr SlotToggle kSlotToggles[] = {{32, 11, true},     {40032, 12, false}, {40034, 10, true},
                                       {40036, 15, true},  {40037, 9, true},   {40088, 8, true},
                                       {40181, 40, true},  {40233, 27, false}, {40235, 28, false},
                                       {40251, 5, false},  {40252, 6, false},  {40260, 19, true},
                                       {40261, 34, false}, {40502, 47, true},  {40503, 48, true},
                                       {40504, 49, true},  {40505, 50, true}};

void CoachCommand() {
  MainFrame* frame = TheMainFrame();
  RoomCommandServices& services = CommandServices();
  if (IsMenuCommandEnabled(frame, 40035) == 0) return;
  const int room = CurrentRoomId();
  const bool onlineRoom =
      room == kRoomOnline || room == kRoomOnlinePlay || room == kRoomLan || room == kRoomLanPlay;
  if (onlineRoom && IsMenuCommandEnabled(frame, 40250) == 0) return;
  if (room == kRoomKids) {
    ShowWindowSlot(5, kShowToggle);
  } else {
    if (WindowBySlot(kCoachSlot) == nullptr) return;
    if (room == kRoomOnline && services.onlineSessionFlags &&
        (services.onlineSessionFlags() & 0x100) != 0)
      return;
    ShowWindowSlot(kCoachSlot, kShowToggle);
  }
  ToggleMenuCommandCheck(frame, 40035);
  ToggleMenuCommandCheck(frame, 40250);
}

// The memo board gives up its own replay before the mentor looks at the game.
void StopMemoBoard() {
  SendToWindowSlot(kMemoBoardSlot, kMemoBoardStop, 1, 0);
}

void MentorOnPosition(GameRecord* game, bool mate) {
  StopMemoBoard();
  if (game == nullptr) return;
  Call(CommandServices().stopAutoReplay);
  Board88 board = game->board;
  MoveList moves;
  GenerateLegalMoves(board, moves, game->sideToMove);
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

void TakeBackResult(int answer, int textId, const char* fallback) {
  if (answer == -1) ShowStatusText(0, Text(textId, fallback));
}

void SwitchSides(GameRecord* game) {
  if (game == nullptr) return;
  const std::int32_t elapsed = MoveTimeOffset(*game);
  StopGameEngines(game);
  SwapPlayers(game);
  StartGameEngines(game);
  SetMoveTimeOffset(*game, elapsed);
  BroadcastToPanels(WM_QV_FLIPBOARD, 1, 0, true);
  PublishGameEvent(game, kEventGameReplaced);
}

void SaveCommand(GameRecord* game) {
  if (CurrentVariantType() != 0) {
    Tell("You can't save a multiplayer variant chess game.");
    return;
  }
  if (game == nullptr) return;
  const bool online = CommandServices().onlineConnected && CommandServices().onlineConnected();
  const bool unfinished = game->result == 0 || game->result == kUnfinishedResult;
  // A rated game is saved only once it has its result (or when the online
  // service keeps it).
  if ((game->flags & kRatedGame) != 0 && !online && unfinished) {
    Call(CommandServices().boardAside, false);
    Tell(Text(59984,
              "You must finish the game before trying to save it. You can however adjourn a "
              "rated game."));
    Call(CommandServices().boardAside, true);
    return;
  }
  Call(CommandServices().saveGameAs, nullptr, game);
}

void CopyDescription(EngineSlot& to, const EngineSlot& from) {
  to.name = from.name;
  to.kind = from.kind;
  to.role = from.role;
  to.rating = from.rating;
  to.timeControl = from.timeControl;
  to.blindfold = from.blindfold;
  to.hiddenName = from.hiddenName;
}

void Seat(EngineSlot& slot, const std::string& name, int kind) {
  slot.name = name;
  slot.kind = kind;
}

void QuickStart(int command) {
  RoomCommandServices& services = CommandServices();
  GameRecord* game = CurrentGame();
  UserRecord* user = CurrentUserRecord();
  if (game == nullptr || user == nullptr) return;
  Call(services.setCursorKind, 0);
  Call(services.quickStartQuiet);

  std::string opponent;
  switch (command) {
    case 40183: {
      const int rating = std::min(user->overallRating, 2500);
      Call(services.pickPersonalityByRating, rating - 200, rating + 200, opponent);
      break;
    }
    case 40184:
      Call(services.pickRandomFamousPlayer, opponent);
      break;
    case 40185:
      Call(services.pickPersonalityByRating, 1900, 2300, opponent);
      break;
    case 40186:
      Call(services.pickPersonalityByRating, 1500, 1900, opponent);
      break;
    case 40187:
      Call(services.pickPersonalityByRating, 1100, 1500, opponent);
      break;
    default:
      Call(services.pickPersonalityByRating, 800, 1100, opponent);
      break;
  }
  // Without an opponent the current game stays.
  if (opponent.empty()) {
    Call(services.setCursorKind, 2);
    return;
  }

  EngineSlot white, black, mentor;
  CopyDescription(white, game->white);
  CopyDescription(black, game->black);
  CopyDescription(mentor, game->mentor);
  const std::string userName = FixedText(user->name);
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
    if (RandomBelow(2) == 0) {
      Seat(white, opponent, kEnginePlayer);
      Seat(black, userName, kHumanPlayer);
    } else {
      Seat(white, userName, kHumanPlayer);
      Seat(black, opponent, kEnginePlayer);
      humanWhite = true;
    }
  }
  const bool humanBlack = black.kind == kHumanPlayer && !humanWhite;

  GameRecord* created = CreateGame(game->flags, nullptr, &white, &black, &mentor, &game->startBoard,
                                   nullptr, game->startSide, game->startMoveNumber, 0);
  if (created == nullptr) {
    Call(services.setCursorKind, 2);
    return;
  }
  const int room = CurrentRoomId();
  if ((room == kRoomGame || room == kRoomSetupBoard) && services.loadGameIntoRoom)
    services.loadGameIntoRoom(created);
  else if (room == kRoomKids && services.startKidsRoomGame)
    services.startKidsRoomGame(created);
  else
    DestroyGame(created);

  const bool whiteBottom = !services.isWhiteOnBottom || services.isWhiteOnBottom();
  if ((humanWhite && !whiteBottom) || (humanBlack && whiteBottom))
    BroadcastToPanels(WM_QV_FLIPBOARD, 1, 0, false);
  Call(services.setCursorKind, 2);
}

// Which of the beginner panels and tutorial windows were up before a layout
// change, so that they come back afterwards.
struct LessonState {
  bool curriculum = false;
  bool proposed = false;
  bool gameRoomPanel = false;
  bool academyPanel = false;
};

LessonState RememberLessonWindows() {
  LessonState state;
  state.curriculum = IsWindowSlotShown(kCurriculumSlot);
  state.proposed = IsWindowSlotShown(kProposedTutorialSlot);
  if (CommandServices().tutorialPanelShown) {
    state.gameRoomPanel = CommandServices().tutorialPanelShown(kRoomGame);
    state.academyPanel = CommandServices().tutorialPanelShown(kRoomAcademy);
  }
  Call(CommandServices().lessonWindows, false);
  return state;
}

void RestoreLessonWindows(const LessonState& state) {
  const int room = CurrentRoomId();
  if (room == kRoomKidsAcademy || room == kRoomAcademy) {
    if (state.curriculum) ShowWindowSlot(kCurriculumSlot, kShowShow);
    Call(CommandServices().lessonWindows, true);
  }
  if (room == kRoomGame && state.gameRoomPanel) {
    Call(CommandServices().setTutorialPanel, kRoomGame, true);
    ShowWindowSlot(kProposedTutorialSlot, kShowShow);
  }
  if (room == kRoomAcademy && state.academyPanel) {
    Call(CommandServices().showNavigationBar, false);
    if (state.proposed) ShowWindowSlot(kProposedTutorialSlot, kShowShow);
  }
}

void LoadLayoutCommand() {
  const LessonState lessons = RememberLessonWindows();
  std::string chosen;
  if (!CommandServices().layoutFileDialog ||
      CommandServices().layoutFileDialog(kFileOpenMode, chosen) == 0 || chosen.empty())
    return;
  const std::string user = UserLayoutFile();
  if (!user.empty()) {
    CopyFileOver(user, BackupLayoutFile());
    CopyFileOver(chosen, user);
  }
  ApplyLayoutFile(chosen);
  RestoreLessonWindows(lessons);
  Call(CommandServices().setCursorKind, 0);
  BroadcastToPanels(WM_QV_DISPLAYCHANGED, 0, 0, true);
}

void SaveLayoutCommand() {
  std::string chosen;
  if (!CommandServices().layoutFileDialog ||
      CommandServices().layoutFileDialog(kFileSaveMode, chosen) == 0 || chosen.empty())
    return;
  std::string existing;
  if (ReadWholeFile(ResolvePathCase(chosen), existing) &&
      ShowMessageBox(Text(273, "Okay to overwrite?"), kMbYesNo) != kIdYes)
    return;
  SaveLayoutFile(chosen);
}

void RestoreDefaultLayoutCommand() {
  const LessonState lessons = RememberLessonWindows();
  const DisplayMetrics display = CurrentDisplayMetrics();
  ApplyLayoutFile(ResolveDataPath(LayoutsFolder(),
                                  DefaultLayoutName(display.desktopWidth, display.desktopHeight)));
  RestoreLessonWindows(lessons);
  Call(CommandServices().setCursorKind, 0);
  if (CurrentRoomId() == kRoomDatabase)
    if (QWidget* database = WindowBySlot(3)) SendAppMessage(database, kDatabaseListRefresh);
  BroadcastToPanels(WM_QV_DISPLAYCHANGED, 0, 0, true);
}

void SwitchBoardDimension() {
  RoomInfo* room = RoomByIndex(CurrentRoomId());
  if (room == nullptr) return;
  if (GetProfileInt(GlobalIniPath(), "settings", "Only2DBoards", 0) != 0) return;
  const BoardSetNames names = ReadBoardSetNames("", CurrentRoomId(), false);
  const bool flat = CommandServices().showsFlatSet && CommandServices().showsFlatSet(room);
  const std::string& set = flat ? names.set : names.set2d;
  if (!set.empty()) Call(CommandServices().selectBoardSet, room, set);
}

void SendKeyUpToCoach(bool visibleNow, Qt::Key key) {
  QWidget* coach = WindowBySlot(kCoachSlot);
  if (coach == nullptr) return;
  if (visibleNow ? !coach->isVisible() : !IsWindowSlotShown(kCoachSlot)) return;
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QCoreApplication::sendEvent(coach, &release);
}

void AboutEngine(GameRecord* game) {
  const bool aside =
      game != nullptr && (game->flags & (kRatedGame | kTournamentGame)) != 0 && game->result == 0;
  if (aside) Call(CommandServices().boardAside, false);
  Call(CommandServices().pauseVoice);
  Tell(CommandServices().engineDescription ? CommandServices().engineDescription() : std::string());
  Call(CommandServices().resumeVoice);
  if (aside) Call(CommandServices().boardAside, true);
}

int NavigationRow(int command) {
  static constexpr int kRows[] = {1, 4, 9, 5, 2, 8, 11, 0};
  return kRows[command - 40200];
}

// ---- What each shared command needs -----------------------------------------------

using Commands = RoomCommandServices;

template <auto... Slots>
bool Filled() {
  return (static_cast<bool>(CommandServices().*Slots) && ...);
}

// A room row picks the navigation page's shortcut set: it needs the page.
bool NavigationRowReady() {
  return Filled<&Commands::selectNavigationRow>() && NavigationPageExists();
}

template <int Slot>
bool HasWindow() {
  return WindowBySlot(Slot) != nullptr;
}

bool ProgramFileExists(const char* name) {
  std::error_code error;
  return std::filesystem::is_regular_file(ResolveDataPath(ProgramFolder(), name), error);
}

struct CommandNeed {
  int command;
  bool (*ready)();
};

// Every shared command that calls into another subsystem or a tool window,
// with what it needs to do anything at all. The window toggles need their
// window (kSlotToggles).
constexpr CommandNeed kCommandNeeds[] = {
    // Files, clipboard, printing.
    {40013, Filled<&Commands::saveGameAs>},
    {40241, Filled<&Commands::savePgnTextAs>},
    {40162, Filled<&Commands::defaultPrinterExists, &Commands::printMoveList>},
    {40163, Filled<&Commands::defaultPrinterExists, &Commands::printBoardPosition>},
    {40164, Filled<&Commands::setUpPrinter>},
    {40085, Filled<&Commands::showGameInformation>},
    // Game actions.
    {40020, Filled<&Commands::moveNow>},
    {40021, Filled<&Commands::prepareEngineTurn>},
    {40022, Filled<&Commands::pauseGame>},
    {40024, Filled<&Commands::offerDraw>},
    {40025, Filled<&Commands::resignGame>},
    {40217, Filled<&Commands::speakMove>},
    {40359, Filled<&Commands::analysisSandbox>},
    {40361, Filled<&Commands::analysisSandbox>},
    {40362, Filled<&Commands::analysisSandbox>},
    {40183, Filled<&Commands::pickPersonalityByRating, &Commands::loadGameIntoRoom>},
    {40184, Filled<&Commands::pickRandomFamousPlayer, &Commands::loadGameIntoRoom>},
    {40185, Filled<&Commands::pickPersonalityByRating, &Commands::loadGameIntoRoom>},
    {40186, Filled<&Commands::pickPersonalityByRating, &Commands::loadGameIntoRoom>},
    {40187, Filled<&Commands::pickPersonalityByRating, &Commands::loadGameIntoRoom>},
    {40188, Filled<&Commands::pickPersonalityByRating, &Commands::loadGameIntoRoom>},
    // Mentor.
    {40026, Filled<&Commands::requestHint>},
    {40027, Filled<&Commands::toggleAdviceWindow>},
    {40028, Filled<&Commands::solveForMate>},
    {40029, Filled<&Commands::runGameAnalysis>},
    {40180, Filled<&Commands::setMentorLines, &Commands::stopMentorLines>},
    {40035, [] { return WindowBySlot(CurrentRoomId() == kRoomKids ? 5 : kCoachSlot) != nullptr; }},
    {40250, [] { return WindowBySlot(CurrentRoomId() == kRoomKids ? 5 : kCoachSlot) != nullptr; }},
    {40343, HasWindow<kProposedTutorialSlot>},
    {40328, HasWindow<kPocketSlot>},
    {40065, Filled<&Commands::toggleEngineMonitor>},
    {40066, Filled<&Commands::toggleEngineMonitor>},
    {40067, Filled<&Commands::toggleEngineMonitor>},
    // The bar and its rows are the 3D menu's navigation page.
    {40033,
     [] {
       return Filled<&Commands::navigationBarShown, &Commands::showNavigationBar>() &&
              NavigationPageExists();
     }},
    // Options.
    {12, Filled<&Commands::soundOptions>},
    {40030, Filled<&Commands::boardSettingsDialog>},
    {40087, Filled<&Commands::chooseBoardSet>},
    {40178, Filled<&Commands::wallpaperDialog>},
    {40279, Filled<&Commands::chooseAvatar>},
    {40149, Filled<&Commands::showEngineSettings>},
    {40179, Filled<&Commands::importXboardEngine>},
    {21, Filled<&Commands::editPersonality>},
    // The other dimension of the board needs the 3D board.
    {40354, [] { return static_cast<bool>(TheRoomServices().startBoardView); }},
    {40165, Filled<&Commands::layoutFileDialog>},
    {40166, Filled<&Commands::layoutFileDialog>},
    // Help: the manual and the glossary are files the program may lack.
    {40, [] { return ProgramFileExists(kManualFile); }},
    {40167, [] { return ProgramFileExists(kGlossaryFile); }},
    {40040, Filled<&Commands::engineDescription>},
    {40039, [] { return !WebSiteSetting().empty(); }},
    {41, Filled<&Commands::creditBox>},
    // Navigation rows (row 0 is the lobby, which needs nothing).
    {40200, NavigationRowReady},
    {40201, NavigationRowReady},
    {40202, NavigationRowReady},
    {40203, NavigationRowReady},
    {40204, NavigationRowReady},
    {40205, NavigationRowReady},
    {40206, NavigationRowReady},
};

std::map<int, std::function<bool()>>& AddedNeeds() {
  static std::map<int, std::function<bool()>> needs;
  return needs;
}

}  // namespace

bool RoomCommandReady(int command) {
  for (const CommandNeed& need : kCommandNeeds)
    if (need.command == command) return need.ready();
  for (const SlotToggle& toggle : kSlotToggles)
    if (toggle.command == command) return WindowBySlot(toggle.slot) != nullptr;
  const auto added = AddedNeeds().find(command);
  return added == AddedNeeds().end() || !added->second || added->second();
}

void SetRoomCommandNeed(int command, std::function<bool()> ready) {
  if (ready)
    AddedNeeds()[command] = std::move(ready);
  else
    AddedNeeds().erase(command);
}

void SetRoomCommandServices(RoomCommandServices services) {
  CommandServices() = std::move(services);
}

RoomCommandServices& TheRoomCommandServices() {
  return CommandServices();
}

void ToggleSlotCommand(int slot, int command, bool conditional) {
  if (conditional && WindowBySlot(slot) == nullptr) return;
  ShowWindowSlot(slot, kShowToggle);
  ToggleMenuCommandCheck(TheMainFrame(), command);
}

int HandleRoomCommand(QWidget* window, int command, std::intptr_t parameter) {
  RoomCommandServices& services = CommandServices();
  MainFrame* frame = TheMainFrame();
  GameRecord* game = CurrentGame();
  for (const SlotToggle& toggle : kSlotToggles) {
    if (toggle.command == command) {
      ToggleSlotCommand(toggle.slot, toggle.command, toggle.conditional);
      return 1;
    }
  }
  if (command >= 40153 && command <= 40158) {
    SetNotationStyle(command - 40153, true);
    UpdateRoomMenus();
    return 1;
  }
  if (command >= 40237 && command <= 40240) {
    SetCapturedPiecesStyle(command - 40237);
    UpdateRoomMenus();
    return 1;
  }
  if ((command >= 1002 && command <= 1009) || (command >= 2002 && command <= 2009)) {
    if (services.boardCommand) services.boardCommand(command);
    return 1;
  }
  if (command >= 40200 && command <= 40207) {
    const int row = NavigationRow(command);
    if (services.selectNavigationRow)
      services.selectNavigationRow(row);
    else if (row == 0)
      SwitchRoom(kRoomLobby);
    return 1;
  }
  if (command >= 40183 && command <= 40188) {
    QuickStart(command);
    return 1;
  }
  switch (command) {
    // Windows.
    case 40035:
    case 40250:
      CoachCommand();
      return 1;
    case 40328: {
      const int type = CurrentVariantType();
      if ((type == kPocketKnight2 || type == kPocketKnight3) && WindowBySlot(9) != nullptr)
        ToggleSlotCommand(kPocketSlot, 40328, false);
      return 1;
    }
    case 40033:
      if (IsMenuCommandEnabled(frame, 40033) == 0) return 1;
      Call(services.showNavigationBar,
           !(services.navigationBarShown && services.navigationBarShown()));
      ToggleMenuCommandCheck(frame, 40033);
      UpdateRoomMenus();
      return 1;
    case 40099:
      ToggleToolWindows();
      UpdateRoomMenus();
      if (QWidget* board = WindowBySlot(kBoardSlot)) board->setFocus();
      return 1;
    case 40343:
      if (CurrentRoomId() == kRoomGame && WindowBySlot(kProposedTutorialSlot) != nullptr) {
        ShowWindowSlot(kProposedTutorialSlot, kShowToggle);
        const int checked = ToggleMenuCommandCheck(frame, 40343);
        Call(services.setTutorialPanel, kRoomGame, checked != 0);
      }
      return 1;

    // Options.
    case 40180:
      SetBlunderAlertOn(BlunderAlertOn() != 0 ? 0 : 1);
      if (BlunderAlertOn() != 0)
        Call(services.setMentorLines, game);
      else
        Call(services.stopMentorLines);
      UpdateRoomMenus();
      return 1;
    case 11:
      BroadcastToPanels(WM_QV_FLIPBOARD, 1, 0, true);
      return 1;
    case 12:
      Call(services.soundOptions, frame);
      return 1;
    case 40030:
      if (RoomInfo* room = RoomByIndex(CurrentRoomId())) Call(services.boardSettingsDialog, room);
      return 1;
    case 40087:
      if (RoomInfo* room = RoomByIndex(CurrentRoomId())) Call(services.chooseBoardSet, room);
      return 1;
    case 40354:
      SwitchBoardDimension();
      return 1;
    case 40149:
      Call(services.showEngineSettings);
      return 1;
    case 40179:
      Call(services.importXboardEngine);
      return 1;
    case 21:
      Call(services.editPersonality);
      return 1;
    case 40178:
      if (RoomInfo* room = RoomByIndex(CurrentRoomId())) Call(services.wallpaperDialog, room);
      return 1;
    case 40190:
      ChooseSkin(frame);
      return 1;
    case 40279:
      Call(services.chooseAvatar);
      return 1;

    // Layouts.
    case 40165:
      LoadLayoutCommand();
      return 1;
    case 40166:
      SaveLayoutCommand();
      return 1;
    case 40182:
      RestoreDefaultLayoutCommand();
      return 1;

    // Game actions.
    case 40018: {
      Call(services.stopVoice);
      if (game == nullptr) return 1;
      int answer = 0;
      if (CurrentVariantType() == kProgressiveItalian)
        answer = services.progressiveTakeBack ? services.progressiveTakeBack(game) : 0;
      else
        answer = TakeBackTurn(game, TakeBackMove);
      TakeBackResult(answer, 232, "No more moves to take back.");
      return 1;
    }
    case 40320:
      Call(services.stopVoice);
      if (game != nullptr)
        TakeBackResult(TakeBackTurn(game, TakeBackAndDeleteMove), 232,
                       "No more moves to take back.");
      return 1;
    case 40019:
      Call(services.stopVoice);
      if (game != nullptr)
        TakeBackResult(ForwardMove(game, 1, false), 233, "No more moves to replay.");
      return 1;
    case 40020:
      Call(services.moveNow, game);
      return 1;
    case 40021:
      Call(services.prepareEngineTurn, game);
      return 1;
    case 40022:
      Call(services.pauseGame, game);
      return 1;
    case 40024:
      if (game != nullptr) Call(services.offerDraw, game);
      return 1;
    case 40025:
      if (!(services.onlineGameInProgress && services.onlineGameInProgress()))
        Call(services.resignGame, game);
      return 1;
    case 40031:
      SwitchSides(game);
      return 1;
    case 40217:
      if (game != nullptr && CurrentMove(game) != nullptr)
        Call(services.speakMove, game, game->sideToMove == kWhite ? kBlack : kWhite);
      return 1;
    case 40026:
    case 40028:
      MentorOnPosition(game, command == 40028);
      return 1;
    case 40027:
      Call(services.stopAutoReplay);
      Call(services.toggleAdviceWindow, game);
      return 1;
    case 40029:
      StopMemoBoard();
      Call(services.stopAutoReplay);
      Call(services.runGameAnalysis, game);
      return 1;
    case 40085:
      if (game != nullptr) Call(services.showGameInformation, game, true);
      return 1;
    case 40065:
    case 40066:
    case 40067:
      Call(services.toggleEngineMonitor, command == 40065   ? kRoleWhite
                                         : command == 40066 ? kRoleBlack
                                                            : kRoleMentor);
      return 1;
    case 40211:
    case 40212:
      SendToWindowSlot(kThinkingLinesSlot, kCopyLines, command == 40211 ? 0 : 1, 0);
      return 1;
    case 40213:
      SendToWindowSlot(kMentorLinesSlot, kMentorLinesCopy, 2, 0);
      return 1;
    case 40276:
    case 40277:
      SendKeyUpToCoach(command == 40276, command == 40276 ? Qt::Key_Space : Qt::Key_Tab);
      return 1;
    case 40359:
    case 40361:
    case 40362:
      Call(services.analysisSandbox, command);
      return 1;

    // Files, clipboard, printing.
    case 40013:
      SaveCommand(game);
      return 1;
    case 40241: {
      // The sender hands over a text made with new; it is ours to free.
      std::unique_ptr<std::string> text(reinterpret_cast<std::string*>(parameter));
      if (text != nullptr) Call(services.savePgnTextAs, *text);
      return 1;
    }
    case 40004:
      if (game != nullptr) CopyPgnToClipboard(frame, game);
      return 1;
    case 40008:
    case 40006:
      if (game != nullptr) CopyGameTextToClipboard(frame, game, command == 40006, false);
      return 1;
    case 40005:
      if (game != nullptr) CopyFenToClipboard(frame, game);
      return 1;
    case 40002:
      if (game != nullptr) CopyBoardTextToClipboard(frame, game->board);
      return 1;
    case 40003:
      if (game != nullptr) CopyPositionTextToClipboard(frame, game->board);
      return 1;
    case 40009:
      CopyBoardImageToClipboard(WindowBySlot(kBoardSlot));
      return 1;
    case 40162:
    case 40163:
      if (services.defaultPrinterExists && services.defaultPrinterExists())
        Call(command == 40162 ? services.printMoveList : services.printBoardPosition, frame, game);
      else
        Tell(Text(243, "There are no available printers."));
      return 1;
    case 40164:
      Call(services.setUpPrinter, frame);
      return 1;
    case 40168:
      Call(services.showDrillRecords);
      return 1;

    // Help and information.
    case 40: {
      const std::string manual = ResolveDataPath(ProgramFolder(), kManualFile);
      OpenDocument(manual.c_str(), 1);
      return 1;
    }
    case 41:
      Call(services.pauseVoice);
      Call(services.creditBox, frame);
      Call(services.resumeVoice);
      return 1;
    case 40039: {
      const std::string site = WebSiteSetting();
      if (!site.empty()) OpenUrl(site.c_str());
      return 1;
    }
    case 40040:
      AboutEngine(game);
      return 1;
    case 40167: {
      const std::string glossary = ResolveDataPath(ProgramFolder(), kGlossaryFile);
      OpenDocument(glossary.c_str(), 1);
      return 1;
    }

    // Accelerators kept from doing anything else.
    case 40222:
    case 40223:
    case 40224:
    case 40225:
      return 1;
    default:
      break;
  }
  (void)window;
  return 0;
}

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
