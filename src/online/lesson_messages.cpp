/*
 * Turns spectator states, teaching steps, quiz questions and answers and computer sides into
 * payload bytes, and received frames into hook calls. The spectator message builds its bytes only
 * in Init, so SetState must come before it. Spectator and teaching payloads vary in length, so
 * PrepareReceive sizes storage_ before a frame is copied in; the other three use fixed storage.
 * Execute then decodes with the sender's context and either counts a refusal or passes the message
 * to its hook.
 */
#include "online/lesson_messages.h"

#include <algorithm>
#include <cstring>

namespace qv {
namespace {

void Put16(std::uint8_t* out, std::uint16_t value) {
  out[0] = static_cast<std::uint8_t>(value);
  out[1] = static_cast<std::uint8_t>(value >> 8);
}

// Shifts put the low byte first on any machine; a negative value cast to unsigned travels as two's
// complement, -1 as four 0xFF bytes.
void Put32(std::uint8_t* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A text into a fixed field, cut so that its terminator always fits.
void PutText(std::uint8_t* out, int width, const std::string& text) {
  std::memset(out, 0, static_cast<std::size_t>(width));
  // A field of 30 takes at most 29 bytes of text. The width must be at least 1, since width - 1
  // becomes an unsigned size.
  std::memcpy(out, text.data(), std::min<std::size_t>(text.size(), width - 1));
}

MessageSenderContext ContextOf(const LessonMessageHooks& hooks, std::uint16_t sender) {
  return hooks.senderContext ? hooks.senderContext(sender) : MessageSenderContext{};
}

void Refused(const LessonMessageHooks& hooks) {
  if (hooks.countRefused) hooks.countRefused();
}

// Variable payloads are sized to the frame before it is copied in, never
// beyond what the decoder could accept.
bool SizeFor(int type, int payloadLength, std::vector<std::uint8_t>& storage) {
  const ChessMessageRule* rule = FindChessMessageRule(type, MessageChannel::kSession);
  if (rule == nullptr || payloadLength < rule->minLength || payloadLength > rule->maxLength)
    return false;
  // assign may move the buffer, so callers must give SetStorage the pointer again; a refused
  // length leaves the old buffer as it was.
  storage.assign(static_cast<std::size_t>(payloadLength), 0);
  return true;
}

}  // namespace

std::vector<std::uint8_t> BuildSpectatorPayload(const SpectatorState& state, bool simul) {
  // The head carries this capped number, not state.moves.size(), so a list that was cut still
  // matches its count.
  const std::size_t moves = std::min<std::size_t>(state.moves.size(), kMaxSpectatorMoves);
  // In an exhibition 1 + 2 + 2 + 2 bytes make 7; otherwise 1 + 2 and two 32-bit times make 11.
  const std::size_t head = simul ? 7 : 11;
  const std::size_t rows = simul && state.withState ? state.rows.size() : 0;
  std::vector<std::uint8_t> out(
      head + (state.withState ? kSimulRowSize * rows + kMoveWireSize * moves : 0), 0);
  out[0] = state.withState ? 1 : 0;
  Put16(out.data() + 1, static_cast<std::uint16_t>(moves));
  if (simul) {
    Put16(out.data() + 3, static_cast<std::uint16_t>(rows));
    Put16(out.data() + 5, state.currentBoard);
  } else {
    Put32(out.data() + 3, static_cast<std::uint32_t>(state.elapsed));
    Put32(out.data() + 7, static_cast<std::uint32_t>(state.pauseAge));
  }
  if (!state.withState) return out;
  std::uint8_t* at = out.data() + head;
  // Row offsets are name 0, board 30, rating 32, elapsed 36, pause age 40 and found 44. The
  // pointer ends just past the last row, where the move records start; with no rows they follow
  // the head.
  for (std::size_t i = 0; i < rows; ++i, at += kSimulRowSize) {
    const SimulRowWire& row = state.rows[i];
    PutText(at, 30, row.name);
    Put16(at + 30, row.boardId);
    Put32(at + 32, row.rating);
    Put32(at + 36, static_cast<std::uint32_t>(row.elapsed));
    Put32(at + 40, static_cast<std::uint32_t>(row.pauseAge));
    Put32(at + 44, row.found ? 1 : 0);
  }
  for (std::size_t i = 0; i < moves; ++i, at += kMoveWireSize)
    state.moves[i].Write(at);
  return out;
}

// With 450 steps, first = 0 packs 200 and returns 250, first = 200 returns 50, and first = 400
// packs the last 50 and returns 0. The next first is steps.size() minus the result.
int BuildTeachPayload(std::span<const TeachStepWire> steps, int first, bool restart,
                      std::vector<std::uint8_t>& out) {
  const int total = static_cast<int>(steps.size());
  // A first beyond the end gives an empty chunk of three bytes with nothing left, not a negative
  // count.
  first = std::clamp(first, 0, total);
  const int count = std::min(total - first, kMaxTeachSteps);
  out.assign(3 + 5 * static_cast<std::size_t>(count), 0);
  out[0] = restart ? 1 : 0;
  Put16(out.data() + 1, static_cast<std::uint16_t>(count));
  for (int i = 0; i < count; ++i) {
    const TeachStepWire& step = steps[static_cast<std::size_t>(first + i)];
    out[3 + 5 * static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(step.action);
    std::memcpy(out.data() + 4 + 5 * static_cast<std::size_t>(i), step.data, 4);
  }
  return total - first - count;
}

std::array<std::uint8_t, kSwitchToAISize> BuildSwitchToAIPayload(const SwitchToAI& side) {
  std::array<std::uint8_t, kSwitchToAISize> out{};
  Put32(out.data(), static_cast<std::uint32_t>(side.side));
  PutText(out.data() + 4, 260, side.name);
  Put32(out.data() + 264, static_cast<std::uint32_t>(side.rating));
  Put32(out.data() + 268, 0xFFFF);
  return out;
}

// --- spectator state ---

CSpectatorInfoMessage::CSpectatorInfoMessage(LessonMessageHooks* hooks) : hooks_(hooks) {
  storage_.assign(11, 0);
  SetStorage(storage_.data(), 11, 11);
}

void CSpectatorInfoMessage::SetState(const SpectatorState& state, bool simul) {
  state_ = state;
  simul_ = simul;
}

void CSpectatorInfoMessage::Init(std::uint16_t target) {
  SetHeader(target, kMsgSpectatorInfo, true, target == kNoPlayer ? kKindAllSpectators : kKindOne);
  storage_ = BuildSpectatorPayload(state_, simul_);
  const int length = static_cast<int>(storage_.size());
  SetStorage(storage_.data(), length, length);
}

bool CSpectatorInfoMessage::PrepareReceive(std::uint16_t /*senderPlayerId*/, int payloadLength) {
  if (!SizeFor(kMsgSpectatorInfo, payloadLength, storage_)) return false;
  SetStorage(storage_.data(), payloadLength, payloadLength);
  return true;
}

void CSpectatorInfoMessage::Execute() {
  if (hooks_ == nullptr) return;
  // Decoding into a local keeps a refused frame from reaching the hook. The state ends with this
  // call, so a handler that needs it later must copy it.
  SpectatorState state;
  if (DecodeSpectatorState(Payload(), PayloadLength(), ContextOf(*hooks_, SenderPlayerId()),
                           state) != MessageVerdict::kAccepted) {
    Refused(*hooks_);
    return;
  }
  if (hooks_->onSpectatorState) hooks_->onSpectatorState(state);
}

// --- teaching steps ---

CTeachMoveMessage::CTeachMoveMessage(LessonMessageHooks* hooks) : hooks_(hooks) {
  storage_.assign(3, 0);
  SetStorage(storage_.data(), 3, 3);
}

int CTeachMoveMessage::Build(std::uint16_t target, std::span<const TeachStepWire> steps,
                             int first) {
  const bool one = target != kNoPlayer;
  SetHeader(target, kMsgTeachMove, true, one ? kKindOne : kKindAllSpectators);
  // Target 5 with first 0 sets the restart flag and first 200 leaves it clear; a chunk for all
  // spectators goes out without it.
  const int left = BuildTeachPayload(steps, first, one && first == 0, storage_);
  const int length = static_cast<int>(storage_.size());
  SetStorage(storage_.data(), length, length);
  return left;
}

bool CTeachMoveMessage::PrepareReceive(std::uint16_t /*senderPlayerId*/, int payloadLength) {
  if (!SizeFor(kMsgTeachMove, payloadLength, storage_)) return false;
  SetStorage(storage_.data(), payloadLength, payloadLength);
  return true;
}

void CTeachMoveMessage::Execute() {
  if (hooks_ == nullptr) return;
  TeachSteps steps;
  if (DecodeTeachSteps(Payload(), PayloadLength(), ContextOf(*hooks_, SenderPlayerId()), steps) !=
      MessageVerdict::kAccepted) {
    Refused(*hooks_);
    return;
  }
  if (hooks_->onTeachSteps) hooks_->onTeachSteps(steps);
}

// --- the quiz ---

void CQuizMessage::Init(std::uint16_t target) {
  SetHeader(target, kMsgQuiz, true, target == kNoPlayer ? kKindAllSpectators : kKindOne);
}

void CQuizMessage::Execute() {
  if (hooks_ == nullptr) return;
  QuizQuestion question;
  if (DecodeQuiz(Payload(), PayloadLength(), ContextOf(*hooks_, SenderPlayerId()), question) !=
      MessageVerdict::kAccepted) {
    Refused(*hooks_);
    return;
  }
  // The decoded question serves only as a check: the hook gets the raw record once the decoder has
  // accepted it.
  if (hooks_->onQuiz) hooks_->onQuiz(storage_);
}

void CQuizAnswerMessage::SetAnswer(std::int32_t answer) {
  Put32(storage_.data(), static_cast<std::uint32_t>(answer));
}

// The kind is kKindOne whatever the target, so the caller must pass the host's id and not
// kNoPlayer.
void CQuizAnswerMessage::Init(std::uint16_t target) {
  SetHeader(target, kMsgQuizAnswer, true, kKindOne);
}

void CQuizAnswerMessage::Execute() {
  if (hooks_ == nullptr) return;
  std::int32_t answer = -1;
  if (DecodeQuizAnswer(Payload(), PayloadLength(), ContextOf(*hooks_, SenderPlayerId()), answer) !=
      MessageVerdict::kAccepted) {
    Refused(*hooks_);
    return;
  }
  // The payload holds the answer alone, so the sender's id tells whose it is.
  if (hooks_->onQuizAnswer) hooks_->onQuizAnswer(SenderPlayerId(), answer);
}

// --- a side to the computer ---

void CSwitchToAIMessage::Init(std::uint16_t target) {
  // Only the header is set here; the payload is what SetPlayer last stored.
  SetHeader(target, kMsgSwitchToAI, true, target == kNoPlayer ? kKindOthers : kKindOne);
}

void CSwitchToAIMessage::Execute() {
  if (hooks_ == nullptr) return;
  SwitchToAI side;
  if (DecodeSwitchToAI(Payload(), PayloadLength(), ContextOf(*hooks_, SenderPlayerId()), side) !=
      MessageVerdict::kAccepted) {
    Refused(*hooks_);
    return;
  }
  if (hooks_->onSwitchToAI) hooks_->onSwitchToAI(side);
}

}  // namespace qv
