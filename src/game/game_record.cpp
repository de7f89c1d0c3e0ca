/*
 * Builds game records, seats their players, keeps the table of open games and answers who is to
 * move. CreateGame copies its sources into a new record, replays the moves to the cursor and fills
 * the slots through SetUpPlayer; registering then makes the game findable by guid or room. The
 * table is shared state behind a lock and also names the current game. DestroyGame does not take a
 * game out of the table, so a registered game has to be unregistered first.
 */
#include "game/game_record.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <iomanip>
#include <new>
#include <sstream>

#include "app/app_state.h"
#include "app/settings.h"
#include "app/text_table.h"
#include "app/users.h"
#include "app/window_table.h"
#include "chess/variants.h"
#include "game/engine/engine_player.h"
#include "game/game_cursor.h"
#include "game/game_result.h"
#include "game/game_services.h"
#include "game/personality.h"
#include "game/submit_move.h"
#include "platform/profile_ini.h"
#include "platform/shared_value.h"

namespace qv {
namespace {

// The clock the games read; a test sets its own. Any thread that holds a
// game may read it, so a new source replaces the old one whole and a reader
// keeps the one it took.
SharedValue<std::function<std::uint32_t()>>& TickSource() {
  static SharedValue<std::function<std::uint32_t()>> source;
  return source;
}

// Atomic: the database import's thread creates games beside the GUI thread.
std::atomic<int> g_lastCreatedStartSide{kWhite};

constexpr int kBannerTextId = 82;
// The personality of that name from the personalities folder, or null.
Personality* LoadPersonality(const std::string& name) {
  const std::string folder = PersonalitiesFolder();
  if (folder.empty()) return nullptr;
  // Freed here when reading fails; on success ownership passes to the caller, which for a player
  // is the slot.
  auto personality = std::make_unique<Personality>();
  if (!ReadPersonality(folder, name, *personality, CpuBenchmarkScore())) return nullptr;
  return personality.release();
}

}  // namespace

bool PersonalityAvailable(const std::string& name) {
  // The personality is read in full and dropped again, so true means that it can really be loaded,
  // not just that its name is known.
  const std::unique_ptr<Personality> personality(LoadPersonality(name));
  return personality != nullptr;
}

namespace {

EngineSlot* SlotByNumber(GameRecord* game, int slot) {
  switch (slot) {
    case kRoleWhite:
      return &game->white;
    case kRoleBlack:
      return &game->black;
    case kRoleMentor:
      return &game->mentor;
    default:
      return nullptr;
  }
}

std::string LocalTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#if defined(_WIN32)
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  // The form of the standard ctime text, without its line end.
  std::ostringstream text;
  text << std::put_time(&local, "%a %b %e %H:%M:%S %Y");
  return text.str();
}

// Every new game reads the engine version of the user's ini again, so that a
// change made outside the program takes effect with the next game.
void RefreshEngineVersion() {
  AppSettings* settings = TheAppSettings();
  if (settings == nullptr) return;
  int version = GetProfileInt(UserIniPath(), "engine", "EngineVersion", 0);
  // Threads are detected before the switch because case 3 keeps whatever was found, while the
  // other cases set one thread.
  if (version == 3) DetectEngineThreads(*settings);
  // A missing entry reads as 0 and counts as version 2, which leaves engine64Bit alone. Any other
  // unknown number, such as 7, ends up as version 1 with one thread and engine64Bit off.
  if (version == 0) version = 2;
  switch (version) {
    case 1:
      settings->engineThreads = 1;
      settings->engine64Bit = 0;
      break;
    case 2:
      settings->engineThreads = 1;
      break;
    case 3:
      break;
    default:
      version = 1;
      settings->engineThreads = 1;
      settings->engine64Bit = 0;
      break;
  }
  settings->engineVersion = version;
}

}  // namespace

// --- the record ---

GameRecord::GameRecord() = default;

GameRecord::~GameRecord() {
  // The slots' personalities are raw pointers and are not freed here; DestroyGame does that, so a
  // game with players must end through DestroyGame and not by a plain delete.
  DestroyMoveTree(tree);
}

