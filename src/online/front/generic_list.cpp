/*
 * Keeps untyped item pointers in a doubly linked chain with a count and, on top of that, a
 * selected row and scroll position for a list window. Removals pass through Unlink, which mends
 * the chain before giving the item to FreeItem. The base virtuals are neutral: they match nothing,
 * keep everything and free nothing. On a selectable list, add and remove through AddSorted and
 * RemoveByKey, because the inherited methods leave the selection where it was.
 */
#include "online/front/generic_list.h"

namespace qv {

CGenericList::~CGenericList() {
  // The derived list has freed its items already; only nodes are left.
  while (head_ != nullptr) {
    Node* next = head_->next;
    delete head_;
    head_ = next;
  }
}

std::int32_t CGenericList::Compare(const void*, const void*) const {
  return 0;
}
bool CGenericList::Match(const void*, std::intptr_t) const {
  return false;
}
void CGenericList::FreeItem(void*) {}
std::int32_t CGenericList::KeepItem(void*, std::intptr_t, std::intptr_t) {
  return 1;
}

CGenericList::Node* CGenericList::GetNode(int index) const {
  if (index < 0 || index >= count_) return nullptr;
  Node* node = head_;
  while (index-- > 0)
    node = node->next;
  return node;
}

void* CGenericList::GetAt(int index) const {
  Node* node = GetNode(index);
  return node == nullptr ? nullptr : node->item;
}

void CGenericList::AddHead(void* item) {
  Node* node = new Node{head_, nullptr, item};
  if (head_ != nullptr) head_->prev = node;
  head_ = node;
  if (tail_ == nullptr) tail_ = node;
  ++count_;
}

void CGenericList::AddTail(void* item) {
  Node* node = new Node{nullptr, tail_, item};
  if (tail_ != nullptr) tail_->next = node;
  tail_ = node;
  if (head_ == nullptr) head_ = node;
  ++count_;
}

bool CGenericList::InsertAt(int index, void* item) {
  Node* at = GetNode(index);
  if (at == nullptr) return false;
  if (at == head_) {
    AddHead(item);
    return true;
  }
  // The head was handled above, so at->prev is not null here.
  Node* node = new Node{at, at->prev, item};
  at->prev->next = node;
  at->prev = node;
  ++count_;
  return true;
}

void CGenericList::Unlink(Node* node) {
  if (node->prev != nullptr)
    node->prev->next = node->next;
  else
    head_ = node->next;
  if (node->next != nullptr)
    node->next->prev = node->prev;
  else
    tail_ = node->prev;
  --count_;
  void* item = node->item;
  delete node;
  // The node is already out of the chain, so a FreeItem override sees the list without it.
  if (item != nullptr) FreeItem(item);
}

void CGenericList::RemoveHead() {
  if (head_ != nullptr) Unlink(head_);
}

void CGenericList::RemoveTail() {
  if (tail_ != nullptr) Unlink(tail_);
}

void CGenericList::RemoveAt(int index) {
  Node* node = GetNode(index);
  if (node != nullptr) Unlink(node);
}

void CGenericList::RemoveAll() {
  while (head_ != nullptr)
    Unlink(head_);
}

int CGenericList::Find(std::intptr_t key) const {
  int index = 0;
  for (Node* node = head_; node != nullptr; node = node->next, ++index) {
    if (Match(node->item, key)) return index;
  }
  return -1;
}

int CGenericList::InsertSorted(void* item) {
  int index = 0;
  for (Node* node = head_; node != nullptr; node = node->next, ++index) {
    // Among equals the newest comes first; with the base Compare, which answers 0, each new item
    // lands at the front.
    if (Compare(item, node->item) <= 0) {
      InsertAt(index, item);
      return index;
    }
  }
  AddTail(item);
  return count_ - 1;
}

void CGenericList::RemoveIf(std::intptr_t a, std::intptr_t b) {
  int index = 0;
  while (index < count_) {
    // After a removal the next item slides into the same index, so index advances only past kept
    // items.
    if (KeepItem(GetAt(index), a, b) == 0)
      RemoveAt(index);
    else
      ++index;
  }
}

void CGenericSelectableList::Reset() {
  selected_ = -1;
  top_ = -1;
  pageSize_ = 1;
  changed_ = false;
  RemoveAll();
}

void CGenericSelectableList::AddSorted(void* item) {
  const int i = InsertSorted(item);
  if (Count() == 1) {
    selected_ = 0;
    top_ = 0;
  } else {
    if (i <= selected_) ++selected_;  // the same item stays selected
    // With page size 3, top 0 and row 2 selected, an insertion at row 1 moves the selection to 3,
    // below the last visible row, so top becomes 1.
    if (selected_ >= top_ + pageSize_) ++top_;
  }
  changed_ = true;
}

bool CGenericSelectableList::RemoveByKey(std::intptr_t key) {
  const int i = Find(key);
  if (i < 0) return false;
  RemoveAt(i);
  if (Count() == 0) {
    selected_ = -1;
    top_ = -1;
  } else if (i <= selected_) {
    // If the selected row itself went, the row before it is selected, or the new row 0.
    if (selected_ != 0) --selected_;
    if (top_ != 0) --top_;
  } else if (Count() - top_ < pageSize_ && top_ != 0) {
    // With page size 5, top 3 and 7 rows left, only 4 would show, so top becomes 2.
    --top_;
  }
  changed_ = true;
  return true;
}

void CGenericSelectableList::Select(int index) {
  if (index >= 0 && index < Count()) {
    selected_ = index;
    // Page size 5 and index 7 give top 3, showing rows 3 to 7; index 4 gives top 0.
    top_ = index - pageSize_ < 0 ? 0 : index - pageSize_ + 1;
  }
  changed_ = true;
}

}  // namespace qv
