#include "game/engine/slot_image.h"

#include "chess/byte_image.h"

namespace qv {
namespace {

// Offsets of the slot block.
constexpr std::size_t kName = 0;
constexpr std::size_t kNameSize = 260;
constexpr std::size_t kKind = 260;
constexpr std::size_t kRole = 264;
constexpr std::size_t kRating = 268;
constexpr std::size_t kTimeType = 272;
constexpr std::size_t kBaseTime = 276;
constexpr std::size_t kMovesOrIncrement = 280;
constexpr std::size_t kSecondPeriod = 284;
constexpr std::size_t kBlindfold = 288;
constexpr std::size_t kHiddenName = 292;
constexpr std::size_t kPersonalityRef = 296;
constexpr std::size_t kLineLabel = 300;
constexpr std::size_t kLineLabelSize = 8;
constexpr std::size_t kLineDepth = 308;
constexpr std::size_t kLineScore = 312;
constexpr std::size_t kLineTime = 316;
constexpr std::size_t kLineNodes = 320;
constexpr std::size_t kLinePv = 324;
constexpr std::size_t kTextSize = 2048;
constexpr std::size_t kStatsTime = 2372;
constexpr std::size_t kStatsNodes = 2376;
constexpr std::size_t kStatsPly = 2380;
constexpr std::size_t kStatsMovesLeft = 2384;
constexpr std::size_t kStatsTotalMoves = 2388;
constexpr std::size_t kStatsMove = 2392;
constexpr std::size_t kHintMove = 4440;
constexpr std::size_t kPendingMove = 4504;
constexpr std::size_t kPendingKind = 4568;
constexpr std::size_t kConnectionRef = 4572;

// Offsets of the move image.
constexpr std::size_t kMoveFrom = 0;
constexpr std::size_t kMoveTo = 1;
constexpr std::size_t kMoveComments = 4;
constexpr std::size_t kMoveText = 24;
constexpr std::size_t kMoveTime = 44;
constexpr std::size_t kMoveHash = 48;
constexpr std::size_t kMoveFlags = 52;
constexpr std::size_t kMoveCastling = 54;
constexpr std::size_t kImageEnPassant = 55;
constexpr std::size_t kMoveCapturedSquare = 56;
constexpr std::size_t kMoveCapturedPiece = 57;
constexpr std::size_t kMoveTag = 60;

}  // namespace

void WriteMoveImage(const MoveRecord& move, std::span<std::uint8_t, kMoveImageSize> out) {
  std::fill(out.begin(), out.end(), std::uint8_t{0});
  out[kMoveFrom] = move.from;
  out[kMoveTo] = move.to;
  for (std::size_t i = 0; i < kCommentSetCount; ++i)
    PutU32LE(out, kMoveComments + 4 * i, 0);
  PutRawTextField(out, kMoveText, sizeof move.text, UpToZero({move.text, sizeof move.text}),
                  sizeof move.text - 1);
  PutU32LE(out, kMoveTime, move.time);
  PutI32LE(out, kMoveHash, move.positionHash);
  out[kMoveFlags] = static_cast<std::uint8_t>(move.flags);
  out[kMoveFlags + 1] = static_cast<std::uint8_t>(move.flags >> 8);
  out[kMoveCastling] = move.undoCastling;
  out[kImageEnPassant] = move.undoEnPassant;
  out[kMoveCapturedSquare] = move.capturedSquare;
  out[kMoveCapturedPiece] = move.capturedPiece;
  PutI32LE(out, kMoveTag, move.tag);
}

bool ReadMoveImage(std::span<const std::uint8_t> bytes, MoveRecord& out) {
  if (bytes.size() < kMoveImageSize) return false;
  MoveRecord move;
  move.from = bytes[kMoveFrom];
  move.to = bytes[kMoveTo];
  move.time = GetU32LE(bytes, kMoveTime);
  move.positionHash = GetI32LE(bytes, kMoveHash);
  move.flags = static_cast<std::uint16_t>(bytes[kMoveFlags] | (bytes[kMoveFlags + 1] << 8));
  move.undoCastling = bytes[kMoveCastling];
  move.undoEnPassant = bytes[kImageEnPassant];
  move.capturedSquare = bytes[kMoveCapturedSquare];
  move.capturedPiece = bytes[kMoveCapturedPiece];
  move.tag = GetI32LE(bytes, kMoveTag);
  out = move;
  return true;
}

SlotImage EncodeSlotImage(const EngineSlot& slot) {
  SlotImage image{};
  std::span<std::uint8_t> out(image);
  PutTextField(out, kName, kNameSize, slot.name, kNameSize - 1);
  PutI32LE(out, kKind, slot.kind);
  PutI32LE(out, kRole, slot.role);
  PutI32LE(out, kRating, slot.rating);
  PutI32LE(out, kTimeType, slot.timeControl.type);
  PutI32LE(out, kBaseTime, slot.timeControl.base);
  PutI32LE(out, kMovesOrIncrement, slot.timeControl.movesOrIncrement);
  PutI32LE(out, kSecondPeriod, slot.timeControl.secondPeriod);
  PutI32LE(out, kBlindfold, slot.blindfold);
  PutI32LE(out, kHiddenName, slot.hiddenName);
  PutU32LE(out, kPersonalityRef, 0);
  PutRawTextField(out, kLineLabel, kLineLabelSize, slot.lastLine.label, kLineLabelSize - 1);
  PutI32LE(out, kLineDepth, slot.lastLine.ply);
  PutI32LE(out, kLineScore, slot.lastLine.score);
  PutI32LE(out, kLineTime, slot.lastLine.time);
  PutU32LE(out, kLineNodes, slot.lastLine.nodes);
  PutRawTextField(out, kLinePv, kTextSize, slot.lastLine.pv, kTextSize - 1);
  PutI32LE(out, kStatsTime, slot.lastStats.time);
  PutU32LE(out, kStatsNodes, slot.lastStats.nodes);
  PutI32LE(out, kStatsPly, slot.lastStats.ply);
  PutI32LE(out, kStatsMovesLeft, slot.lastStats.movesLeft);
  PutI32LE(out, kStatsTotalMoves, slot.lastStats.totalMoves);
  PutRawTextField(out, kStatsMove, kTextSize, slot.lastStats.moveText, kTextSize - 1);
  WriteMoveImage(slot.hintMove, out.subspan<kHintMove, kMoveImageSize>());
  WriteMoveImage(slot.pendingMove, out.subspan<kPendingMove, kMoveImageSize>());
  PutI32LE(out, kPendingKind, slot.pendingKind);
  PutU32LE(out, kConnectionRef, 0);
  return image;
}

bool DecodeSlotImage(std::span<const std::uint8_t> in, EngineSlot& slot) {
  if (in.size() < kSlotImageSize) return false;
  EngineSlot read;
  read.name = GetTextField(in, kName, kNameSize);
  read.kind = GetI32LE(in, kKind);
  read.role = GetI32LE(in, kRole);
  read.rating = GetI32LE(in, kRating);
  read.timeControl.type = GetI32LE(in, kTimeType);
  read.timeControl.base = GetI32LE(in, kBaseTime);
  read.timeControl.movesOrIncrement = GetI32LE(in, kMovesOrIncrement);
  read.timeControl.secondPeriod = GetI32LE(in, kSecondPeriod);
  read.blindfold = GetI32LE(in, kBlindfold);
  read.hiddenName = GetI32LE(in, kHiddenName);
  read.lastLine.label = GetRawTextField(in, kLineLabel, kLineLabelSize);
  read.lastLine.ply = GetI32LE(in, kLineDepth);
  read.lastLine.score = GetI32LE(in, kLineScore);
  read.lastLine.time = GetI32LE(in, kLineTime);
  read.lastLine.nodes = GetU32LE(in, kLineNodes);
  read.lastLine.pv = GetRawTextField(in, kLinePv, kTextSize);
  read.lastStats.time = GetI32LE(in, kStatsTime);
  read.lastStats.nodes = GetU32LE(in, kStatsNodes);
  read.lastStats.ply = GetI32LE(in, kStatsPly);
  read.lastStats.movesLeft = GetI32LE(in, kStatsMovesLeft);
  read.lastStats.totalMoves = GetI32LE(in, kStatsTotalMoves);
  read.lastStats.moveText = GetRawTextField(in, kStatsMove, kTextSize);
  ReadMoveImage(in.subspan(kHintMove, kMoveImageSize), read.hintMove);
  ReadMoveImage(in.subspan(kPendingMove, kMoveImageSize), read.pendingMove);
  read.pendingKind = GetI32LE(in, kPendingKind);
  read.personality = slot.personality;
  read.connection = slot.connection;
  read.link = slot.link;
  slot = std::move(read);
  return true;
}

}  // namespace qv