void SetGameTickSource(std::function<std::uint32_t()> source) {
  TickSource().Replace(std::move(source));
}

std::uint32_t GameRecord::Now() const {
  const auto source = TickSource().Get();
  // An empty function falls back to the system's tick count.
  return *source ? (*source)() : SystemTickCount();
}

TimeControl GameRecord::SlotTimeControl(bool isWhite) const {
  return isWhite ? white.timeControl : black.timeControl;
}

bool GameRecord::IsGameOver() const {
  return qv::IsGameOver(const_cast<GameRecord*>(this));
}

int GameRecord::CursorPly() const {
  return TreeCursorPly(tree);
}

std::vector<std::int32_t> GameRecord::MoveTimesFromStart(int plies) {
  std::vector<std::int32_t> times;
  if (tree == nullptr) return times;
  std::lock_guard<std::recursive_mutex> guard(tree->lock);
  // Follows the first children from the root, whatever the cursor's place. The list ends with the
  // line: asking for 10 plies of a 6-move line gives 6 times.
  for (const MoveTreeNode* node = tree->root.firstChild;
       node != nullptr && static_cast<int>(times.size()) < plies; node = node->firstChild)
    times.push_back(static_cast<std::int32_t>(node->record.time));
  return times;
}

std::optional<std::int32_t> GameRecord::CurrentMoveTime() const {
  const MoveRecord* move = TreeCurrentMove(tree);
  if (move == nullptr) return std::nullopt;
  return static_cast<std::int32_t>(move->time);
}

void GameRecord::SetCurrentMoveTime(std::int32_t ms) {
  // With no current move the time is dropped silently. The cast to unsigned is undone on reading,
  // so a negative time comes back unchanged.
  if (MoveRecord* move = TreeCurrentMove(tree)) move->time = static_cast<std::uint32_t>(ms);
}

bool GameRecord::IsEngineToMove() const {
  return qv::IsEngineToMove(const_cast<GameRecord*>(this));
}

ClockGame* GameRecord::MemoMainGame() {
  // linkedGame points both ways, from main game to memo copy and back. Only a copy answers here; a
  // main game gives null even while it has a copy.
  return isMemoCopy != 0 ? linkedGame : nullptr;
}

// If White's flag falls while Black has a bare king, the code passed on is
// kDrawInsufficientMaterial. Codes other than the two time losses go through unchanged.
void GameRecord::FinishGame(int code) {
  // A fallen flag against a side that cannot mate is a draw.
  if ((code == kWhiteLostOnTime && !SideHasMatingMaterial(board, kBlack)) ||
      (code == kBlackLostOnTime && !SideHasMatingMaterial(board, kWhite)))
    code = kDrawInsufficientMaterial;
  qv::FinishGame(this, code);
}

bool GameRecord::ClosePromotionDialog() {
  return Services().ClosePromotionDialog && Services().ClosePromotionDialog();
}

void GameRecord::ShowTimeElapsedNotice(int side, int /*textId*/) {
  if (Services().ShowModelessMessageBoxTimed)
    Services().ShowModelessMessageBoxTimed(
        side == kWhite ? "White's time has elapsed" : "Black's time has elapsed", kMbOk, 120);
}

// While the board plays by mini-game rules, the clock update also drives the
// running mini-game: its level-end check or its attacker lights.
void GameRecord::RunMiniGameTimerSteps() {
  const GameServices& services = Services();
  if (services.MiniGameRunning && services.MiniGameRunning() && services.MiniGameTimerStep)
    services.MiniGameTimerStep();
}

int LastCreatedStartSide() {
  return g_lastCreatedStartSide;
}

// --- creating and destroying ---

