#include "lessons/room_games.h"

#include "app/settings.h"
#include "app/window_table.h"
#include "chess/move_tree.h"
#include "game/game_events.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "game/submit_move.h"
#include "platform/app_messages.h"

namespace qv {
namespace {

// The academy's record: scripted positions on a board whose engines wait and
// whose clocks stand, so that a lesson moves the pieces itself.
constexpr std::uint32_t kAcademyRecordFlags =
    kClocksStopped | kEnginesWait | kScriptedGame | kPositionGame;

// What each room's start takes from the record.
struct RoomGameRule {
  int room;
  std::uint32_t clearedFlags;
  bool keepsMentor;
  bool keepsResult;
};
constexpr RoomGameRule kAcademyRule{kRoomAcademy, kRatedGame | kOnlineGame, true, false};
constexpr RoomGameRule kLibraryRule{kRoomLibrary, kRatedGame | kOnlineGame, true, false};
constexpr RoomGameRule kKidsAcademyRule{kRoomKidsAcademy, kOnlineGame, false, true};
constexpr RoomGameRule kKidsRoomRule{kRoomKids, kOnlineGame, false, true};

EngineSlot LocalPlayer(const EngineSlot& slot) {
  EngineSlot copy;
  copy.name = slot.name;
  copy.kind = slot.kind > 1 ? kHumanPlayer : slot.kind;
  copy.role = slot.role;
  copy.rating = slot.rating;
  copy.timeControl = slot.timeControl;
  copy.blindfold = slot.blindfold;
  copy.hiddenName = slot.hiddenName;
  return copy;
}

EngineSlot RoomPlayerSlot(const RoomPlayer& player, int role) {
  EngineSlot slot;
  slot.name = FitPlayerName(player.name);
  slot.role = role;
  slot.kind = player.kind == kEnginePlayer ? kEnginePlayer : kHumanPlayer;
  slot.timeControl = {player.timeControlKind, player.mainTime, player.secondValue,
                      player.thirdValue};
  return slot;
}

// Empties the record and seats the room's remembered players.
void ResetRecord(GameRecord& record, int room) {
  DestroyMoveTree(record.tree);
  record.tree = nullptr;
  record.flags = 0;
  record.header = GameHeader{};
  record.mentor = EngineSlot{};
  record.board = Board88{};
  record.startBoard = Board88{};
  record.result = 0;
  RoomPlayer white;
  RoomPlayer black;
  LoadRoomPlayers(&white, &black, room);
  record.white = RoomPlayerSlot(white, kRoleWhite);
  record.black = RoomPlayerSlot(black, kRoleBlack);
  record.startSide = record.sideToMove = kWhite;
  record.startMoveNumber = 1;
}

GameRecord* InitKidsRecord(GameRecord* record, int room) {
  if (record == nullptr) return nullptr;
  ResetRecord(*record, room);
  record->flags = kPlainGame;
  SetUpStartBoard(record->startBoard, 0);
  record->board = record->startBoard;
  return record;
}

bool EmptyBoard(const Board88& board) {
  for (int rank = 0; rank < 8; ++rank)
    for (int file = 0; file < 8; ++file)
      if (board[rank * 16 + file] != 0) return false;
  return true;
}

// Replaces the room's game by the new one: the old one is stopped and closed.
GameRecord* ReplaceRoomGame(GameRecord* game, int room) {
  if (GameRecord* old = GameOfRoom(room)) {
    StopGameEngines(old);
    UnregisterGame(old);
    DestroyGame(old);
  }
  if (!RegisterGame(game, room)) {
    DestroyGame(game);
    return nullptr;
  }
  StartGameEngines(game);
  PublishGameEvent(game, kEventGameReplaced);
  return game;
}

GameRecord* StartRoomGame(const GameRecord* record, const RoomGameRule& rule) {
  if (record == nullptr) return nullptr;
  const std::uint32_t flags = record->flags & ~rule.clearedFlags;
  const EngineSlot white = LocalPlayer(record->white);
  const EngineSlot black = LocalPlayer(record->black);
  const EngineSlot mentor = LocalPlayer(record->mentor);
  // A record without a mentor leaves the new game's mentor slot as it is made.
  const EngineSlot* mentorSlot =
      rule.keepsMentor && !record->mentor.name.empty() ? &mentor : nullptr;
  // A record that set no position starts from the initial one.
  const Board88* start = EmptyBoard(record->startBoard) ? nullptr : &record->startBoard;
  GameRecord* game =
      CreateGame(flags, &record->header, &white, &black, mentorSlot, start, record->tree,
                 record->startSide, record->startMoveNumber, rule.keepsResult ? record->result : 0);
  if (game == nullptr) return nullptr;
  return ReplaceRoomGame(game, rule.room);
}

}  // namespace

GameRecord* InitGameRecord(GameRecord* record) {
  if (record == nullptr) return nullptr;
  ResetRecord(*record, kRoomAcademy);
  record->flags = kAcademyRecordFlags;
  return record;
}

GameRecord* InitKidsGameRecord(GameRecord* record) {
  return InitKidsRecord(record, kRoomKidsAcademy);
}

GameRecord* InitKidsRoomGameRecord(GameRecord* record) {
  return InitKidsRecord(record, kRoomKids);
}

GameRecord* StartAcademyGame(const GameRecord* record) {
  return StartRoomGame(record, kAcademyRule);
}

GameRecord* StartKidsAcademyGame(const GameRecord* record) {
  return StartRoomGame(record, kKidsAcademyRule);
}

GameRecord* StartKidsRoomGame(const GameRecord* record) {
  return StartRoomGame(record, kKidsRoomRule);
}

GameRecord* StartLibraryRoomGame(const GameRecord* record) {
  return StartRoomGame(record, kLibraryRule);
}

}  // namespace qv
