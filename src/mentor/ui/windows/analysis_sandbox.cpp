#include "mentor/ui/windows/analysis_sandbox.h"

#include <QToolButton>
#include <chrono>
#include <utility>
#include <vector>

#include "anim3d/page_services.h"
#include "app/app_state.h"
#include "app/window_table.h"
#include "board/board_window.h"
#include "board/panels/game_status_window.h"
#include "board/panels/panel_hooks.h"
#include "chess/move_tree.h"
#include "chess/variants.h"
#include "game/game_cursor.h"
#include "game/game_events.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "game/submit_move.h"
#include "gui/sound/sound_layer.h"
#include "net/network_state.h"
#include "platform/app_messages.h"
#include "platform/gui_thread.h"
#include "shell/main_frame.h"
#include "shell/room_commands.h"
#include "shell/room_menus.h"
#include "shell/room_system.h"
#include "shell/sound/event_sounds.h"
#include "shell/window_slots.h"

namespace qv {

namespace {

constexpr int kIdleTimeLeft = 86400;  // 24 hours: no limit while idle

StopwatchClocks& Clocks() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static StopwatchClocks clocks;
  return clocks;
}

std::uint32_t NowMs() {
  if (Clocks().milliseconds) return Clocks().milliseconds();
  using namespace std::chrono;
  return static_cast<std::uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::int64_t NowSeconds() {
  if (Clocks().calendarSeconds) return Clocks().calendarSeconds();
  return static_cast<std::int64_t>(std::time(nullptr));
}

QWidget* StatusWindow() {
  return WindowBySlot(kGameStatusSlot);
}

void StopVoiceNow() {
  if (Services().StopVoice) Services().StopVoice();
}

// The local player has White in a network game when "this program hosts"
// and "the host plays White" agree.
int LocalNetworkColour() {
  const bool host = NetworkIsSessionHost();
  const bool hostWhite = NetworkActiveSessionInfo().hostPlaysWhite != 0;
  return host == hostWhite ? kWhite : kBlack;
}

bool NetworkGameRunning() {
  return NetworkIsOnlineGame() || NetworkIsLanGame();
}

void SetAnalysisMenu(bool clear, bool analyze, bool quit) {
  QMenu* menu = MenuOfWindow(TheMainFrame());
  if (menu == nullptr) return;
  SetMenuCommandEnabledOfMenu(menu, kCommandSandboxClearMoves, clear);
  SetMenuCommandEnabledOfMenu(menu, kCommandSandboxAnalyze, analyze);
  SetMenuCommandEnabledOfMenu(menu, kCommandSandboxQuit, quit);
}

}  // namespace

void SetStopwatchClocks(StopwatchClocks clocks) {
  Clocks() = std::move(clocks);
}

// --- the stopwatch ---

void Stopwatch::Reset() {
  running_ = false;
  startTicks_ = 0;
  startTime_ = 0;
}

void Stopwatch::Start() {
  if (running_) return;
  running_ = true;
  startTicks_ = NowMs();
  startTime_ = NowSeconds();
}

double Stopwatch::Elapsed() const {
  const std::int64_t seconds = NowSeconds() - startTime_;
  if (seconds >= 3600) return static_cast<double>(seconds);
  return static_cast<double>(NowMs() - startTicks_) / 1000.0;
}

// --- the sandbox ---

void AnalysisSandbox::TreeDeleter::operator()(MoveTree* tree) const {
  DestroyMoveTree(tree);
}

AnalysisSandbox::AnalysisSandbox() {
  stopwatch_.Reset();
}

AnalysisSandbox::~AnalysisSandbox() = default;

bool AnalysisSandbox::IsActive() const {
  const GameRecord* game = CurrentGame();
  return game != nullptr && game->sandbox != 0;
}

bool AnalysisSandbox::MayStart(GameRecord* game) const {
  if (game == nullptr || game->result != 0 || game->sandbox != 0 || game->tree == nullptr ||
      TreeMainLineLength(game->tree) < 1)
    return false;
  const int room = CurrentRoomId();
  if (room == kRoomOnline || room == kRoomLan) {
    if (!NetworkGameRunning() || game->sideToMove != LocalNetworkColour()) return false;
  }
  const EngineSlot& mover = game->sideToMove == kWhite ? game->white : game->black;
  return mover.kind != kEnginePlayer;
}

namespace {

// Adds copies of the children of `from` (a node of `source`), with their
// whole subtrees and comments, at the cursor of `target`, in their order.
// The walk needs no recursion; the cursor ends where it stood.
void GraftChildren(const MoveTreeNode* from, MoveTree* source, MoveTree* target) {
  struct Step {
    const MoveTreeNode* next;  // the child to add next
  };
  std::vector<Step> stack{{from->firstChild}};
  while (!stack.empty()) {
    Step& top = stack.back();
    if (top.next == nullptr) {
      stack.pop_back();
      if (!stack.empty()) TreeGoBack(target, false);
      continue;
    }
    const MoveTreeNode* child = top.next;
    top.next = child->nextSibling;
    if (TreeAddVariation(target, child->move, MoveTreeComments(source)) == nullptr) continue;
    stack.push_back({child->firstChild});
  }
}

const MoveTreeNode* CursorNode(const MoveTree* tree) {
  return tree->cursor != nullptr ? tree->cursor : &tree->root;
}

// Deletes the moves after the cursor: its line and every variation there.
void DeleteAfterCursor(MoveTree* tree) {
  while (TreeGoNext(tree) != nullptr)
    TreeDeleteCurrent(tree);
}

}  // namespace

// Everything after the start ply leaves the game (the line and its
// variations), kept whole with its comments so that Quit can put it back.
void AnalysisSandbox::CutAfterStart(GameRecord* game) {
  MoveTree* tree = game->tree;
  cutLine_.reset();
  {
    std::lock_guard<std::recursive_mutex> guard(tree->lock);
    if (TreeNextMove(tree) != nullptr) {
      cutLine_.reset(CreateMoveTree());
      if (cutLine_) GraftChildren(CursorNode(tree), tree, cutLine_.get());
    }
    DeleteAfterCursor(tree);
  }
  // The Game Status list is made again from the game (the cursor may stand
  // in a variation, where cutting the list's main line would not fit).
  RefreshGameStatus(StatusWindow());
}

// Puts the kept moves back after the start ply. The cursor stays there.
void AnalysisSandbox::RestoreCutLine(GameRecord* game) {
  if (!cutLine_) return;
  MoveTree* tree = game->tree;
  std::lock_guard<std::recursive_mutex> guard(tree->lock);
  if (TreeCursorPly(tree) == startPly_) GraftChildren(&cutLine_->root, cutLine_.get(), tree);
  cutLine_.reset();
}

void AnalysisSandbox::Start() {
  GameRecord* game = CurrentGame();
  if (!MayStart(game)) return;
  savedWhiteKind_ = game->white.kind;
  savedBlackKind_ = game->black.kind;
  game->sandbox = 1;
  game_ = game;
  unsavedMoves_ = game->unsavedMoves;
  startPly_ = TreeCursorPly(game->tree);
  mainLineLength_ = TreeMainLineLength(game->tree);
  CutAfterStart(game);
  game->white.kind = kHumanPlayer;
  game->black.kind = kHumanPlayer;
  startingMover_ = game->sideToMove;
  game->sandboxSide = startingMover_;
  stopwatch_.Start();
  tickValue_ = lastTickValue_ = 0;
  sidesSaved_ = 0;
  // The moves may be navigated; Quit gives the list its old state back.
  auto* status = qobject_cast<GameStatusWindow*>(StatusWindow());
  navigationWas_ = status == nullptr || status->Button(kFirstMove)->isEnabled();
  EnableMoveNavigation(status, true);
  EnableActiveMenus();
}

int AnalysisSandbox::AddMove(GameRecord* game, const MoveRecord& move) {
  if (game == nullptr || game->tree == nullptr) return 0;
  StopVoiceNow();
  // Moves go on at the end of the sandbox line only.
  if (TreeNextMove(game->tree) != nullptr || TreeCursorPly(game->tree) < startPly_) return 0;
  MoveRecord played = move;
  CompleteMoveFlags(game->board, game->sideToMove, &played, 1);
  if (played.flags == kMoveNotFound || (played.flags & kMoveIllegal) != 0) return -1;
  // No clock, engine, comment or network message: the move is only played
  // and shown (the board window shows it on the game event).
  if (qv::AddMove(game, &played) == nullptr) return 0;
  PublishGameEvent(game, moveEventDropped_ ? kEventUserMovePlayed : kEventMovePlayed);
  return 1;
}

void AnalysisSandbox::ReturnToStart() {
  GameRecord* game = CurrentGame();
  if (game == nullptr || game->sandbox == 0) return;
  GoToMove(game, startPly_, true);
  // The sandbox moves leave the tree and the list.
  if (CurrentPly(game) == startPly_) {
    std::lock_guard<std::recursive_mutex> guard(game->tree->lock);
    DeleteAfterCursor(game->tree);
    game->sideToMove = startingMover_;
  }
  RefreshGameStatus(StatusWindow());
}

void AnalysisSandbox::Quit() {
  GameRecord* game = CurrentGame();
  if (game == nullptr || game->sandbox == 0 || quitting_) return;
  quitting_ = true;
  StopVoiceNow();
  // Back to the start while both sides are still human, so that no engine
  // is taken for one waiting to move on the way; then the players return.
  ReturnToStart();
  game->white.kind = savedWhiteKind_;
  game->black.kind = savedBlackKind_;
  if (game == game_) {
    RestoreCutLine(game);
    game->unsavedMoves = unsavedMoves_;
  }
  cutLine_.reset();
  // The clocks go on from where they stood when analysis began.
  game->sandbox = 0;
  QWidget* status = StatusWindow();
  RefreshGameStatus(status);
  UpdateGameStatusClocks(true);
  if (auto* w = qobject_cast<GameStatusWindow*>(status))
    w->UpdateClock(game->sideToMove == kWhite ? kBlack : kWhite, true);
  SelectMoveListPly(status, startPly_);
  EnableMoveNavigation(status, navigationWas_);
  tickValue_ = lastTickValue_ = 0;
  stopwatch_.Stop();
  startPly_ = 0;
  mainLineLength_ = 0;
  game_ = nullptr;
  timeLeft_ = kIdleTimeLeft;
  sidesSaved_ = 0;
  EnableIdleMenus();
  quitting_ = false;
}

void AnalysisSandbox::Toggle() {
  if (IsActive())
    Quit();
  else
    Start();
}

void AnalysisSandbox::SaveSides() {
  GameRecord* game = CurrentGame();
  if (game == nullptr || game->sandbox == 0) return;
  if (sidesSaved_++ > 0) return;  // nested: the outer pair keeps the values
  savedStartSide_ = game->startSide;
  savedSideToMove_ = game->sideToMove;
  savedPly_ = CurrentPly(game);
}

void AnalysisSandbox::RestoreSides() {
  GameRecord* game = CurrentGame();
  if (game == nullptr || game->sandbox == 0 || sidesSaved_ == 0) return;
  if (--sidesSaved_ > 0) return;
  game->startSide = savedStartSide_;
  // The kept side to move, turned once for every ply the cursor moved.
  const bool turned = (CurrentPly(game) - savedPly_) % 2 != 0;
  game->sideToMove = turned ? OtherSide(savedSideToMove_) : savedSideToMove_;
}

void AnalysisSandbox::EnableActiveMenus() {
  SetAnalysisMenu(true, false, true);
}

void AnalysisSandbox::EnableIdleMenus() {
  SetAnalysisMenu(false, CurrentVariantType() == kStandardChess, false);
}

void AnalysisSandbox::UpdateMenus() {
  if (IsActive())
    EnableActiveMenus();
  else
    EnableIdleMenus();
}

int AnalysisSandbox::ElapsedSeconds() const {
  return stopwatch_.Running() ? static_cast<int>(stopwatch_.Elapsed()) : 0;
}

void AnalysisSandbox::Tick() {
  GameRecord* game = CurrentGame();
  int value = ElapsedSeconds();
  if (game != nullptr) {
    if (const std::optional<std::int32_t> ms = game->CurrentMoveTime()) value += *ms / 1000;
  }
  tickValue_ = value;
  if (tickValue_ == lastTickValue_) return;
  lastTickValue_ = tickValue_;
  if (IsAudioOff()) return;
  if (playTickSound)
    playTickSound();
  else
    PlaySoundEffect(WavFilePath("time4.wav"), 1.0f, 1);
}

AnalysisSandbox& TheAnalysisSandbox() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static AnalysisSandbox sandbox;
  return sandbox;
}