GameRecord* CreateGame(std::uint32_t flags, const GameHeader* headerSource,
                       const EngineSlot* whiteDescription, const EngineSlot* blackDescription,
                       const EngineSlot* mentorDescription, const Board88* startBoard,
                       MoveTree* treeSource, int startSide, int startMoveNumber, int result) {
  // Held by the smart pointer until the end, so an early return frees the half-built record. The
  // early returns come before any player is seated, when deleting the record is enough.
  std::unique_ptr<GameRecord> game(new (std::nothrow) GameRecord);
  if (!game) return nullptr;
  NewGameGuid(game->guid);

  game->flags = flags;
  game->hidden = 0;
  game->notationStyle = NotationStyle();
  game->startMoveNumber = startMoveNumber;
  game->sideToMove = game->startSide = static_cast<std::uint8_t>(startSide);
  game->scriptGameNumber = 0;
  game->sandbox = 0;
  g_lastCreatedStartSide = startSide;

  if (headerSource != nullptr)
    CopyGameHeader(game->header, *headerSource);
  else
    InitGameHeader(game->header, LoadText(kBannerTextId));

  // The source tree is copied, so the caller keeps its own and the record frees only the copy.
  game->tree = treeSource != nullptr ? CopyMoveTree(treeSource) : CreateMoveTree();
  if (game->tree == nullptr) return nullptr;

  if (startBoard != nullptr)
    game->startBoard = *startBoard;
  else
    SetInitialPosition(game->startBoard);
  // This flag looks at the board alone; IsStandardStart also asks that White begins.
  game->standardStart = IsInitialPosition(&game->startBoard) ? 1 : 0;
  game->board = game->startBoard;

  // Replay the copied tree up to its cursor so that board and side match it.
  const int ply = TreeCursorPly(game->tree);
  // The board holds the start position, so the cursor must go back to 0 before stepping: a cursor
  // at ply 6 is reached again by six steps. A step that returns null ends the replay early.
  TreeGoToPly(game->tree, 0);
  for (int i = 0; i < ply; ++i)
    if (StepForward(game.get()) == nullptr) break;

  if (whiteDescription != nullptr) SetUpPlayer(game.get(), whiteDescription, kRoleWhite);
  if (blackDescription != nullptr) SetUpPlayer(game.get(), blackDescription, kRoleBlack);
  if (mentorDescription != nullptr) SetUpPlayer(game.get(), mentorDescription, kRoleMentor);

  // Comes after the players, since SetUpPlayer copies the time controls into the slots. The pause
  // keeps a game that is only created from using up time.
  ResetClocks(*game);
  PauseClock(*game);

  // Set after the replay and the clock reset, so the caller's result stands whatever those steps
  // did to it.
  game->result = result;
  if (PgaEnabled() != 0) game->pgaList = std::make_unique<std::vector<MoveEvaluation>>();
  game->isMemoCopy = game->memoModeOn = 0;
  game->linkedGame = nullptr;
  game->autoUpdate = Services().MemoBoardAutoUpdate && Services().MemoBoardAutoUpdate() ? 1 : 0;
  game->autoSwitch = Services().MemoBoardAutoSwitch && Services().MemoBoardAutoSwitch() ? 1 : 0;
  game->whiteClock.flagNotice = game->blackClock.flagNotice = false;

  RefreshEngineVersion();
  // Logged only when both players were described, as a game without them has no names worth
  // showing.
  if (whiteDescription != nullptr && blackDescription != nullptr && Services().DebugOutput)
    Services().DebugOutput("\n\nNew Game : " + game->white.name + " vs " + game->black.name +
                           " at " + LocalTimeText() + "\n");
  return game.release();
}

void DestroyGame(GameRecord* game) {
  if (game == nullptr) return;
  if (game == CurrentGame()) {
    // The memo board is told while the record is still whole, before engines stop and anything is
    // freed.
    SendToWindowSlot(kMemoBoardSlot, kMemoBoardGameDestroyed, 0, 0);
    StopGameEngines(game);
  }
  delete game->white.personality;
  delete game->black.personality;
  delete game->mentor.personality;
  // Cleared at once because the slots are still handed to StopEnginePlayer below, which must not
  // meet freed personalities.
  game->white.personality = game->black.personality = game->mentor.personality = nullptr;
  // StopGameEngines ran only if this was the current game; the engines of any other game are
  // stopped here.
  StopEnginePlayer(&game->white);
  StopEnginePlayer(&game->black);
  StopEnginePlayer(&game->mentor);
  game->header.FreeStartComments();
  game->pgaList.reset();

  // A main game takes its memo copy with it. Both links are cut before the nested call, so that
  // call finds no partner to follow back to this record.
  if (game->isMemoCopy == 0 && game->linkedGame != nullptr) {
    GameRecord* copy = game->linkedGame;
    game->linkedGame = nullptr;
    copy->linkedGame = nullptr;
    DestroyGame(copy);
  } else if (game->isMemoCopy != 0 && game->linkedGame != nullptr) {
    // A copy destroyed by itself leaves the main game alive and only clears its link, which would
    // otherwise point to freed memory.
    game->linkedGame->linkedGame = nullptr;
  }
  delete game;
}

