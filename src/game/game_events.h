// What changed in a game, told to whoever shows or follows it. A game's code
// publishes a `GameEvent` with the game it is about; the board, the panels,
// the sound, the mentor and the rooms' windows subscribe and hear every
// event in the order they subscribed.
//
// A subscription is an object: a window keeps one as a member and stops
// hearing when it is destroyed, which may happen at any time, also while an
// event is being delivered (a subscriber that goes away is not called again,
// one that comes during a delivery hears the next event). Delivery is on the
// GUI thread: an event published on another thread is handed to the GUI
// thread through the hand-over the frame installs, and delivered there.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace qv {

struct GameRecord;

// The values are fixed: the board hands them on to the rooms' board handlers
// as numbers, and the rooms' tables compare them so.
enum class GameEvent : int {
  kEventGameReplaced = 0,      // a new, loaded or set-up game, or the room's game after a switch
  kEventGameStateChanged = 1,  // the game ended (its result is set) or was stopped
  kEventHeaderEdited = 2,      // the game's header tags were edited
  kEventMovePlayed = 9,        // a move the board has not shown yet (engine, peer, replay)
  kEventUserMovePlayed = 10,   // a move the user made on the board
  kEventMoveTakenBack = 11,    // one move taken back (or stepped back over)
  kEventMoveForward = 12,      // one move forward in the game's tree
  kEventJumpBegins = 14,       // a jump over several moves starts ...
  kEventJumpEnded = 15,        // ... and ends; also: the mentor's analysis data changed
  kEventNotationChanged = 16,  // the move notation style (the moves' texts were remade)
  kEventCapturedStyleChanged = 17,  // how the captured pieces are shown
  kEventPlayersChanged = 18,        // players or personalities
  kEventAnnotationsChanged = 19,    // comments or symbols of moves
};
using enum GameEvent;

// The event as the number the board hands on to a room's board handler, and
// back.
constexpr int GameEventCode(GameEvent event) {
  return static_cast<int>(event);
}
constexpr GameEvent GameEventOfCode(std::uintptr_t code) {
  return static_cast<GameEvent>(code);
}

// A subscriber: the game the event is about (null when it is about no one
// game, as a setting of the panels) and what changed. The game is the
// publisher's own: a subscriber may start or stop its engines' lines.
using GameEventHandler = std::function<void(GameRecord* game, GameEvent event)>;

// Keeps a subscriber subscribed while it lives; moving hands the
// subscription on, destroying or Reset() ends it.
class GameEventSubscription {
 public:
  GameEventSubscription() = default;
  GameEventSubscription(GameEventSubscription&& other) noexcept = default;
  GameEventSubscription& operator=(GameEventSubscription&& other) noexcept;
  GameEventSubscription(const GameEventSubscription&) = delete;
  GameEventSubscription& operator=(const GameEventSubscription&) = delete;
  ~GameEventSubscription();

  void Reset();
  bool Active() const { return entry_ != nullptr; }

  struct Entry;

 private:
  friend GameEventSubscription SubscribeToGameEvents(GameEventHandler handler, int slot);
  explicit GameEventSubscription(std::shared_ptr<Entry> entry) : entry_(std::move(entry)) {}
  std::shared_ptr<Entry> entry_;
};

// Adds the handler at the end of the list. A window of the window table names
// its slot, so that an event meant for that window alone reaches it.
inline constexpr int kNoWindowSlot = -1;
[[nodiscard]] GameEventSubscription SubscribeToGameEvents(GameEventHandler handler,
                                                          int slot = kNoWindowSlot);

// Tells every subscriber, in subscription order. From another thread than the
// GUI thread, the delivery is handed over (and happens later).
void PublishGameEvent(GameRecord* game, GameEvent event);
// Tells only the subscribers of the window slot.
void PublishGameEventTo(int slot, GameRecord* game, GameEvent event);

// The frame's hand-over: answers true when the caller is not on the GUI
// thread, after queueing the delivery for the GUI thread. Without one, every
// caller counts as the GUI thread (the cores' tests).
using GameEventHandOver = std::function<bool(std::function<void()> delivery)>;
void SetGameEventHandOver(GameEventHandOver handOver);

}  // namespace qv
