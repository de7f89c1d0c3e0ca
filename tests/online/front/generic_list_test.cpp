/*
 * Tests an owning linked list, its selectable variant with a page, and the timer manager. IntList
 * supplies the ordering, matching, freeing and keep hooks and logs the value of each item it
 * frees, so a test can check order, links and that nothing is freed twice. The timer tests
 * register CountingTimer objects that append their names to a log local to the test, then move a
 * manual clock and poll. Time passes only through AdvanceMs, so the number and order of log
 * entries is exact.
 */
#include "online/front/generic_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "online/front/network_timer.h"

namespace qv {
namespace {

// A list of owned ints, sorted ascending unless told to keep arrival order;
// KeepItem keeps the values not equal to a.
class IntList final : public CGenericSelectableList {
 public:
  explicit IntList(bool arrivalOrder = false) : arrivalOrder_(arrivalOrder) { Reset(); }
  // The list is emptied here because virtual calls still reach this class's FreeItem; from the
  // base destructor they no longer would, and the ints would leak.
  ~IntList() override { RemoveAll(); }
  // In arrival order the answer is always 1, so a new item sorts after those already there and 5,
  // 1, 9 stays 5, 1, 9.
  std::int32_t Compare(const void* a, const void* b) const override {
    return arrivalOrder_ ? 1 : *static_cast<const int*>(a) - *static_cast<const int*>(b);
  }
  bool Match(const void* item, std::intptr_t key) const override {
    return *static_cast<const int*>(item) == key;
  }
  // The value is logged before the delete, as it cannot be read afterwards.
  void FreeItem(void* item) override {
    freed.push_back(*static_cast<int*>(item));
    delete static_cast<int*>(item);
  }
  std::int32_t KeepItem(void* item, std::intptr_t a, std::intptr_t) override {
    return *static_cast<int*>(item) != a;
  }
  std::vector<int> Values() const {
    std::vector<int> out;
    for (Node* n = Head(); n != nullptr; n = n->next)
      out.push_back(*static_cast<int*>(n->item));
    return out;
  }
  // Walks the prev links from the tail and inserts at the front, so a sound list gives the same
  // vector as Values and a wrong prev link shows up as a difference.
  std::vector<int> Backwards() const {
    std::vector<int> out;
    for (Node* n = Tail(); n != nullptr; n = n->prev)
      out.insert(out.begin(), *static_cast<int*>(n->item));
    return out;
  }
  std::vector<int> freed;

