/*
 * Keeps a doubly linked list of raw memory blocks, with a cursor that searches and some moves and
 * inserts start from. A node and its element share one zeroed allocation, and the list header
 * shares another with the caller's user area, so an element keeps its address until it is removed
 * and is not freed on its own. Walk finds a node by origin and steps for ListRemove and ListMove,
 * and Unlink takes nodes out and frees them. ListDestroy ends what ListCreate began.
 */
#include "gui/data/item_list.h"

#include <cstdlib>
#include <cstring>

namespace qv {

namespace {

constexpr std::size_t RoundUp(std::size_t n) {
  constexpr std::size_t a = alignof(std::max_align_t);
  // Rounds n up to a multiple of a, so the bytes after a node or header suit any ordinary type:
  // with a = 16, 40 becomes 55 / 16 * 16 = 48.
  return (n + a - 1) / a * a;
}

constexpr std::size_t kNodeBytes = RoundUp(sizeof(ItemListNode));
constexpr std::size_t kHeaderBytes = RoundUp(sizeof(ItemList));

void* UserAreaOf(ItemList* list) {
  return reinterpret_cast<unsigned char*>(list) + kHeaderBytes;
}

// The node steps links away from the origin, or null when the walk runs off
// the list. ranOffForward tells which end it ran off.
ItemListNode* Walk(ItemList* list, int steps, int origin, bool* ranOffForward) {
  ItemListNode* node = origin == kListHead     ? list->head
                       : origin == kListTail   ? list->tail
                       : origin == kListCursor ? list->cursor
                                               : nullptr;
  // Widened first, since negating the lowest int would overflow.
  long long n = steps < 0 ? -static_cast<long long>(steps) : steps;
  while (node != nullptr && n > 0) {
    node = steps < 0 ? node->prev : node->next;
    --n;
  }
  if (node == nullptr && ranOffForward != nullptr) *ranOffForward = steps > 0;
  return node;
}

void Unlink(ItemList* list, ItemListNode* node) {
  if (node->prev != nullptr) node->prev->next = node->next;
  if (node->next != nullptr) node->next->prev = node->prev;
  if (list->head == node) list->head = node->next;
  if (list->tail == node) list->tail = node->prev;
  // Comes after the head is updated, so a cursor on the old head moves to the new one, or to null
  // once the list is empty.
  if (list->cursor == node) list->cursor = list->head;
  std::free(node);
  --list->count;
}

}  // namespace

ItemList* ListCreate(int userSize) {
  if (userSize < 0) return nullptr;
  void* block = std::calloc(1, kHeaderBytes + static_cast<std::size_t>(userSize));
  if (block == nullptr) return nullptr;
  auto* list = static_cast<ItemList*>(block);
  list->userData = UserAreaOf(list);
  list->userSize = userSize;
  return list;
}

void* ListUserData(ItemList* list) {
  return list == nullptr ? nullptr : list->userData;
}

void* ListInsert(ItemList* list, const void* source, int size, int mode) {
  if (list == nullptr || size < 0) return nullptr;
  void* block = std::calloc(1, kNodeBytes + static_cast<std::size_t>(size));
  if (block == nullptr) return nullptr;
  auto* node = static_cast<ItemListNode*>(block);
  node->element = static_cast<unsigned char*>(block) + kNodeBytes;

  // The first element becomes head, tail and cursor whatever mode says. Later inserts leave a set
  // cursor where it is.
  if (list->head == nullptr) {
    list->head = list->tail = list->cursor = node;
  } else {
    ItemListNode* cursor = list->cursor;
    switch (mode) {
      case kInsertFirst:
        node->next = list->head;
        list->head->prev = node;
        list->head = node;
        break;
      case kInsertLast:
        node->prev = list->tail;
        list->tail->next = node;
        list->tail = node;
        break;
      case kInsertAfterCursor:
        if (cursor == nullptr) {
          std::free(block);
          return nullptr;
        }
        node->prev = cursor;
        node->next = cursor->next;
        if (cursor->next != nullptr) cursor->next->prev = node;
        cursor->next = node;
        if (list->tail == cursor) list->tail = node;
        break;
      case kInsertBeforeCursor:
        if (cursor == nullptr) {
          std::free(block);
          return nullptr;
        }
        node->next = cursor;
        node->prev = cursor->prev;
        if (cursor->prev != nullptr) cursor->prev->next = node;
        cursor->prev = node;
        if (list->head == cursor) list->head = node;
        break;
      default:
        std::free(block);
        return nullptr;
    }
    if (list->cursor == nullptr) list->cursor = node;
  }
  ++list->count;
  if (source != nullptr && size > 0) std::memcpy(node->element, source, size);
  return node->element;
}

int ListRemove(ItemList* list, int steps, int origin) {
  if (list == nullptr || list->cursor == nullptr) return 0;
  ItemListNode* node = Walk(list, steps, origin, nullptr);
  if (node == nullptr) return 0;
  Unlink(list, node);
  return 1;
}

void* ListMove(ItemList* list, int steps, int origin) {
  if (list == nullptr || list->count == 0) return nullptr;
  // Walk answers null for an unknown origin as it does for running off an end; without this check
  // the cursor would jump to one of the ends.
  if (origin < kListHead || origin > kListTail) return nullptr;
  bool forward = false;
  ItemListNode* node = Walk(list, steps, origin, &forward);
  if (node == nullptr) {
    // Running off leaves the cursor on the end it passed: in a list of 5, going 3 steps on from
    // the 4th puts it on the 5th and still answers null.
    list->cursor = forward ? list->tail : list->head;
    return nullptr;
  }
  list->cursor = node;
  return node->element;
}

void* ListFind(ItemList* list, const void* key, ListCompare compare) {
  if (list == nullptr || list->count == 0 || key == nullptr || compare == nullptr) return nullptr;
  while (list->cursor != nullptr) {
    // A nonzero answer means a match, unlike strcmp. The search starts with the cursor's own
    // element, so a caller must move on one step to find the next match; a miss leaves the cursor
    // on the tail.
    if (compare(key, list->cursor->element) != 0) return list->cursor->element;
    if (ListMove(list, 1, kListCursor) == nullptr) return nullptr;
  }
  return nullptr;
}

int ListForEach(ItemList* list, ListCallback callback, void* data) {
  if (list == nullptr) return 1;
  if (callback == nullptr) return 0;
  int result = 1;
  // The link to the next node is read after the callback, so the callback must not remove the
  // element it is given.
  for (ItemListNode* node = list->head; node != nullptr; node = node->next) {
    result = callback(node->element, data);
    if (result == 0) break;
  }
  return result;
}

int ListClear(ItemList* list) {
  if (list == nullptr) return 0;
  // Unlink moves the cursor off a freed node, so ListRemove, which does nothing without a cursor,
  // can go on until the list is empty.
  while (list->head != nullptr)
    ListRemove(list, 0, kListTail);
  list->count = 0;
  list->head = list->tail = list->cursor = nullptr;
  list->userData = UserAreaOf(list);
  return 1;
}

int ListDestroy(ItemList* list) {
  if (list == nullptr) return 0;
  ListClear(list);
  std::free(list);
  return 1;
}

}  // namespace qv