void InstallAnalysisSandbox() {
  TheRoomCommandServices().analysisSandbox = [](int command) {
    AnalysisSandbox& s = TheAnalysisSandbox();
    switch (command) {
      case kCommandSandboxClearMoves:
        s.ReturnToStart();
        break;
      case kCommandSandboxAnalyze:
        s.Start();
        break;
      case kCommandSandboxQuit:
        s.Quit();
        break;
      default:
        break;
    }
  };
  GameServices& services = Services();
  services.SandboxHandleMove = [](const MoveRecord& move, GameRecord* game) {
    return TheAnalysisSandbox().AddMove(game, move);
  };
  services.SandboxSaveSides = [] { TheAnalysisSandbox().SaveSides(); };
  services.SandboxRestoreSides = [] { TheAnalysisSandbox().RestoreSides(); };

  // The Game Status clock of the player who was to move counts the analysis.
  PanelHooks& panels = GamePanelHooks();
  panels.sandboxActive = [] { return TheAnalysisSandbox().IsActive(); };
  panels.sandboxStartingMover = [] { return TheAnalysisSandbox().StartingMover(); };
  panels.sandboxElapsedSeconds = [] { return TheAnalysisSandbox().ElapsedSeconds(); };
  panels.sandboxSetTimeLeft = [](int seconds) { TheAnalysisSandbox().SetTimeLeft(seconds); };
  panels.sandboxTick = [] { TheAnalysisSandbox().Tick(); };
  panels.sandboxQuit = [] { TheAnalysisSandbox().Quit(); };

  // The 3D menu's shortcut bars show and switch Analysis Mode.
  MenuPageServices& page = PageServices();
  page.sandboxActive = [] { return TheAnalysisSandbox().IsActive(); };
  page.runCommand = [run = page.runCommand](ShortcutTarget target, int command, int flag) {
    if (target == ShortcutTarget::kSandbox)
      TheAnalysisSandbox().Toggle();
    else if (run)
      run(target, command, flag);
  };

  // A new position or game state on the board ends the analysis.
  TheBoardWindowHooks().leaveAnalysisSandbox = [] { TheAnalysisSandbox().Quit(); };

  RoomServices& rooms = TheRoomServices();
  // The room timer ends the analysis once its time is used up.
  rooms.updateGameStatusClocks = [update = rooms.updateGameStatusClocks] {
    AnalysisSandbox& s = TheAnalysisSandbox();
    if (s.IsActive() && s.TimeLeft() <= 0) s.Quit();
    if (update) update();
  };
  // A room's menu shows the Analysis Mode states of the moment.
  rooms.updateRoomMenus = [menus = rooms.updateRoomMenus] {
    if (menus) menus();
    TheAnalysisSandbox().UpdateMenus();
  };
}

}  // namespace qv
