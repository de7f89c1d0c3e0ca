// ItemList: the program's general-purpose doubly linked list. It owns a byte
// copy of every element (elements are plain data: the list copies them with
// memcpy and frees only its own nodes), keeps a cursor, and carries a block of
// caller data (the user area) in the same allocation as its header.
#pragma once

#include <cstddef>

namespace qv {

struct ItemListNode {
  ItemListNode* prev;
  ItemListNode* next;
  void* element;  // the element bytes, in the same allocation as the node
};

struct ItemList {
  int count;
  ItemListNode* head;
  ItemListNode* tail;
  ItemListNode* cursor;  // null exactly when the list is empty
  void* userData;        // always just after the header, even for size 0
  int userSize;
};

// Origins of ListMove and ListRemove.
enum ListOrigin { kListHead = 0, kListCursor = 1, kListTail = 2 };
// Position modes of ListInsert.
enum ListInsertMode {
  kInsertFirst = 0,
  kInsertAfterCursor = 1,
  kInsertLast = 2,
  kInsertBeforeCursor = 3
};

using ListCompare = int (*)(const void* key, const void* element);
using ListCallback = int (*)(void* element, void* data);

// A new empty list with a zero-filled user area; null for a negative size or a
// failed allocation.
ItemList* ListCreate(int userSize);
void* ListUserData(ItemList* list);
// Copies size bytes from source (zero bytes when source is null) into a new
// element; null on failure (bad mode in a non-empty list, negative size).
void* ListInsert(ItemList* list, const void* source, int size, int mode);
int ListRemove(ItemList* list, int steps, int origin);
void* ListMove(ItemList* list, int steps, int origin);
void* ListFind(ItemList* list, const void* key, ListCompare compare);
int ListForEach(ItemList* list, ListCallback callback, void* data);
int ListClear(ItemList* list);
int ListDestroy(ItemList* list);

}  // namespace qv
