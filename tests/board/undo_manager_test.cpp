// The undo manager on a log of plain int records: which records the
// callbacks see, with which redo flag, and what the flags say after each
// step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/undo_manager.h"

namespace qv {
namespace {

struct Log {
  std::vector<std::string> calls;
  bool applyFails = false;
  bool undoFails = false;
};

int Apply(void* record, void* data, int redo) {
  auto* log = static_cast<Log*>(data);
  const int value = *static_cast<int*>(record);
  log->calls.push_back((redo != 0 ? "redo " : "apply ") + std::to_string(value));
  // Negative records are notices: they pass through and are never kept.
  return value < 0 || log->applyFails ? 0 : 1;
}

int Undo(void* record, void* data) {
  auto* log = static_cast<Log*>(data);
  log->calls.push_back("undo " + std::to_string(*static_cast<int*>(record)));
  return log->undoFails ? 0 : 1;
}

class UndoManager : public testing::Test {
 protected:
  int Record(int value) { return manager_.Record(&value, sizeof value); }
  Log log_;
  sUndoManager manager_{256, Apply, Undo, &log_, &log_};
};

TEST_F(UndoManager, The257thRecordDropsTheOldest) {
  for (int i = 1; i <= 257; ++i)
    ASSERT_EQ(Record(i), 1);
  EXPECT_EQ(manager_.Count(), 256);
  log_.calls.clear();
  for (int i = 0; i < 256; ++i)
    ASSERT_EQ(manager_.Undo(), 1) << i;
  EXPECT_EQ(manager_.Undo(), 0);
  EXPECT_EQ(log_.calls.size(), 256u);
  EXPECT_EQ(log_.calls.front(), "undo 257");
  EXPECT_EQ(log_.calls.back(), "undo 2");  // record 1 is gone
}

TEST_F(UndoManager, UndoRedoWalkTheHistoryWithTheirFlags) {
  Record(1);
  Record(2);
  EXPECT_EQ(manager_.CanUndo(), 1);
  EXPECT_EQ(manager_.CanRedo(), 0);
  EXPECT_EQ(manager_.Redo(), 0);  // nothing after the last record
  EXPECT_EQ(manager_.CanRedo(), 0);

  EXPECT_EQ(manager_.Undo(), 1);
  EXPECT_EQ(manager_.Undo(), 1);
  EXPECT_EQ(manager_.CanUndo(), 0);
  EXPECT_EQ(manager_.CanRedo(), 1);
  EXPECT_EQ(manager_.Undo(), 0);

  EXPECT_EQ(manager_.Redo(), 1);  // the first record again, as a redo
  EXPECT_EQ(manager_.CanUndo(), 1);
  EXPECT_EQ(manager_.CanRedo(), 1);
  EXPECT_EQ(manager_.Redo(), 1);
  EXPECT_EQ(manager_.CanRedo(), 0);
  EXPECT_EQ(log_.calls, (std::vector<std::string>{"apply 1", "apply 2", "undo 2", "undo 1",
                                                  "redo 1", "redo 2"}));
}

TEST_F(UndoManager, NoticesLeaveNoTrace) {
  Record(1);
  Record(2);
  manager_.Undo();
  EXPECT_EQ(Record(-16), 0);
  EXPECT_EQ(manager_.Count(), 2);
  EXPECT_EQ(manager_.CanRedo(), 1);  // the redo tail survived the notice
  EXPECT_EQ(manager_.Redo(), 1);
  EXPECT_EQ(log_.calls.back(), "redo 2");

  // A failing apply is a notice as well.
  log_.applyFails = true;
  EXPECT_EQ(Record(3), 0);
  EXPECT_EQ(manager_.Count(), 2);
}

TEST_F(UndoManager, ARecordAfterUndoingEverythingStartsAFreshHistory) {
  Record(1);
  Record(2);
  manager_.Undo();
  manager_.Undo();
  Record(3);
  EXPECT_EQ(manager_.Count(), 1);
  EXPECT_EQ(manager_.CanUndo(), 1);
  EXPECT_EQ(manager_.CanRedo(), 0);
  log_.calls.clear();
  manager_.Undo();
  EXPECT_EQ(log_.calls, std::vector<std::string>{"undo 3"});
  EXPECT_EQ(manager_.Undo(), 0);
}

TEST_F(UndoManager, ARecordInTheMiddleDropsTheRedoTail) {
  Record(1);
  Record(2);
  Record(3);
  manager_.Undo();
  manager_.Undo();
  Record(4);
  EXPECT_EQ(manager_.Count(), 2);
  log_.calls.clear();
  while (manager_.Undo() != 0) {
  }
  EXPECT_EQ(log_.calls, (std::vector<std::string>{"undo 4", "undo 1"}));
}

TEST_F(UndoManager, FailingStepsLeaveCursorAndFlags) {
  Record(1);
  Record(2);
  log_.undoFails = true;
  EXPECT_EQ(manager_.Undo(), 0);
  EXPECT_EQ(manager_.CanUndo(), 1);
  EXPECT_EQ(manager_.CanRedo(), 0);
  log_.undoFails = false;
  manager_.Undo();
  log_.applyFails = true;
  EXPECT_EQ(manager_.Redo(), 0);
  log_.applyFails = false;
  log_.calls.clear();
  EXPECT_EQ(manager_.Redo(), 1);  // still record 2, not past it
  EXPECT_EQ(log_.calls, std::vector<std::string>{"redo 2"});
}

}  // namespace
}  // namespace qv
