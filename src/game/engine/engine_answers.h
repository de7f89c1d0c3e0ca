// Everything an engine says reaches the game here. On the engine's reader
// thread OnEngineOutput queues each answer stamped with the time it arrived
// and the slot's set-up number (log lines go straight to the monitor). On the
// main thread DispatchEngineOutput hands each queued answer on: moves through
// SubmitMove, thinking lines and statistics to the slot, texts as commands
// (hint, resignation, draw offer, the end of mate solving), an engine's
// refusals and its end to the user.
#pragma once

#include <cstdint>
#include <string>

#include "game/engine_answer.h"
#include "game/engine_connection.h"

namespace qv {

struct GameRecord;

// The output callback of every player connection (reader thread). generation
// is the slot's set-up number; programMove marks a book or database move the
// program plays for the engine (main thread).
void OnEngineOutput(const EngineSettings& settings, const EngineOutput& output,
                    std::uint32_t generation, bool programMove);
// The score from White's point of view (engines report from their own side,
// analysing engines from the side to move).
int ScoreForSide(GameRecord* game, int side, int score);
// Main thread: 0 after a move was handled, 1 otherwise.
int DispatchEngineOutput(EngineAnswer& answer);
void OnEngineMove(EngineAnswer& answer);
void OnEngineThinking(EngineAnswer& answer);
void OnEngineStats(EngineAnswer& answer);
void OnEngineText(EngineAnswer& answer);
// An outside engine has read the "go" of its first move (marked GoMark):
// that move's time counts from now, not from when the line was queued.
void OnEngineGoRead(EngineAnswer& answer);
// The engine's program ended or closed its output.
void OnEngineEnded(EngineAnswer& answer);
// The message-box answer to an engine's draw offer.
void AnswerDrawOffer(int answer, GameRecord* game);

// Text 706, and the texts that tell the user of an engine that stopped or
// refused a command (%s the player's name).
inline constexpr const char* kEngineOffersDrawText = "%s offers you a draw. Do you accept?";
inline constexpr const char* kEngineEndedText =
    "The engine of %s has stopped running. The game cannot go on.";
inline constexpr const char* kEngineRefusedMoveText =
    "The engine of %s refused a move (%s). The game cannot go on.";
inline constexpr const char* kEngineErrorText = "%s: %s";

}  // namespace qv
