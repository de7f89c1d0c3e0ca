// sUndoManager: an undo/redo history of variable-size action records that it
// does not understand. The owner hands it an apply and an undo callback;
// recording applies first and keeps a copy only when the apply succeeded, so
// the history never holds an action that did not happen, and an action whose
// apply answers 0 (a pure notice) passes through without a trace.
// Main thread only.
#pragma once

#include <cstddef>

#include "gui/data/item_list.h"

namespace qv {

// (record, apply data, redo flag 0 or 1) → nonzero on success.
using UndoApplyCall = int (*)(void* record, void* data, int redo);
// (record, undo data) → nonzero on success.
using UndoReverseCall = int (*)(void* record, void* data);

class sUndoManager {
 public:
  // maximum <= 0: no limit.
  sUndoManager(int maximum, UndoApplyCall apply, UndoReverseCall undo, void* applyData,
               void* undoData);
  virtual ~sUndoManager();
  sUndoManager(const sUndoManager&) = delete;
  sUndoManager& operator=(const sUndoManager&) = delete;

  // Applies the record (the apply may fill its out bytes) and, when that
  // succeeds, stores a copy of its bytes in place of the redo tail. Answers
  // the apply result, or 0.
  int Record(void* record, int length);
  int Undo();
  int Redo();
  int CanUndo() const { return canUndo_; }
  int CanRedo() const { return canRedo_; }
  // Stored records, for tests and the owner's checks.
  int Count() const { return list_ != nullptr ? list_->count : 0; }

 private:
  int maximum_;
  ItemList* list_;
  UndoApplyCall apply_;
  UndoReverseCall undo_;
  int canUndo_ = 0;
  int canRedo_ = 0;
  void* applyData_;
  void* undoData_;
};

}  // namespace qv
