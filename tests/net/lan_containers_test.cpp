#include "net/lan_containers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qv {
namespace {

// An element that counts its Clear calls, so that the tests see the order
// the vector handles its elements in.
class CountedObject : public CStdObject {
 public:
  void Clear() override { ++clears; }
  int clears = 0;
};

// The smallest storage a vector subclass supplies: a heap array of elements
// and a log of the slots the base calls.
class ObjectVector : public CStdVectorEx {
 public:
  ~ObjectVector() override { Destroy(); }

  std::vector<std::string> log;
  bool refuseStorage = false;

 protected:
  bool AllocateStorage(int newCapacity) override {
    log.push_back("allocate " + std::to_string(newCapacity));
    if (refuseStorage) return false;
    storage_ = std::make_unique<CountedObject[]>(static_cast<std::size_t>(newCapacity));
    return true;
  }
  void FreeStorage() override {
    RemoveAll();
    storage_.reset();
  }
  CStdObject* ConstructAt(int index, int elementKey) override {
    CountedObject& slot = storage_[static_cast<std::size_t>(index)];
    slot.Reset();
    slot.clears = 0;
    slot.key = elementKey;
    return &slot;
  }
  bool DestructAt(int index) override {
    log.push_back("destruct " + std::to_string(storage_[static_cast<std::size_t>(index)].key));
    return true;
  }
  CStdObject* ElementAt(int index) override { return &storage_[static_cast<std::size_t>(index)]; }
  CStdObject* KeyedElementAt(int index) override { return ElementAt(index); }
  void MoveElement(int to, int from) override {
    storage_[static_cast<std::size_t>(to)] = storage_[static_cast<std::size_t>(from)];
  }

