// The engine answer queue: the only bridge from the engines' reader threads
// to the main thread. Reader threads append answers; the room window's timer
// drains them on the main thread. A process-wide pause flag holds answers
// (and the clock tick that follows the drain) back while the program must not
// be disturbed; callers save the previous value and restore it.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "game/engine_connection.h"

namespace qv {

// One answer of one engine. output.kind says which part is meaningful: a
// move, a thinking line, statistics, a text line (with its classification)
// or the end of the engine (kEnded). kLog output is never queued.
struct EngineAnswer {
  GameGuid guid = {};
  int side = kEngineWhite;
  EngineOutput output;
  // When the reader thread received the line; the main thread reads the
  // clocks against it (the reader never touches them).
  std::chrono::steady_clock::time_point received = std::chrono::steady_clock::now();
  // The slot's set-up number when the answer arrived; answers from before
  // the slot's last set-up are stale.
  std::uint32_t generation = 0;
  // A book or endgame-database move the program played for the engine.
  bool programMove = false;
};

// Hands one answer to the game; answers 0 after a move was handled (the
// tick's draining stops), 1 otherwise.
using EngineAnswerDispatcher = std::function<int(EngineAnswer&)>;

bool CreateEngineAnswerQueue();
// Purges every entry and forgets the queue; false without a queue.
bool DestroyEngineAnswerQueue();
// Appends at the tail (any thread). False without a queue or for a log line.
bool QueueEngineAnswer(EngineAnswer answer);
// Removes and answers the head entry, if any.
std::optional<EngineAnswer> TakeEngineAnswer();
// Takes the head entry and dispatches it outside the lock: the dispatcher's
// continue flag, or 0 when the queue is empty.
int PollEngineAnswer(const EngineAnswerDispatcher& dispatch);
// Removes every entry of the game (every entry when guid is null).
void PurgeEngineAnswers(const GameGuid* guid);
size_t EngineAnswerCount();

// Sets the pause flag; answers its previous value.
bool SetEngineAnswerPause(bool on);
bool EngineAnswersPaused();

// One tick of the room window's timer (main thread): handles every queued
// answer up to and including the first move, unless paused. Only the entries
// queued when the tick began are looked at, so an answer put back by the
// dispatcher waits for the next tick instead of spinning. Answers true when
// the tick goes on (the clocks tick), false while paused.
bool DrainEngineAnswers(const EngineAnswerDispatcher& dispatch);

}  // namespace qv