bool SetUpPlayer(GameRecord* game, const EngineSlot* description, int slotNumber) {
  if (game == nullptr || description == nullptr) return false;
  EngineSlot* slot = SlotByNumber(game, slotNumber);
  if (slot == nullptr) return false;
  // The book numbers differ from the role numbers: White asks for 2, Black for 1, and 0 means that
  // the mentor gets no book.
  const int bookSlot = slotNumber == kRoleWhite ? 2 : slotNumber == kRoleBlack ? 1 : 0;

  // The slot owns its personality, so the old one goes before another is loaded. A human seated
  // after an engine is thus left without one.
  delete slot->personality;
  slot->personality = nullptr;

  slot->role = slotNumber;
  slot->rating = description->rating;
  slot->kind = description->kind;
  slot->timeControl = description->timeControl;
  slot->blindfold = description->blindfold;
  slot->hiddenName = description->hiddenName;
  slot->pendingKind = kPendingUndecided;
  // An empty name in the description keeps the name the slot already has.
  if (!description->name.empty()) slot->name = FitPlayerName(description->name);

  if (slot->kind == kEnginePlayer) {
    slot->personality = LoadPersonality(slot->name);
    // When the named personality cannot be loaded, the default one takes the seat and the slot's
    // name changes with it, so name and play still agree.
    if (slot->personality == nullptr) {
      slot->name = kDefaultPersonalityName;
      slot->personality = LoadPersonality(slot->name);
    }
    // For White and Black the answer depends on the book selection; for the mentor a loaded
    // personality is enough.
    if (bookSlot != 0)
      return SelectPersonalityBook(slot->personality, bookSlot, OpeningBooksFolder(),
                                   Services().OpeningBooks) != 0;
    return slot->personality != nullptr;
  }
  if (slot->kind == kHumanPlayer) {
    // The user record is needed only for its avatar and is freed at the end of this block.
    auto user = std::make_unique<UserRecord>();
    LoadUserRecord(slot->name, *user);
    const int avatar = user->avatarIndex;
    if (slotNumber == kRoleWhite)
      game->whiteAvatar = avatar;
    else
      game->blackAvatar = avatar;
  }
  return true;
}

void SwapPlayers(GameRecord* game) {
  if (game == nullptr) return;
  EngineSlot newWhite = game->white;
  EngineSlot newBlack = game->black;
  // The copies serve only as descriptions. Their pointers still belong to the game's slots, where
  // SetUpPlayer frees the old personalities and loads new ones by name.
  newWhite.personality = newBlack.personality = nullptr;
  newWhite.connection = newBlack.connection = nullptr;
  // Name, kind and rating change sides; time control, blindfold and hidden name stay with the
  // colour.
  std::swap(newWhite.name, newBlack.name);
  std::swap(newWhite.kind, newBlack.kind);
  std::swap(newWhite.rating, newBlack.rating);
  SetUpPlayer(game, &newWhite, kRoleWhite);
  SetUpPlayer(game, &newBlack, kRoleBlack);
  GameHeader& h = game->header;
  // White's tags (side 1) are saved first, because the setters below overwrite them with Black's
  // before Black gets them.
  const std::string elo = h.EloTag(1), title = h.PlayerTitleTag(1), country = h.CountryTag(1);
  h.SetEloTag(1, h.EloTag(0));
  h.SetEloTag(0, elo);
  h.SetPlayerTitleTag(1, h.PlayerTitleTag(0));
  h.SetPlayerTitleTag(0, title);
  h.SetCountryTag(1, h.CountryTag(0));
  h.SetCountryTag(0, country);
}

