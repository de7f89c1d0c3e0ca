#include "board/undo_manager.h"

namespace qv {

sUndoManager::sUndoManager(int maximum, UndoApplyCall apply, UndoReverseCall undo, void* applyData,
                           void* undoData)
    : maximum_(maximum),
      list_(ListCreate(0)),
      apply_(apply),
      undo_(undo),
      applyData_(applyData),
      undoData_(undoData) {}

sUndoManager::~sUndoManager() {
  ListDestroy(list_);
}

int sUndoManager::Record(void* record, int length) {
  if (apply_ == nullptr || record == nullptr || length < 0) return 0;
  const int result = apply_(record, applyData_, 0);
  if (result == 0) return 0;
  if (list_ == nullptr) return result;
  // A new action makes the undone ones unreachable: drop the redo tail, and
  // the whole list when everything had been undone.
  if (canUndo_ == 0) {
    ListClear(list_);
  } else {
    while (list_->cursor != nullptr && list_->cursor->next != nullptr)
      ListRemove(list_, 1, kListCursor);
  }
  canRedo_ = 0;
  ListInsert(list_, record, length, kInsertLast);
  ListMove(list_, 0, kListTail);
  canUndo_ = list_->count > 0 ? 1 : 0;
  if (maximum_ > 0 && list_->count > maximum_) ListRemove(list_, 0, kListHead);
  return result;
}

int sUndoManager::Undo() {
  if (canUndo_ == 0 || undo_ == nullptr || list_ == nullptr || list_->cursor == nullptr) return 0;
  const int result = undo_(list_->cursor->element, undoData_);
  if (result == 0) return 0;
  if (list_->cursor == list_->head)
    canUndo_ = 0;
  else
    ListMove(list_, -1, kListCursor);
  canRedo_ = 1;
  return result;
}

int sUndoManager::Redo() {
  if (list_ == nullptr || list_->count == 0) return 0;
  if (canUndo_ != 0) {
    if (list_->cursor->next == nullptr) {
      canRedo_ = 0;
      return 0;
    }
    ListMove(list_, 1, kListCursor);
  }
  canRedo_ = 1;
  const int result = apply_ != nullptr ? apply_(list_->cursor->element, applyData_, 1) : 0;
  if (result != 0) {
    canUndo_ = 1;
    canRedo_ = list_->cursor != list_->tail ? 1 : 0;
    return result;
  }
  if (canUndo_ != 0) ListMove(list_, -1, kListCursor);
  return 0;
}

}  // namespace qv
