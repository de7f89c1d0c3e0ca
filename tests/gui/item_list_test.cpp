#include "gui/data/item_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace qv {
namespace {

// The list's values from head to tail, checking the links both ways.
std::vector<int> Values(ItemList* list) {
  std::vector<int> out;
  ItemListNode* previous = nullptr;
  int count = 0;
  for (ItemListNode* n = list->head; n != nullptr; n = n->next) {
    EXPECT_EQ(n->prev, previous);
    previous = n;
    out.push_back(*static_cast<int*>(n->element));
    ++count;
  }
  EXPECT_EQ(list->tail, previous);
  EXPECT_EQ(list->count, count);
  EXPECT_EQ(list->cursor == nullptr, count == 0);
  return out;
}

int CursorValue(ItemList* list) {
  return *static_cast<int*>(list->cursor->element);
}

ItemList* ListOf(std::initializer_list<int> values) {
  ItemList* list = ListCreate(0);
  for (int v : values)
    ListInsert(list, &v, sizeof v, kInsertLast);
  return list;
}

TEST(ItemList, InsertModesPlaceElementsAndKeepTheCursor) {
  ItemList* list = ListCreate(0);
  int v = 5;
  // Any mode puts the first element in, even one outside 0-3.
  ASSERT_NE(ListInsert(list, &v, sizeof v, 17), nullptr);
  EXPECT_EQ(CursorValue(list), 5);
  v = 1;
  ListInsert(list, &v, sizeof v, kInsertFirst);
  v = 9;
  ListInsert(list, &v, sizeof v, kInsertLast);
  EXPECT_EQ(CursorValue(list), 5);  // modes 0 and 2 leave the cursor
  v = 6;
  ListInsert(list, &v, sizeof v, kInsertAfterCursor);
  v = 4;
  ListInsert(list, &v, sizeof v, kInsertBeforeCursor);
  EXPECT_EQ(Values(list), (std::vector<int>{1, 4, 5, 6, 9}));

  // At the ends, modes 1 and 3 move the tail and the head.
  ListMove(list, 0, kListTail);
  v = 10;
  ListInsert(list, &v, sizeof v, kInsertAfterCursor);
  ListMove(list, 0, kListHead);
  v = 0;
  ListInsert(list, &v, sizeof v, kInsertBeforeCursor);
  EXPECT_EQ(Values(list), (std::vector<int>{0, 1, 4, 5, 6, 9, 10}));

  // A bad mode in a non-empty list changes nothing.
  v = 99;
  EXPECT_EQ(ListInsert(list, &v, sizeof v, 4), nullptr);
  EXPECT_EQ(ListInsert(list, &v, sizeof v, -1), nullptr);
  EXPECT_EQ(Values(list), (std::vector<int>{0, 1, 4, 5, 6, 9, 10}));
  EXPECT_EQ(ListDestroy(list), 1);
}

TEST(ItemList, ElementsAreCopiesOfMixedSizes) {
  ItemList* list = ListCreate(0);
  char text[] = "hello";
  auto* copy = static_cast<char*>(ListInsert(list, text, sizeof text, kInsertLast));
  text[0] = 'j';
  EXPECT_STREQ(copy, "hello");
  double d = 2.5;
  auto* dcopy = static_cast<double*>(ListInsert(list, &d, sizeof d, kInsertLast));
  EXPECT_EQ(*dcopy, 2.5);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(dcopy) % alignof(double), 0u);
  ListDestroy(list);
}

TEST(ItemList, MoveWalksAndParksAtTheEnds) {
  ItemList* list = ListOf({1, 2, 3});
  EXPECT_EQ(ListMove(list, -1, kListHead), nullptr);
  EXPECT_EQ(CursorValue(list), 1);
  EXPECT_EQ(ListMove(list, 1, kListTail), nullptr);
  EXPECT_EQ(CursorValue(list), 3);
  EXPECT_EQ(*static_cast<int*>(ListMove(list, 0, kListTail)), 3);
  ListMove(list, 0, kListHead);
  EXPECT_EQ(ListMove(list, 5, kListHead), nullptr);
  EXPECT_EQ(CursorValue(list), 3);
  EXPECT_EQ(*static_cast<int*>(ListMove(list, -2, kListCursor)), 1);
  EXPECT_EQ(*static_cast<int*>(ListMove(list, 1, kListCursor)), 2);
  EXPECT_EQ(ListMove(list, 0, 7), nullptr);  // an unknown origin reaches nothing
  EXPECT_EQ(CursorValue(list), 2);

  ItemList* empty = ListCreate(0);
  EXPECT_EQ(ListMove(empty, 0, kListHead), nullptr);
  EXPECT_EQ(ListMove(nullptr, 0, kListHead), nullptr);
  ListDestroy(empty);
  ListDestroy(list);
}