// --- open games ---

OpenGameTable& OpenGames() {
  static OpenGameTable table;
  return table;
}

bool RegisterNewGame(GameRecord* game, int room) {
  if (game == nullptr) return false;
  if (RegisterGame(game, room)) return true;
  // After false the game is gone and the caller must not touch it again. RegisterGame itself
  // leaves a refused game to its caller.
  DestroyGame(game);
  return false;
}

bool RegisterGame(GameRecord* game, int room) {
  if (game == nullptr) return false;
  OpenGameTable& table = OpenGames();
  {
    // The lock ends with this inner block, before the message box below: code run while the box is
    // open may ask for the current game, and a std::mutex cannot be taken twice by one thread.
    std::lock_guard<std::mutex> guard(table.lock);
    if (table.count < kMaxOpenGames) {
      // Games are looked up by guid, so a record without one gets it before it enters the table.
      if (IsNullGameGuid(&game->guid)) NewGameGuid(game->guid);
      table.entries.push_back({game->guid, game, room});
      ++table.count;
      // The first game registered becomes current by itself; later ones wait for SetCurrentGame.
      if (table.current == nullptr) table.current = game;
      return true;
    }
  }
  // A game that cannot be registered would never be current and its engine
  // answers would be dropped: the user is told instead of the game hanging.
  if (Services().ShowMessageBox) Services().ShowMessageBox(kTooManyGamesText, kMbOk);
  return false;
}

void UnregisterGame(GameRecord* game) {
  if (game == nullptr) return;
  OpenGameTable& table = OpenGames();
  std::lock_guard<std::mutex> guard(table.lock);
  // Matched by guid rather than by address, which is why the entry's own record is compared with
  // the current game below.
  auto it = std::find_if(table.entries.begin(), table.entries.end(),
                         [&](const OpenGameEntry& e) { return e.game->guid == game->guid; });
  if (it == table.entries.end()) return;
  GameRecord* removed = it->game;
  table.entries.erase(it);
  --table.count;
  // The longest registered game left takes over: with A, B and C open and A current, removing A
  // makes B current. With none left it is null.
  if (table.current == removed)
    table.current = table.entries.empty() ? nullptr : table.entries.front().game;
}

void DestroyAllGames() {
  OpenGameTable& table = OpenGames();
  // The lock is not held around the loop, since UnregisterGame takes it itself and it is not
  // recursive. Unregistering comes first because it reads the guid from the record, which must
  // still exist.
  while (!table.entries.empty()) {
    GameRecord* game = table.entries.front().game;
    UnregisterGame(game);
    DestroyGame(game);
  }
  std::lock_guard<std::mutex> guard(table.lock);
  table.entries.clear();
  table.count = 0;
  table.current = nullptr;
}

GameRecord* CurrentGame() {
  OpenGameTable& table = OpenGames();
  std::lock_guard<std::mutex> guard(table.lock);
  return table.current;
}

GameRecord* SetCurrentGame(GameRecord* game) {
  OpenGameTable& table = OpenGames();
  std::lock_guard<std::mutex> guard(table.lock);
  GameRecord* previous = table.current;
  // Null changes nothing, so the call then only reports the current game. The former game is
  // returned so that a caller can put it back.
  if (game != nullptr) table.current = game;
  return previous;
}

GameRecord* GameOfRoom(int room) {
  // Hidden games are passed over; of several visible games in a room the first registered one is
  // found.
  for (const OpenGameEntry& entry : OpenGames().entries)
    if (entry.room == room && entry.game->hidden == 0) return entry.game;
  return nullptr;
}

GameRecord* GameByGuid(const GameGuid& guid) {
  OpenGameTable& table = OpenGames();
  std::lock_guard<std::mutex> guard(table.lock);
  for (const OpenGameEntry& entry : table.entries)
    if (entry.game->guid == guid) return entry.game;
  return nullptr;
}

// --- questions ---

