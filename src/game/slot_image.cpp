/*
 * Converts a player slot to and from the fixed little-endian block kept in saved games, one field
 * at a time at explicit offsets, so the layout of EngineSlot in memory never matters. One table of
 * offsets serves both the writer and the current reader, which must stay mirror images of each
 * other. The readers for older blocks take fewer fields from their own layouts. Every reader
 * checks the length before it assigns anything, then finishes by clearing the slot's runtime
 * pointers.
 */
#include "game/slot_image.h"

#include "chess/byte_image.h"
#include "chess/move_image.h"

namespace qv {
namespace {

// These offsets are the file format: moving one makes existing saved games read wrongly. The name
// fills bytes 0 to 259, so the numbers start at 260.
constexpr std::size_t kKind = 260;
constexpr std::size_t kRole = 264;
constexpr std::size_t kRating = 268;
constexpr std::size_t kTimeType = 272;
constexpr std::size_t kBaseTime = 276;
constexpr std::size_t kMovesOrIncrement = 280;
constexpr std::size_t kSecondPeriod = 284;
constexpr std::size_t kBlindfold = 288;
constexpr std::size_t kHiddenName = 292;
// 296: personality word
constexpr std::size_t kLineLabel = 300;
constexpr std::size_t kLineLabelSize = 8;
constexpr std::size_t kLineDepth = 308;
constexpr std::size_t kLineScore = 312;
constexpr std::size_t kLineTime = 316;
constexpr std::size_t kLineNodes = 320;
constexpr std::size_t kLinePv = 324;
// Shared by two texts, and the offsets after each depend on it: 324 + 2048 = 2372 for kStatsTime,
// and 2392 + 2048 = 4440 for kHintMove.
constexpr std::size_t kLongTextSize = 2048;
constexpr std::size_t kStatsTime = 2372;
constexpr std::size_t kStatsNodes = 2376;
constexpr std::size_t kStatsPly = 2380;
constexpr std::size_t kStatsMovesLeft = 2384;
constexpr std::size_t kStatsTotalMoves = 2388;
constexpr std::size_t kStatsMoveText = 2392;
constexpr std::size_t kHintMove = 4440;
constexpr std::size_t kPendingMove = 4504;
// The last stored field: 4568 + 4 = 4572, and the unused word there brings the block to 4576
// bytes.
constexpr std::size_t kPendingKind = 4568;
// 4572: engine-connection word

void ForgetRuntimeLinks(EngineSlot& slot) {
  // Only the pointers are cleared; nothing they referred to is released here.
  slot.personality = nullptr;
  slot.connection = nullptr;
}

}  // namespace

void WriteSlotBlockImage(const EngineSlot& slot, std::span<std::uint8_t, kSlotBlockSize> out) {
  // Zeroing first gives the words at 296 and 4572 their value, since no line below writes them,
  // and keeps leftover buffer contents out of the file.
  std::fill(out.begin(), out.end(), std::uint8_t{0});
  // The limit of 259 characters keeps the last byte of the 260-byte field for the terminating
  // zero; the other text fields follow the same rule.
  PutTextField(out, 0, kSlotNameField, slot.name, kSlotNameField - 1);
  PutI32LE(out, kKind, slot.kind);
  PutI32LE(out, kRole, slot.role);
  PutI32LE(out, kRating, slot.rating);
  PutI32LE(out, kTimeType, slot.timeControl.type);
  PutI32LE(out, kBaseTime, slot.timeControl.base);
  PutI32LE(out, kMovesOrIncrement, slot.timeControl.movesOrIncrement);
  PutI32LE(out, kSecondPeriod, slot.timeControl.secondPeriod);
  PutI32LE(out, kBlindfold, slot.blindfold);
  PutI32LE(out, kHiddenName, slot.hiddenName);
  PutTextField(out, kLineLabel, kLineLabelSize, slot.lastLine.label, kLineLabelSize - 1);
  PutI32LE(out, kLineDepth, slot.lastLine.depth);
  PutI32LE(out, kLineScore, slot.lastLine.score);
  PutI32LE(out, kLineTime, slot.lastLine.time);
  PutU32LE(out, kLineNodes, slot.lastLine.nodes);
  PutTextField(out, kLinePv, kLongTextSize, slot.lastLine.pv, kLongTextSize - 1);
  PutI32LE(out, kStatsTime, slot.lastStats.time);
  PutU32LE(out, kStatsNodes, slot.lastStats.nodes);
  PutI32LE(out, kStatsPly, slot.lastStats.ply);
  PutI32LE(out, kStatsMovesLeft, slot.lastStats.movesLeft);
  PutI32LE(out, kStatsTotalMoves, slot.lastStats.totalMoves);
  PutTextField(out, kStatsMoveText, kLongTextSize, slot.lastStats.currentMove, kLongTextSize - 1);
  // The output span has a fixed size, so a move range reaching past the block would fail to
  // compile.
  WriteMoveImage(slot.hintMove, out.subspan<kHintMove, kMoveImageSize>());
  WriteMoveImage(slot.pendingMove, out.subspan<kPendingMove, kMoveImageSize>());
  PutI32LE(out, kPendingKind, slot.pendingKind);
}

std::array<std::uint8_t, kSlotBlockSize> SlotBlockImageBytes(const EngineSlot& slot) {
  std::array<std::uint8_t, kSlotBlockSize> bytes{};
  WriteSlotBlockImage(slot, bytes);
  return bytes;
}

bool ReadSlotBlockImage(std::span<const std::uint8_t> bytes, EngineSlot& slot) {
  // A longer span is accepted and only its first 4576 bytes are used. This one check covers every
  // offset below, including the subspan calls.
  if (bytes.size() < kSlotBlockSize) return false;
  slot.name = GetTextField(bytes, 0, kSlotNameField - 1);
  slot.kind = GetI32LE(bytes, kKind);
  slot.role = GetI32LE(bytes, kRole);
  slot.rating = GetI32LE(bytes, kRating);
  slot.timeControl.type = GetI32LE(bytes, kTimeType);
  slot.timeControl.base = GetI32LE(bytes, kBaseTime);
  slot.timeControl.movesOrIncrement = GetI32LE(bytes, kMovesOrIncrement);
  slot.timeControl.secondPeriod = GetI32LE(bytes, kSecondPeriod);
  slot.blindfold = GetI32LE(bytes, kBlindfold);
  slot.hiddenName = GetI32LE(bytes, kHiddenName);
  slot.lastLine.label = GetTextField(bytes, kLineLabel, kLineLabelSize - 1);
  slot.lastLine.depth = GetI32LE(bytes, kLineDepth);
  slot.lastLine.score = GetI32LE(bytes, kLineScore);
  slot.lastLine.time = GetI32LE(bytes, kLineTime);
  slot.lastLine.nodes = GetU32LE(bytes, kLineNodes);
  slot.lastLine.pv = GetTextField(bytes, kLinePv, kLongTextSize - 1);
  slot.lastStats.time = GetI32LE(bytes, kStatsTime);
  slot.lastStats.nodes = GetU32LE(bytes, kStatsNodes);
  slot.lastStats.ply = GetI32LE(bytes, kStatsPly);
  slot.lastStats.movesLeft = GetI32LE(bytes, kStatsMovesLeft);
  slot.lastStats.totalMoves = GetI32LE(bytes, kStatsTotalMoves);
  slot.lastStats.currentMove = GetTextField(bytes, kStatsMoveText, kLongTextSize - 1);
  ReadMoveImage(bytes.subspan(kHintMove, kMoveImageSize), slot.hintMove);
  ReadMoveImage(bytes.subspan(kPendingMove, kMoveImageSize), slot.pendingMove);
  slot.pendingKind = GetI32LE(bytes, kPendingKind);
  ForgetRuntimeLinks(slot);
  return true;
}

bool ReadSlotBlockImageV8(std::span<const std::uint8_t> bytes, EngineSlot& slot) {
  if (bytes.size() < kSlotBlockSizeV8) return false;
  slot.name = GetTextField(bytes, 0, kSlotNameField - 1);
  slot.kind = GetI32LE(bytes, kKind);
  slot.role = GetI32LE(bytes, kRole);
  slot.rating = GetI32LE(bytes, kRating);
  // A literal because the layouts differ: in the current block 284 is kSecondPeriod and the
  // blindfold flag is at 288.
  slot.blindfold = GetI32LE(bytes, 284);
  ForgetRuntimeLinks(slot);
  return true;
}

bool ReadSlotBlockImageV7(std::span<const std::uint8_t> bytes, EngineSlot& slot) {
  if (bytes.size() < kSlotBlockSizeV7) return false;
  slot.kind = GetI32LE(bytes, 0);
  slot.role = GetI32LE(bytes, 4);
  slot.rating = GetI32LE(bytes, 8);
  // The name comes last here, after three 4-byte numbers: 276 - 12 = 264 bytes, so at most 263
  // characters.
  slot.name = GetTextField(bytes, 12, kSlotBlockSizeV7 - 12 - 1);
  // This block stores no such flag, so it is reset rather than left at whatever the slot held
  // before.
  slot.blindfold = 0;
  ForgetRuntimeLinks(slot);
  return true;
}

}  // namespace qv
