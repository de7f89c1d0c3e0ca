// The session messages that bring a late member up to date and carry a
// lesson: the game state for a spectator who joins a running game
// (`CSpectatorInfoMessage`, type 9), the teacher's board steps
// (`CTeachMoveMessage`, type 6), a multiple-answer question and a student's
// answer (`CQuizMessage`, type 11; `CQuizAnswerMessage`, type 17) and a side
// taken over by a computer personality (`CSwitchToAIMessage`, type 16).
//
// Senders write every payload field by field, little-endian, whatever the
// machine. Each receiver runs the front's strict decoder first
// (chess_message_rules.h): state, steps, questions and the computer side are
// heard from the session host only, answers only by the host, counts must
// match the payload's length and texts must hold their terminator. What a
// receiver does with an accepted message goes through `LessonMessageHooks`,
// which the session controller fills; a refused frame is counted there and
// changes nothing.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "online/front/chess_message_rules.h"
#include "online/front/network_message.h"

namespace qv {

struct LessonMessageHooks {
  std::function<MessageSenderContext(std::uint16_t senderId)> senderContext;
  std::function<void()> countRefused;
  std::function<void(const SpectatorState& state)> onSpectatorState;
  std::function<void(const TeachSteps& steps)> onTeachSteps;
  // The question as it travels (the quiz dialog reads it).
  std::function<void(const std::array<std::uint8_t, kQuizSize>& record)> onQuiz;
  std::function<void(std::uint16_t senderId, std::int32_t answer)> onQuizAnswer;
  std::function<void(const SwitchToAI& side)> onSwitchToAI;
};

// The payload of a spectator state: outside a simultaneous exhibition an
// 11-byte head (flag, record count, the side to move's elapsed time and
// pause age) then the records; in one a 7-byte head (flag, record count,
// board count, current board) then the 48-byte board rows and the records.
// Without the state only the head travels.
std::vector<std::uint8_t> BuildSpectatorPayload(const SpectatorState& state, bool simul);

// A chunk of teaching steps: restart flag, count, then five bytes a step.
// Takes at most 200 steps from first on and returns how many are left.
int BuildTeachPayload(std::span<const TeachStepWire> steps, int first, bool restart,
                      std::vector<std::uint8_t>& out);

std::array<std::uint8_t, kSwitchToAISize> BuildSwitchToAIPayload(const SwitchToAI& side);

class CSpectatorInfoMessage final : public CNetworkMessage {
 public:
  explicit CSpectatorInfoMessage(LessonMessageHooks* hooks = nullptr);
  // What Init sends; a simultaneous exhibition uses the board rows.
  void SetState(const SpectatorState& state, bool simul);
  // Type 9, timed; every spectator for 0xFFFF, else the one player.
  void Init(std::uint16_t target) override;
  bool PrepareReceive(std::uint16_t senderPlayerId, int payloadLength) override;
  void Execute() override;

 private:
  LessonMessageHooks* hooks_;
  SpectatorState state_;
  bool simul_ = false;
  std::vector<std::uint8_t> storage_;
};

class CTeachMoveMessage final : public CNetworkMessage {
 public:
  explicit CTeachMoveMessage(LessonMessageHooks* hooks = nullptr);
  // Fills type, target and kind and the chunk of steps from first on; a
  // single student's first chunk carries the restart flag. Returns the
  // steps still to send.
  int Build(std::uint16_t target, std::span<const TeachStepWire> steps, int first);
  void Init(std::uint16_t /*target*/) override {}
  bool PrepareReceive(std::uint16_t senderPlayerId, int payloadLength) override;
  void Execute() override;

 private:
  LessonMessageHooks* hooks_;
  std::vector<std::uint8_t> storage_;
};

class CQuizMessage final : public CFixedMessage<kQuizSize> {
 public:
  explicit CQuizMessage(LessonMessageHooks* hooks = nullptr) : hooks_(hooks) {}
  void SetRecord(const std::array<std::uint8_t, kQuizSize>& record) { storage_ = record; }
  // Type 11, timed; every student for 0xFFFF, else the one player.
  void Init(std::uint16_t target) override;
  void Execute() override;

 private:
  LessonMessageHooks* hooks_;
};

class CQuizAnswerMessage final : public CFixedMessage<4> {
 public:
  explicit CQuizAnswerMessage(LessonMessageHooks* hooks = nullptr) : hooks_(hooks) {}
  void SetAnswer(std::int32_t answer);
  // Type 17, timed, to the session host.
  void Init(std::uint16_t target) override;
  void Execute() override;

 private:
  LessonMessageHooks* hooks_;
};

class CSwitchToAIMessage final : public CFixedMessage<kSwitchToAISize> {
 public:
  explicit CSwitchToAIMessage(LessonMessageHooks* hooks = nullptr) : hooks_(hooks) {}
  void SetPlayer(const SwitchToAI& side) { storage_ = BuildSwitchToAIPayload(side); }
  // Type 16, timed; everyone else for 0xFFFF, else the one player.
  void Init(std::uint16_t target) override;
  void Execute() override;

 private:
  LessonMessageHooks* hooks_;
};

}  // namespace qv