 private:
  std::unique_ptr<CountedObject[]> storage_;
};

std::vector<int> KeysOf(ObjectVector& vector) {
  std::vector<int> keys;
  for (int i = 0; i < vector.Count(); ++i)
    keys.push_back(vector.GetAt(i)->key);
  return keys;
}

TEST(LanContainersTest, ANewObjectIsBlankAndNamesKeepFifteenCharacters) {
  CStdObject object;
  EXPECT_EQ(object.key, 0);
  EXPECT_EQ(object.value, 0);
  EXPECT_EQ(object.Name(), "");
  object.SetName("0123456789ABCDEFGH");
  EXPECT_EQ(object.Name(), "0123456789ABCDE");
  object.key = 4;
  object.Reset();
  EXPECT_EQ(object.key, 0);
  EXPECT_EQ(object.Name(), "");
}

TEST(LanContainersTest, VectorAddsUpToItsCapacityAndNeverKeyZero) {
  ObjectVector vector;
  ASSERT_TRUE(vector.Create(3));
  EXPECT_EQ(vector.Capacity(), 3);
  EXPECT_EQ(vector.Add(0), nullptr);
  EXPECT_NE(vector.Add(11), nullptr);
  EXPECT_NE(vector.Add(12), nullptr);
  EXPECT_NE(vector.Add(-13), nullptr);
  EXPECT_EQ(vector.Add(14), nullptr) << "full";
  EXPECT_EQ(KeysOf(vector), (std::vector<int>{11, 12, -13}));
  EXPECT_EQ(vector.GetAt(3), nullptr);
  EXPECT_EQ(vector.GetAt(-1), nullptr);
  EXPECT_EQ(vector.FindByKey(-13), 2);
  EXPECT_EQ(vector.FindByKey(99), -1);
}

TEST(LanContainersTest, RemovingMovesTheLastElementIntoTheHole) {
  struct Case {
    int removed;  // index
    std::vector<int> left;
  };
  const Case cases[] = {{0, {3, 2}}, {1, {1, 3}}, {2, {1, 2}}};
  for (const Case& c : cases) {
    ObjectVector vector;
    ASSERT_TRUE(vector.Create(4));
    for (int key : {1, 2, 3})
      vector.Add(key);
    auto* removed = static_cast<CountedObject*>(vector.GetAt(c.removed));
    ASSERT_TRUE(vector.RemoveAt(c.removed));
    EXPECT_EQ(KeysOf(vector), c.left) << c.removed;
    EXPECT_EQ(vector.log.back(), "destruct " + std::to_string(c.removed + 1));
    // The element that took the hole keeps its own clear count; the
    // removed one was cleared once before it went.
    if (c.removed == 2) {
      EXPECT_EQ(removed->clears, 1);
    }
  }

  ObjectVector vector;
  ASSERT_TRUE(vector.Create(2));
  vector.Add(5);
  EXPECT_FALSE(vector.RemoveAt(1));
  EXPECT_FALSE(vector.RemoveAt(-1));
  EXPECT_FALSE(vector.RemoveByKey(6));
  EXPECT_TRUE(vector.RemoveByKey(5));
  EXPECT_EQ(vector.Count(), 0);
}

TEST(LanContainersTest, RemoveAllClearsAndDestroysEachElementInOrder) {
  ObjectVector vector;
  ASSERT_TRUE(vector.Create(3));
  for (int key : {7, 8, 9})
    vector.Add(key);
  std::vector<CountedObject*> held;
  for (int i = 0; i < 3; ++i)
    held.push_back(static_cast<CountedObject*>(vector.GetAt(i)));
  vector.log.clear();
  vector.Clear();  // the container's Clear is RemoveAll
  EXPECT_EQ(vector.Count(), 0);
  EXPECT_EQ(vector.log, (std::vector<std::string>{"destruct 7", "destruct 8", "destruct 9"}));
  for (CountedObject* element : held)
    EXPECT_EQ(element->clears, 1);
  EXPECT_NE(vector.Add(1), nullptr) << "room again";
}

TEST(LanContainersTest, CreateWithoutStorageLeavesNoCapacity) {
  ObjectVector vector;
  vector.refuseStorage = true;
  EXPECT_FALSE(vector.Create(5));
  EXPECT_EQ(vector.Capacity(), 0);
  EXPECT_EQ(vector.Add(1), nullptr);
  EXPECT_FALSE(vector.Create(-1));
  vector.refuseStorage = false;
  ASSERT_TRUE(vector.Create(1));
  vector.Destroy();
  EXPECT_EQ(vector.Capacity(), 0);
  EXPECT_EQ(vector.Count(), 0);
}

TEST(LanContainersTest, FixedVectorHoldsAHundredAndClearMakesRoomAgain) {
  auto vector = std::make_unique<CStdVectorTT<CountedObject>>();
  for (int i = 0; i < 100; ++i) {
    CountedObject* element = vector->Add();
    ASSERT_NE(element, nullptr) << i;
    element->key = i + 1;
    element->SetName("p" + std::to_string(i));
  }
  EXPECT_EQ(vector->Add(), nullptr) << "the 101st";
  EXPECT_EQ(vector->FindByName("p57"), 57);
  CountedObject* first = vector->At(0);
  vector->Clear();
  EXPECT_EQ(first->clears, 1);
  EXPECT_EQ(vector->Count(), 0);
  for (int i = 0; i < 100; ++i)
    ASSERT_NE(vector->Add(), nullptr) << i;
}

TEST(LanContainersTest, FixedVectorFindsOnlyHeldElements) {
  CStdVectorTT<CStdObject> vector;
  vector.Add()->SetName("anna");
  vector.Add()->SetName("boris");
  vector.Add()->SetName("clara");
  EXPECT_EQ(vector.FindByName("clara"), 2);
  vector.Clear();
  vector.Add()->SetName("anna");
  EXPECT_EQ(vector.FindByName("boris"), -1) << "stale beyond the count";
  EXPECT_EQ(vector.FindByName("ann"), -1);
  EXPECT_EQ(vector.FindByName("anna"), 0);
  EXPECT_EQ(vector.At(1), nullptr);
  // Add makes the reused element new again.
  vector.At(0)->key = 9;
  vector.Clear();
  EXPECT_EQ(vector.Add()->key, 0);
}

}  // namespace
}  // namespace qv
