/*
 * Checks how game events travel from PublishGameEvent and PublishGameEventTo to subscribed
 * handlers. Handlers append to a log, and comparing the whole list makes a missing, extra or
 * misplaced call fail. A subscription lasts as long as its GameEventSubscription object holds it,
 * so ending one means destroying, resetting or overwriting that object, even in the middle of a
 * delivery. Handlers refer to the tests' local variables, so the log is declared before the
 * subscriptions and outlives them.
 */
#include "game/game_events.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/game_record.h"

namespace qv {
namespace {

// Who heard what, in order: "name:code".
struct EventLog {
  std::vector<std::string> lines;
  // The handler holds a pointer to this log and its own copy of the name, so the log must stay in
  // place while the subscription lives.
  GameEventHandler Listener(const std::string& name) {
    return [this, name](GameRecord*, GameEvent event) {
      lines.push_back(name + ":" + std::to_string(GameEventCode(event)));
    };
  }
};

// A window stand-in: it hears for as long as it lives.
struct Listening {
  Listening(EventLog& log, const std::string& name)
      : subscription(SubscribeToGameEvents(log.Listener(name))) {}
  GameEventSubscription subscription;
};

TEST(GameEventsTest, EverySubscriberHearsTheGameAndTheEventInSubscriptionOrder) {
  GameRecord game;
  std::vector<std::pair<GameRecord*, GameEvent>> heard;
  EventLog log;
  GameEventSubscription first = SubscribeToGameEvents(log.Listener("first"));
  // Keeps the game pointer as well, which EventLog drops.
  GameEventSubscription second = SubscribeToGameEvents(
      [&](GameRecord* about, GameEvent event) { heard.emplace_back(about, event); });
  // Naming slot 8 does not narrow what it hears: general events still arrive, and events sent to
  // slot 8 come on top.
  GameEventSubscription third = SubscribeToGameEvents(log.Listener("third"), 8);

  PublishGameEvent(&game, kEventMovePlayed);
  PublishGameEvent(nullptr, kEventCapturedStyleChanged);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"first:9", "third:9", "first:17", "third:17"}));
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].first, &game);
  EXPECT_EQ(heard[0].second, kEventMovePlayed);
  EXPECT_EQ(heard[1].first, nullptr);

  // An event for one window slot reaches that slot's subscriber alone.
  log.lines.clear();
  // Nobody subscribed for slot 15, and kNoWindowSlot must not match the subscribers that named no
  // slot, so just "third:0" is logged.
  PublishGameEventTo(8, &game, kEventGameReplaced);
  PublishGameEventTo(15, &game, kEventGameReplaced);
  PublishGameEventTo(kNoWindowSlot, &game, kEventGameReplaced);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"third:0"}));
  EXPECT_EQ(heard.size(), 2u);
}

TEST(GameEventsTest, AnEndedSubscriptionHearsNothingMore) {
  EventLog log;
  GameEventSubscription kept = SubscribeToGameEvents(log.Listener("kept"));
  GameEventSubscription ended = SubscribeToGameEvents(log.Listener("ended"));
  {
    // Destroyed, and handed on by moving: the moved-from one ends nothing.
    GameEventSubscription scoped = SubscribeToGameEvents(log.Listener("scoped"));
    GameEventSubscription moved = SubscribeToGameEvents(log.Listener("moved"));
    GameEventSubscription target = std::move(moved);
    // If the moved-from object stayed active, its destruction at the end of the block would cut
    // off target as well.
    EXPECT_FALSE(moved.Active());
    EXPECT_TRUE(target.Active());
    // The replacement subscribes before the assignment drops the old one, and it joins at the end
    // of the order. That is why "kept again" is logged after "moved".
    kept = SubscribeToGameEvents(log.Listener("kept again"));  // ends the first "kept"
    PublishGameEvent(nullptr, kEventHeaderEdited);
  }
  ended.Reset();
  EXPECT_FALSE(ended.Active());
  PublishGameEvent(nullptr, kEventPlayersChanged);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"ended:2", "scoped:2", "moved:2", "kept again:2",
                                                 "kept again:18"}));
}