EngineSlot* SideToMoveSlot(GameRecord* game) {
  if (game == nullptr) return nullptr;
  // When SandboxWhiteToMove() holds, White's slot answers even with Black to move, and
  // IsHumanToMove and IsEngineToMove follow that answer.
  if (game->sideToMove == kWhite || game->SandboxWhiteToMove()) return &game->white;
  return &game->black;
}

EngineSlot* OtherSideSlot(GameRecord* game) {
  if (game == nullptr) return nullptr;
  return game->sideToMove == kWhite ? &game->black : &game->white;
}

bool IsHumanToMove(GameRecord* game) {
  const EngineSlot* slot = SideToMoveSlot(game);
  return slot != nullptr && slot->kind == kHumanPlayer;
}

bool IsEngineToMove(GameRecord* game) {
  const EngineSlot* slot = SideToMoveSlot(game);
  // The kind alone is not enough: an engine slot with no connection or personality does not count.
  // Before the engines start, neither this nor IsHumanToMove may be true.
  return slot != nullptr && slot->kind == kEnginePlayer && slot->connection != nullptr &&
         slot->personality != nullptr;
}

bool IsEngineVersusEngine(GameRecord* game) {
  // Goes by the kinds only, so it is already true before either engine is connected.
  return game != nullptr && game->white.kind == kEnginePlayer && game->black.kind == kEnginePlayer;
}

bool IsBlindfold(GameRecord* game, bool isWhite) {
  if (game == nullptr) return false;
  return (isWhite ? game->white.blindfold : game->black.blindfold) != 0;
}

bool IsStandardStart(const GameRecord* game) {
  return game != nullptr && game->startSide == kWhite && IsInitialPosition(&game->startBoard);
}

bool IsInitialPosition(const Board88* board) {
  if (board == nullptr) return false;
  Board88 initial;
  SetInitialPosition(initial);
  return *board == initial;
}

bool CopyBoard(Board88* dst, const Board88* src) {
  if (dst == nullptr || src == nullptr) return false;
  *dst = *src;
  return true;
}

void SetUpStartBoard(Board88& board, int arg) {
  // A running mini-game with its own start position decides alone; the return keeps the standard
  // and variant set-up from overwriting its board.
  if (Services().MiniGameRunning && Services().MiniGameRunning() &&
      Services().MiniGameStartPosition) {
    Services().MiniGameStartPosition(board, arg);
    return;
  }
  SetInitialPosition(board);
  // The shuffle variants (types 1 to 5) draw their own start.
  SetVariantStartPosition(board);
}

const std::string& PlayerName(GameRecord* game, int side) {
  // Static because a reference is returned. Otherwise the result refers to the slot's own name, so
  // it holds only while the game lives and shows later changes of that name.
  static const std::string empty;
  static const std::string unknown = "Unknown";
  if (game == nullptr) return empty;
  const EngineSlot& slot = side == 1 ? game->white : game->black;
  // A hidden name reads "Unknown" to every caller, including the proposed file name; the real one
  // stays in the slot.
  return slot.hiddenName != 0 ? unknown : slot.name;
}

void SetPlayerName(GameRecord* game, int side, const std::string& name) {
  if (game == nullptr) return;
  (side == 1 ? game->white : game->black).name = FitPlayerName(name);
}

// Changes the kind and nothing else. No personality is loaded or freed, so turning a human into a
// working engine player takes SetUpPlayer.
void SetPlayerKind(GameRecord* game, int side, std::int8_t kind) {
  if (game == nullptr) return;
  (side == 1 ? game->white : game->black).kind = kind;
}

const char* GameMoveComment(GameRecord* game, const MoveRecord* move, int index) {
  if (game == nullptr) return nullptr;
  return TreeMoveComment(game->tree, move, index);
}

MoveRecord* SetGameMoveComment(GameRecord* game, MoveRecord* move, const char* text, int index,
                               bool append) {
  // The tree is checked first because the lock is part of it. The lock is held for the whole
  // change, and being recursive it may already be held by this thread.
  if (game == nullptr || game->tree == nullptr) return nullptr;
  std::lock_guard<std::recursive_mutex> guard(game->tree->lock);
  return TreeSetMoveComment(game->tree, move, text, index, append);
}

}  // namespace qv