 private:
  bool arrivalOrder_;
};

TEST(GenericListTest, SortedInsertFindAndRemovalKeepBothLinks) {
  IntList list;
  for (int v : {5, 1, 9, 3})
    list.InsertSorted(new int(v));
  EXPECT_EQ(list.Values(), (std::vector<int>{1, 3, 5, 9}));
  EXPECT_EQ(list.Backwards(), list.Values());
  EXPECT_EQ(list.Find(5), 2);
  EXPECT_EQ(list.Find(4), -1);
  EXPECT_EQ(list.Lookup(4), nullptr);
  EXPECT_EQ(list.GetAt(-1), nullptr);
  EXPECT_EQ(list.GetAt(4), nullptr);
  // From 1, 3, 5, 9 this frees 3; index 7 is out of range and frees nothing; then the head 1 and
  // the tail 9 go, leaving 5.
  list.RemoveAt(1);
  list.RemoveAt(7);
  list.RemoveHead();
  list.RemoveTail();
  EXPECT_EQ(list.Values(), (std::vector<int>{5}));
  EXPECT_EQ(list.freed, (std::vector<int>{3, 1, 9}));
  EXPECT_FALSE(list.InsertAt(1, nullptr));

  IntList arrival(true);
  for (int v : {5, 1, 9})
    arrival.InsertSorted(new int(v));
  EXPECT_EQ(arrival.Values(), (std::vector<int>{5, 1, 9}));

  // The base Compare (always 0) puts every new item at the head.
  struct Bare final : CGenericList {
    ~Bare() override { RemoveAll(); }
  } bare;
  // These ints live on the stack, so the list must not delete them; Bare overrides no FreeItem.
  int a = 1, b = 2;
  bare.InsertSorted(&a);
  bare.InsertSorted(&b);
  EXPECT_EQ(bare.GetAt(0), &b);
}

TEST(GenericListTest, RemoveIfFreesEveryRejectedItemOnce) {
  IntList list(true);
  // The 2s stand at the head, side by side in the middle and at the tail, the places where
  // unlinking during the walk could skip or lose a node.
  for (int v : {2, 7, 2, 2, 8, 2})
    list.AddTail(new int(v));
  list.RemoveIf(2, 0);
  EXPECT_EQ(list.Values(), (std::vector<int>{7, 8}));
  EXPECT_EQ(list.freed, (std::vector<int>{2, 2, 2, 2}));
}

TEST(SelectableListTest, SelectionFollowsItsItemThroughAddsAndRemovals) {
  IntList list;
  list.SetPageSize(2);
  list.AddSorted(new int(5));
  EXPECT_EQ(list.Selected(), 0);
  EXPECT_EQ(list.Top(), 0);
  list.AddSorted(new int(3));  // before the selected item
  EXPECT_EQ(*static_cast<int*>(list.GetSelected()), 5);
  list.AddSorted(new int(1));
  EXPECT_EQ(*static_cast<int*>(list.GetSelected()), 5);
  // The items are now 1, 3, 5 with index 2 selected; a page of two must start at 1 to show it.
  EXPECT_EQ(list.Top(), 1);  // the selection stays in the page

  list.SetChanged(false);
  // Index 3 is past the end and is clamped to 2. That was already the selected index, yet the list
  // counts as changed.
  list.Select(list.Count());
  EXPECT_EQ(list.Selected(), 2);
  EXPECT_TRUE(list.Changed());

  list.Select(0);
  EXPECT_TRUE(list.RemoveByKey(1));  // the selected item at index 0
  EXPECT_EQ(list.Selected(), 0);
  EXPECT_EQ(*static_cast<int*>(list.GetSelected()), 3);
  EXPECT_FALSE(list.RemoveByKey(42));
  EXPECT_TRUE(list.RemoveByKey(3));
  EXPECT_TRUE(list.RemoveByKey(5));
  EXPECT_EQ(list.Selected(), -1);
  EXPECT_EQ(list.GetSelected(), nullptr);
}

class CountingTimer final : public CNetworkTimer {
 public:
  CountingTimer(std::string name, std::vector<std::string>& log)
      : name_(std::move(name)), log_(log) {}
  // The action runs after the log entry and may itself remove the timer; returning true asks the
  // manager to drop it.
  bool OnTimer() override {
    log_.push_back(name_);
    if (action) action();
    return removeMe;
  }
  std::function<void()> action;
  bool removeMe = false;

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

TEST(NetworkTimerTest, RepeatingTimersCatchUpOneIntervalPerPoll) {
  ManualNetClock clock;
  CNetworkTimerManager manager(clock);
  std::vector<std::string> log;
  CountingTimer repeat("r", log);
  repeat.Init(true, 100);
  CountingTimer once("o", log);
  once.Init(false, 150);
  EXPECT_EQ(manager.Add(&repeat), 1);
  EXPECT_EQ(manager.Add(&once), 2);
  EXPECT_EQ(manager.Add(&once), kNoTimer);  // already registered

  clock.AdvanceMs(250);  // more than two intervals
  manager.Poll();
  // At 250 ms both are due and each fires once. The timer added last is polled first, hence "o"
  // before "r".
  EXPECT_EQ(log, (std::vector<std::string>{"o", "r"}));
  EXPECT_FALSE(once.Registered());
  manager.Poll();  // the repeating timer is one interval behind
  manager.Poll();
  // The second poll serves the interval that ended at 200 ms; the next ends at 300, so the third
  // poll adds nothing.
  EXPECT_EQ(log, (std::vector<std::string>{"o", "r", "r"}));
  clock.AdvanceMs(100);
  manager.Poll();
  EXPECT_EQ(log.size(), 4u);

  repeat.removeMe = true;
  clock.AdvanceMs(100);
  manager.Poll();
  EXPECT_FALSE(repeat.Registered());
  EXPECT_EQ(manager.Count(), 0);
  EXPECT_EQ(manager.Remove(1), -1);
}

TEST(NetworkTimerTest, ATimerThatRemovesItselfEndsThePollAndTheClockMayWrap) {
  ManualNetClock clock(0xFFFFFFFFull - 50);
  CNetworkTimerManager manager(clock);
  std::vector<std::string> log;
  CountingTimer below("below", log);
  below.Init(false, 100);
  CountingTimer self("self", log);
  self.Init(false, 100);
  manager.Add(&below);
  manager.Add(&self);
  // The handle is read when the action runs, inside OnTimer, so the manager loses an entry in the
  // middle of its own poll.
  self.action = [&] { manager.Remove(self.Handle()); };
  clock.AdvanceMs(60);  // not yet, across the wrap of the 32-bit count
  manager.Poll();
  EXPECT_TRUE(log.empty());
  clock.AdvanceMs(40);
  // Both timers are due, but self is polled first and its removal ends this poll, so below has to
  // wait for the next one.
  manager.Poll();
  EXPECT_EQ(log, (std::vector<std::string>{"self"}));
  manager.Poll();
  EXPECT_EQ(log, (std::vector<std::string>{"self", "below"}));
}

TEST(NetworkTimerTest, HandlesGoRoundBeforeReuseAndRunOutAt128) {
  ManualNetClock clock;
  CNetworkTimerManager manager(clock);
  std::vector<std::string> log;
  std::vector<std::unique_ptr<CountingTimer>> timers;
  for (int i = 0; i < 129; ++i) {
    timers.push_back(std::make_unique<CountingTimer>("t", log));
    timers.back()->Init(false, 10);
  }
  for (int i = 0; i < 127; ++i)
    EXPECT_EQ(manager.Add(timers[static_cast<std::size_t>(i)].get()), i + 1);
  // Handles start at 1 and come round to 0 last, which makes 128; the 129th timer is refused and
  // stays unregistered.
  EXPECT_EQ(manager.Add(timers[127].get()), 0);
  EXPECT_EQ(manager.Add(timers[128].get()), kNoTimer);
  EXPECT_FALSE(timers[128]->Registered());
  EXPECT_GE(manager.Remove(5), 0);
  // With the other 127 handles in use, the freed 5 is the only one that can be given.
  EXPECT_EQ(manager.Add(timers[128].get()), 5);
  manager.Reset();
  EXPECT_EQ(manager.Count(), 0);
  EXPECT_FALSE(timers[0]->Registered());
}

}  // namespace
}  // namespace qv