TEST(GameEventsTest, SubscribersMayComeAndGoWhileAnEventIsDelivered) {
  EventLog log;
  // Declared ahead of the handlers that capture them by reference and fill or reset them later.
  GameEventSubscription late;
  GameEventSubscription second;
  GameEventSubscription self;
  // The first one ends the second's subscription and its own, and adds one.
  GameEventSubscription first = SubscribeToGameEvents([&](GameRecord*, GameEvent event) {
    log.lines.push_back("first:" + std::to_string(GameEventCode(event)));
    // The second subscriber is still waiting for this same event, and ending it now must keep it
    // from being called.
    second.Reset();
    // The running handler has just ended itself but still uses its captures on the next line, so
    // delivery must keep the handler alive until it returns.
    first.Reset();
    if (!late.Active()) late = SubscribeToGameEvents(log.Listener("late"));
  });
  second = SubscribeToGameEvents(log.Listener("second"));
  self = SubscribeToGameEvents([&](GameRecord*, GameEvent event) {
    log.lines.push_back("self:" + std::to_string(GameEventCode(event)));
    self.Reset();  // its handler goes on to the end of this call
    log.lines.push_back("self after");
  });
  GameEventSubscription last = SubscribeToGameEvents(log.Listener("last"));

  PublishGameEvent(nullptr, kEventMoveTakenBack);
  PublishGameEvent(nullptr, kEventMoveForward);
  // The subscriber added during event 11 is first told of event 12, and by then first, second and
  // self are gone.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"first:11", "self:11", "self after", "last:11",
                                                 "last:12", "late:12"}));
}

TEST(GameEventsTest, AWindowDestroyedByAnEarlierSubscriberIsNotTold) {
  EventLog log;
  std::unique_ptr<Listening> doomed;
  // Told before the windows: closes the doomed one when a game is replaced.
  GameEventSubscription closer = SubscribeToGameEvents([&](GameRecord*, GameEvent event) {
    if (event == kEventGameReplaced) doomed.reset();
  });
  // Subscribes after closer, so closer runs first and can destroy this one before its turn.
  doomed = std::make_unique<Listening>(log, "doomed");
  auto survivor = std::make_unique<Listening>(log, "survivor");
  PublishGameEvent(nullptr, kEventJumpBegins);
  PublishGameEvent(nullptr, kEventGameReplaced);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"doomed:14", "survivor:14", "survivor:0"}));

  // A window that closes itself while it is told.
  log.lines.clear();
  // Held by pointer so that the handler can destroy the subscription object itself, not merely
  // reset it.
  auto selfClosing = std::make_unique<GameEventSubscription>();
  *selfClosing = SubscribeToGameEvents([&](GameRecord*, GameEvent) { selfClosing.reset(); });
  PublishGameEvent(nullptr, kEventJumpEnded);
  PublishGameEvent(nullptr, kEventJumpEnded);
  EXPECT_EQ(selfClosing, nullptr);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"survivor:15", "survivor:15"}));
}

TEST(GameEventsTest, AnEventFromAnotherThreadIsDeliveredWhereTheHandOverRunsIt) {
  EventLog log;
  GameEventSubscription listener = SubscribeToGameEvents(log.Listener("gui"));
  std::vector<std::function<void()>> queued;
  bool onGuiThread = false;
  // Returning true means the delivery was taken for later; false makes the publisher deliver at
  // once. No second thread runs here, the flag alone decides.
  SetGameEventHandOver([&](std::function<void()> delivery) {
    if (onGuiThread) return false;
    queued.push_back(std::move(delivery));
    return true;
  });
  PublishGameEvent(nullptr, kEventJumpEnded);
  // Queued like the other, but the listener named no slot, so running it logs nothing.
  PublishGameEventTo(7, nullptr, kEventJumpEnded);
  EXPECT_TRUE(log.lines.empty());
  onGuiThread = true;
  // Delivered immediately, so 9 is logged ahead of the 15 that was published earlier and still
  // waits in the queue.
  PublishGameEvent(nullptr, kEventMovePlayed);
  for (auto& delivery : queued)
    delivery();
  // The hand-over refers to local variables and must be removed before they go out of scope.
  SetGameEventHandOver({});
  EXPECT_EQ(log.lines, (std::vector<std::string>{"gui:9", "gui:15"}));
}

}  // namespace
}  // namespace qv
