#include "game/game_events.h"
#include "platform/gui_thread.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace qv {

struct GameEventSubscription::Entry {
  GameEventHandler handler;
  int slot = kNoWindowSlot;
  bool active = true;
};

namespace {

// The subscribers in subscription order; GUI thread only.
std::vector<std::shared_ptr<GameEventSubscription::Entry>>& GameEventSubscribers() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static std::vector<std::shared_ptr<GameEventSubscription::Entry>> subscribers;
  return subscribers;
}

GameEventHandOver& TheGameEventHandOver() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static GameEventHandOver handOver;
  return handOver;
}

// A copy of the list is walked, so that a subscriber may subscribe or end
// subscriptions (its own or others') while it is told; an ended one is
// skipped, and its entry lives until the walk is over.
void DeliverGameEvent(int slot, GameRecord* game, GameEvent event) {
  const auto subscribers = GameEventSubscribers();
  for (const auto& entry : subscribers)
    if (entry->active && (slot == kNoWindowSlot || entry->slot == slot))
      entry->handler(game, event);
}

void HandOverOrDeliverGameEvent(int slot, GameRecord* game, GameEvent event) {
  if (TheGameEventHandOver() &&
      TheGameEventHandOver()([slot, game, event] { DeliverGameEvent(slot, game, event); }))
    return;
  DeliverGameEvent(slot, game, event);
}

}  // namespace

GameEventSubscription& GameEventSubscription::operator=(GameEventSubscription&& other) noexcept {
  if (this != &other) {
    Reset();
    entry_ = std::move(other.entry_);
  }
  return *this;
}

GameEventSubscription::~GameEventSubscription() {
  Reset();
}

void GameEventSubscription::Reset() {
  if (entry_ == nullptr) return;
  entry_->active = false;
  auto& subscribers = GameEventSubscribers();
  subscribers.erase(std::remove(subscribers.begin(), subscribers.end(), entry_), subscribers.end());
  entry_.reset();
}

GameEventSubscription SubscribeToGameEvents(GameEventHandler handler, int slot) {
  if (!handler) return {};
  auto entry = std::make_shared<GameEventSubscription::Entry>();
  entry->handler = std::move(handler);
  entry->slot = slot;
  GameEventSubscribers().push_back(entry);
  return GameEventSubscription(std::move(entry));
}

void PublishGameEvent(GameRecord* game, GameEvent event) {
  HandOverOrDeliverGameEvent(kNoWindowSlot, game, event);
}

void PublishGameEventTo(int slot, GameRecord* game, GameEvent event) {
  if (slot == kNoWindowSlot) return;
  HandOverOrDeliverGameEvent(slot, game, event);
}

void SetGameEventHandOver(GameEventHandOver handOver) {
  TheGameEventHandOver() = std::move(handOver);
}

}  // namespace qv
