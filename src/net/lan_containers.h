// The LAN library's small collections.
// - CStdObject: the common element, an integer key, a value and a short name.
// - CStdVectorEx: a vector of at most `capacity` elements whose storage and
//   element handling a subclass supplies (the game client's player list is
//   one). Removing an element moves the last one into its place, so the order
//   is not kept. A subclass's destructor calls Destroy(): the base cannot reach
//   the subclass's storage once the subclass is gone.
// - CStdVectorTT<T>: a fixed array of 100 elements built in place, filled from
//   the front (the game server's result slots and name table).
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace qv {

inline constexpr int kLanNameSize = 16;  // a name field: 15 characters and a zero

class CStdObject {
 public:
  CStdObject() = default;
  CStdObject(const CStdObject&) = default;
  CStdObject& operator=(const CStdObject&) = default;
  virtual ~CStdObject() = default;

  virtual void Clear() {}

  // Key 0, value 0 and an empty name.
  void Reset();
  // Keeps the first 15 characters.
  void SetName(std::string_view text);
  std::string_view Name() const;

  int key = 0;
  int value = 0;
  std::array<char, kLanNameSize> name{};
};

class CStdContainer : public CStdObject {
 public:
  void Clear() override { RemoveAll(); }
  virtual bool Create(int newCapacity) = 0;
  virtual void Destroy() = 0;
  virtual void RemoveAll() = 0;

  int Capacity() const { return capacity; }
  int Count() const { return count; }

 protected:
  int capacity = 0;
  int count = 0;
  int spare = 0;
};

class CStdVectorEx : public CStdContainer {
 public:
  // Count 0; asks the subclass for storage of newCapacity elements.
  bool Create(int newCapacity) override;
  void Destroy() override;
  // Clears each element, then has the subclass destroy it.
  void RemoveAll() override;

  // None for key 0 or when full.
  CStdObject* Add(int elementKey);
  // The last element moves into the freed place.
  bool RemoveAt(int index);
  int FindByKey(int elementKey);
  CStdObject* GetAt(int index);
  bool RemoveByKey(int elementKey) { return RemoveAt(FindByKey(elementKey)); }

 protected:
  virtual bool AllocateStorage(int newCapacity) = 0;
  virtual void FreeStorage() = 0;
  virtual CStdObject* ConstructAt(int index, int elementKey) = 0;
  virtual bool DestructAt(int index) = 0;
  virtual CStdObject* ElementAt(int index) = 0;
  virtual CStdObject* KeyedElementAt(int index) = 0;
  virtual void MoveElement(int to, int from) = 0;
};

// T derives from CStdObject; its Reset() makes a held element new again.
template <typename T, int N = 100>
class CStdVectorTT : public CStdObject {
 public:
  CStdVectorTT() = default;
  CStdVectorTT(const CStdVectorTT&) = delete;
  CStdVectorTT& operator=(const CStdVectorTT&) = delete;
  ~CStdVectorTT() override { Clear(); }

  void Clear() override {
    for (int i = 0; i < count_; ++i)
      elements_[static_cast<std::size_t>(i)].Clear();
    count_ = 0;
  }

  // None when all N are held.
  T* Add() {
    if (count_ >= N) return nullptr;
    T& element = elements_[static_cast<std::size_t>(count_)];
    element.Reset();
    ++count_;
    return &element;
  }

  // Only held elements count: a name left beyond the count is never found.
  int FindByName(std::string_view text) const {
    for (int i = 0; i < count_; ++i) {
      if (elements_[static_cast<std::size_t>(i)].Name() == text) return i;
    }
    return -1;
  }

  int Count() const { return count_; }
  T* At(int index) {
    return index >= 0 && index < count_ ? &elements_[static_cast<std::size_t>(index)] : nullptr;
  }

 private:
  std::array<T, static_cast<std::size_t>(N)> elements_{};
  int count_ = 0;
};

}  // namespace qv