TEST(ItemList, RemoveUnlinksAndResetsTheCursor) {
  ItemList* list = ListOf({1, 2, 3, 4});
  ListMove(list, 2, kListHead);  // cursor on 3
  EXPECT_EQ(ListRemove(list, 5, kListHead), 0);
  EXPECT_EQ(ListRemove(list, -9, kListCursor), 0);
  EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(ListRemove(list, -1, kListTail), 1);  // the cursor's element
  EXPECT_EQ(CursorValue(list), 1);
  EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(ListRemove(list, 0, kListHead), 1);
  EXPECT_EQ(Values(list), (std::vector<int>{2, 4}));
  EXPECT_EQ(CursorValue(list), 2);
  EXPECT_EQ(ListRemove(list, 0, kListTail), 1);
  EXPECT_EQ(ListRemove(list, 0, kListCursor), 1);
  EXPECT_EQ(list->count, 0);
  EXPECT_EQ(list->head, nullptr);
  EXPECT_EQ(list->tail, nullptr);
  EXPECT_EQ(list->cursor, nullptr);
  EXPECT_EQ(ListRemove(list, 0, kListHead), 0);
  EXPECT_EQ(ListRemove(nullptr, 0, kListHead), 0);
  ListDestroy(list);
}

int Equals(const void* key, const void* element) {
  return *static_cast<const int*>(key) == *static_cast<const int*>(element);
}

TEST(ItemList, FindSearchesFromTheCursorOn) {
  ItemList* list = ListOf({1, 2, 3, 4});
  ListMove(list, 2, kListHead);
  int key = 1;
  EXPECT_EQ(ListFind(list, &key, Equals), nullptr);  // before the cursor: not seen
  EXPECT_EQ(CursorValue(list), 4);                   // a miss parks on the tail
  ListMove(list, 0, kListHead);
  key = 3;
  EXPECT_EQ(*static_cast<int*>(ListFind(list, &key, Equals)), 3);
  EXPECT_EQ(CursorValue(list), 3);
  EXPECT_EQ(ListFind(list, nullptr, Equals), nullptr);
  ListDestroy(list);
}

int Sum(void* element, void* data) {
  *static_cast<int*>(data) += *static_cast<int*>(element);
  return *static_cast<int*>(element) == 3 ? 0 : 7;
}

TEST(ItemList, ForEachStopsOnZeroAndAnswersTheLastResult) {
  ItemList* list = ListOf({1, 2, 3, 4});
  int sum = 0;
  EXPECT_EQ(ListForEach(list, Sum, &sum), 0);
  EXPECT_EQ(sum, 6);
  ItemList* two = ListOf({1, 2});
  sum = 0;
  EXPECT_EQ(ListForEach(two, Sum, &sum), 7);
  ItemList* empty = ListCreate(0);
  EXPECT_EQ(ListForEach(empty, Sum, &sum), 1);
  EXPECT_EQ(ListForEach(nullptr, Sum, &sum), 1);
  EXPECT_EQ(ListForEach(two, nullptr, &sum), 0);
  ListDestroy(list);
  ListDestroy(two);
  ListDestroy(empty);
}

TEST(ItemList, UserAreaIsZeroedAndSurvivesClear) {
  ItemList* none = ListCreate(0);
  EXPECT_NE(ListUserData(none), nullptr);
  EXPECT_EQ(ListCreate(-1), nullptr);
  EXPECT_EQ(ListUserData(nullptr), nullptr);

  ItemList* list = ListCreate(64);
  auto* user = static_cast<unsigned char*>(ListUserData(list));
  for (int i = 0; i < 64; ++i)
    EXPECT_EQ(user[i], 0);
  std::memcpy(user, "state", 6);
  int v = 1;
  ListInsert(list, &v, sizeof v, kInsertLast);
  ListInsert(list, &v, sizeof v, kInsertLast);
  EXPECT_EQ(ListClear(list), 1);
  EXPECT_EQ(list->count, 0);
  EXPECT_EQ(ListUserData(list), user);
  EXPECT_STREQ(static_cast<char*>(ListUserData(list)), "state");
  ListInsert(list, &v, sizeof v, kInsertLast);  // still usable
  EXPECT_EQ(list->count, 1);
  EXPECT_EQ(ListClear(nullptr), 0);
  EXPECT_EQ(ListDestroy(nullptr), 0);
  ListDestroy(list);
  ListDestroy(none);
}

}  // namespace
}  // namespace qv
