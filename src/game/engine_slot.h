// A game's player slot: who plays a colour (or mentors the game), with the
// player's time control and, for a computer personality, its engine and what
// the engine last reported. The saved-game layout of a slot is a separate
// image; this is the in-memory record.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "chess/board.h"
#include "chess/clock_image.h"
#include "game/engine_connection.h"
#include "platform/text_encoding.h"

namespace qv {

struct Personality;

enum PlayerKind : std::int32_t {
  kHumanPlayer = 0,
  kEnginePlayer = 1,
  kInternetPlayer = 2,
  kRemotePlayer = 3,
};

// Slot roles: 1 White, 0 Black, 2 mentor.
constexpr int kRoleBlack = 0;
constexpr int kRoleWhite = 1;
constexpr int kRoleMentor = 2;

constexpr std::size_t kPlayerNameChars = 31;  // SetPlayerName keeps at most this many

// A player's name as a slot keeps it: the whole characters that fit in
// kPlayerNameChars bytes of the files' text (text_encoding.h).
inline std::string FitPlayerName(std::string_view name) {
  return FitFileText(name, kPlayerNameChars);
}

// Depth values that mark a move not searched by the engine.
constexpr std::int32_t kBookMoveDepth = 100001;
constexpr std::int32_t kTablebaseMoveDepth = 100002;

// What the slot's engine reader shares with the main thread: the number of
// the engine's last set-up. Every answer is stamped with it when it arrives,
// so an answer from before a later set-up (a move after a take-back) is known
// as stale.
struct EngineLink {
  std::atomic<std::uint32_t> generation{0};
};

// Pending-move kinds.
enum PendingMoveKind : std::int32_t {
  kPendingUndecided = 0,
  kPendingEngineMoves = 1,
  kPendingBookMove = 2,
  kPendingTablebaseMove = 3,
};

struct EngineSlot {
  std::string name;
  std::int32_t kind = kHumanPlayer;
  std::int32_t role = kRoleBlack;
  std::int32_t rating = 0;
  TimeControl timeControl;
  std::int32_t blindfold = 0;
  std::int32_t hiddenName = 0;
  Personality* personality = nullptr;  // owned; null for humans
  ThinkingLine lastLine;               // its ply is the depth; the score from White's point of view
  EngineStats lastStats;
  MoveRecord hintMove;
  MoveRecord pendingMove;
  std::int32_t pendingKind = kPendingUndecided;
  EngineConnection* connection = nullptr;  // owned; null while no engine runs
  std::shared_ptr<EngineLink> link;        // set while an engine runs
  bool restartedSilentEngine = false;      // its engine was restarted once for saying nothing
};

// Side code of engine connections and answers: 0 White, 1 Black, 2 mentor.
constexpr int SlotSideCode(const EngineSlot& slot) {
  return slot.role == kRoleWhite ? 0 : slot.role == kRoleBlack ? 1 : 2;
}

}  // namespace qv
