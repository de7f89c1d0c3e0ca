// A game in play, in replay or under analysis, and the program-wide table of
// open games with its current game.
//
// A GameRecord owns its move tree (whose cursor always matches `board` and
// `sideToMove`), its header with the start comments, its three player slots
// and its two clocks. It is created unregistered; the room that shows it
// registers it in the open-game table, which holds at most 64 games.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "chess/board.h"
#include "chess/game_header.h"
#include "chess/move_tree.h"
#include "game/chess_clock.h"
#include "game/engine_slot.h"
#include "game/game_flags.h"
#include "platform/guid.h"

namespace qv {

// A per-move record of the post-game analysis, collected while the game runs.
struct MoveEvaluation {
  int ply = 0;
  int colour = 0;
  std::int32_t score = 0;
};

struct GameRecord final : ClockGame {
  GameRecord();
  ~GameRecord() override;
  GameRecord(const GameRecord&) = delete;
  GameRecord& operator=(const GameRecord&) = delete;

  GameGuid guid;
  std::uint32_t hidden = 0;
  std::uint32_t flags = 0;
  GameHeader header;
  EngineSlot white, black, mentor;
  ChessClock whiteClock, blackClock;
  MoveTree* tree = nullptr;  // owned
  Board88 board;
  Board88 startBoard;
  std::uint8_t sideToMove = kWhite;
  std::uint8_t startSide = kWhite;
  std::uint32_t mentorTasks = 0;
  std::int32_t mentorTaskCount = 0;
  std::int32_t mentorWord1 = 0;
  std::uint32_t mentorWord2 = 0;
  std::int32_t mentorLines = 0;
  void* blunderCheck = nullptr;
  std::int32_t startMoveNumber = 1;
  std::int32_t notationStyle = 0;
  std::int32_t result = 0;
  std::uint32_t scriptGameNumber = 0;
  std::uint32_t standardStart = 0;
  std::unique_ptr<std::vector<MoveEvaluation>> pgaList;  // only with the PGA setting on
  std::int32_t whiteAvatar = 0;
  std::int32_t blackAvatar = 0;
  std::uint32_t isMemoCopy = 0;
  std::uint32_t memoModeOn = 0;
  GameRecord* linkedGame = nullptr;
  std::uint32_t autoUpdate = 0;
  std::uint32_t autoSwitch = 0;
  std::uint32_t onlineWord = 0;
  std::uint32_t sandbox = 0;
  // The colour the running analysis sandbox plays for (16 or 32).
  std::uint8_t sandboxSide = kBlack;
  // Moves were played or deleted since the game was made, loaded or last
  // saved with its moves: closing it now would lose them.
  bool unsavedMoves = false;

  // The clocks' view of the game.
  std::uint32_t Now() const override;
  ChessClock& Clock(bool isWhite) override { return isWhite ? whiteClock : blackClock; }
  TimeControl SlotTimeControl(bool isWhite) const override;
  int SlotKind(bool isWhite) const override { return isWhite ? white.kind : black.kind; }
  std::uint32_t Flags() const override { return flags; }
  int Result() const override { return result; }
  bool IsGameOver() const override;
  bool Sandbox() const override { return sandbox != 0; }
  bool SandboxWhiteToMove() const override { return sandbox != 0 && sandboxSide == kWhite; }
  int StartSide() const override { return startSide; }
  int SideToMove() const override { return sideToMove; }
  int CursorPly() const override;
  std::vector<std::int32_t> MoveTimesFromStart(int plies) override;
  std::optional<std::int32_t> CurrentMoveTime() const override;
  void SetCurrentMoveTime(std::int32_t ms) override;
  bool IsEngineToMove() const override;
  ClockGame* MemoMainGame() override;
  void FinishGame(int code) override;
  bool ClosePromotionDialog() override;
  void ShowTimeElapsedNotice(int side, int textId) override;
  void RunMiniGameTimerSteps() override;
};

// The tick count the games' clocks read; tests and replays may install their own.
void SetGameTickSource(std::function<std::uint32_t()> source);

// The start side of the last created game (read by the variant code).
int LastCreatedStartSide();

// --- creating and destroying ---

// flags: game flags; headerSource: header to copy or null for the defaults;
// the three player descriptions may be null; startBoard null: the initial
// position; treeSource: tree to copy (cursor included) or null; startSide
// 16 or 32. Null when the record or its tree cannot be made. Not registered.
GameRecord* CreateGame(std::uint32_t flags, const GameHeader* headerSource,
                       const EngineSlot* whiteDescription, const EngineSlot* blackDescription,
                       const EngineSlot* mentorDescription, const Board88* startBoard,
                       MoveTree* treeSource, int startSide, int startMoveNumber, int result);
// The caller unregisters the game first.
void DestroyGame(GameRecord* game);
// slot 1 White, 0 Black, 2 mentor; other values do nothing. For an engine:
// the personality read result (or the book selection for White and Black).
// An engine player whose personality cannot be read becomes the default one.
bool SetUpPlayer(GameRecord* game, const EngineSlot* description, int slot);
inline constexpr const char* kDefaultPersonalityName = "Quorvane";
// True when a personality of that name can be read from the personalities folder.
bool PersonalityAvailable(const std::string& name);
void SwapPlayers(GameRecord* game);

// --- open games ---

constexpr int kMaxOpenGames = 64;
// Text shown when a room opens a game beyond the table's capacity.
constexpr const char* kTooManyGamesText =
    "Too many games are open. Close a game before opening another one.";

struct OpenGameEntry {
  GameGuid guid;
  GameRecord* game = nullptr;
  int room = 0;
};

struct OpenGameTable {
  int count = 0;
  GameRecord* current = nullptr;
  std::vector<OpenGameEntry> entries;
  std::mutex lock;
};

OpenGameTable& OpenGames();

// False when the table is full: the game is then not registered and the user
// is told (kTooManyGamesText); the caller keeps the game and destroys it.
bool RegisterGame(GameRecord* game, int room);
// A room's newly made game: registered, or destroyed (a null game or a full
// table) with false.
bool RegisterNewGame(GameRecord* game, int room);
void UnregisterGame(GameRecord* game);
void DestroyAllGames();
GameRecord* CurrentGame();
// Null is refused (the current game stays); returns the previous current game.
GameRecord* SetCurrentGame(GameRecord* game);
GameRecord* GameOfRoom(int room);
GameRecord* GameByGuid(const GameGuid& guid);

// --- questions ---

EngineSlot* SideToMoveSlot(GameRecord* game);
EngineSlot* OtherSideSlot(GameRecord* game);
bool IsHumanToMove(GameRecord* game);
bool IsEngineToMove(GameRecord* game);
bool IsEngineVersusEngine(GameRecord* game);
bool IsBlindfold(GameRecord* game, bool isWhite);
bool IsStandardStart(const GameRecord* game);
bool IsInitialPosition(const Board88* board);
bool CopyBoard(Board88* dst, const Board88* src);
void SetUpStartBoard(Board88& board, int arg);

// side 1 White, any other value Black.
const std::string& PlayerName(GameRecord* game, int side);
void SetPlayerName(GameRecord* game, int side, const std::string& name);
void SetPlayerKind(GameRecord* game, int side, std::int8_t kind);

// --- comments of the game's moves ---

// The comment of a move of the game's tree, or null.
const char* GameMoveComment(GameRecord* game, const MoveRecord* move, int index);
MoveRecord* SetGameMoveComment(GameRecord* game, MoveRecord* move, const char* text, int index,
                               bool append);

}  // namespace qv
