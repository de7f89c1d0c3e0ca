// The one container of the network front: a doubly linked list of untyped
// item pointers whose ordering, key matching, ownership and filtering are
// four virtual operations each derived list overrides (`Compare`, `Match`,
// `FreeItem`, `KeepItem`). `CGenericSelectableList` adds what a list window
// needs: the selected row, the top visible row, the page size and a changed
// flag. The timer list, the session and player lists and the lists of the
// online windows derive from one of the two.
//
// The list owns its nodes; whether it owns its items is its `FreeItem`'s
// choice. A derived list's destructor calls `RemoveAll` itself (the base
// destructor cannot reach the derived `FreeItem`), and the base destructor
// then frees what nodes are left without touching their items.
#pragma once

#include <cstdint>

namespace qv {

class CGenericList {
 public:
  struct Node {
    Node* next = nullptr;
    Node* prev = nullptr;
    void* item = nullptr;
  };

  CGenericList() = default;
  CGenericList(const CGenericList&) = delete;
  CGenericList& operator=(const CGenericList&) = delete;
  virtual ~CGenericList();

  // A result <= 0 places the new item before the existing one.
  virtual std::int32_t Compare(const void* newItem, const void* existingItem) const;
  virtual bool Match(const void* item, std::intptr_t key) const;
  // Called for every item that leaves the list by a removal.
  virtual void FreeItem(void* item);
  // 0 removes the item during RemoveIf.
  virtual std::int32_t KeepItem(void* item, std::intptr_t a, std::intptr_t b);

  int Count() const { return count_; }
  Node* Head() const { return head_; }
  Node* Tail() const { return tail_; }
  Node* GetNode(int index) const;
  void* GetAt(int index) const;
  void AddHead(void* item);
  void AddTail(void* item);
  // Before node index; an index out of range adds nothing (false).
  bool InsertAt(int index, void* item);
  void RemoveHead();
  void RemoveTail();
  void RemoveAt(int index);
  void RemoveAll();
  int Find(std::intptr_t key) const;
  void* Lookup(std::intptr_t key) const { return GetAt(Find(key)); }
  // Before the first item it compares <= 0 with; its index.
  int InsertSorted(void* item);
  // Asks KeepItem of every item in order and removes those it answers 0.
  void RemoveIf(std::intptr_t a, std::intptr_t b);

 private:
  void Unlink(Node* node);

  Node* head_ = nullptr;
  Node* tail_ = nullptr;
  int count_ = 0;
};

class CGenericSelectableList : public CGenericList {
 public:
  // Selected and top -1, page size 1, changed 0, then RemoveAll.
  void Reset();
  void AddSorted(void* item);
  bool RemoveByKey(std::intptr_t key);
  void* GetSelected() const { return Count() == 0 ? nullptr : GetAt(selected_); }
  void Select(int index);
  void SetChanged(bool flag) { changed_ = flag; }
  bool Changed() const { return changed_; }
  int Selected() const { return selected_; }
  int Top() const { return top_; }
  int PageSize() const { return pageSize_; }
  void SetPageSize(int rows) { pageSize_ = rows > 0 ? rows : 1; }

 private:
  int selected_ = -1;
  int top_ = -1;
  int pageSize_ = 1;
  bool changed_ = false;
};

}  // namespace qv
