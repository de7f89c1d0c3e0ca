#include "app/frame_tasks.h"
#include "platform/gui_thread.h"

#include <list>
#include <memory>
#include <vector>

namespace qv {
namespace {

struct TaskState {
  std::unique_ptr<std::list<FrameTask>> lists[kFrameTaskLists];
  bool running = false;
  int continuous = 0;
};

TaskState& State() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static TaskState state;
  return state;
}

std::list<FrameTask>* List(int list) {
  if (list < 0 || list >= kFrameTaskLists) return nullptr;
  return State().lists[list].get();
}

}  // namespace

bool CreateFrameTaskList(int list) {
  if (list < 0 || list >= kFrameTaskLists) return false;
  if (!State().lists[list]) State().lists[list] = std::make_unique<std::list<FrameTask>>();
  return true;
}

bool DestroyFrameTaskList(int list) {
  if (List(list) == nullptr) return false;
  State().lists[list].reset();
  return true;
}

FrameTask* AddFrameTask(int list, const FrameTask& entry) {
  std::list<FrameTask>* tasks = List(list);
  if (tasks == nullptr) return nullptr;
  tasks->push_back(entry);
  return &tasks->back();
}

void RemoveFrameTask(int list, const FrameTask& entry) {
  std::list<FrameTask>* tasks = List(list);
  if (tasks == nullptr) return;
  for (auto it = tasks->begin(); it != tasks->end(); ++it) {
    if (it->kind == entry.kind && it->ownerTag == entry.ownerTag) {
      FrameTask removed = std::move(*it);
      tasks->erase(it);
      if (removed.finish) removed.finish(removed.data);
      return;
    }
  }
}

void RemoveFrameTaskEntry(int list, const FrameTask* entry) {
  std::list<FrameTask>* tasks = List(list);
  if (tasks == nullptr || entry == nullptr) return;
  for (auto it = tasks->begin(); it != tasks->end(); ++it) {
    if (&*it == entry) {
      FrameTask removed = std::move(*it);
      tasks->erase(it);
      if (removed.finish) removed.finish(removed.data);
      return;
    }
  }
}

int RunFrameTasks(int list) {
  std::list<FrameTask>* tasks = List(list);
  if (tasks == nullptr || tasks->empty()) return 0;
  // The entries of this pass; one removed by another's step is skipped.
  std::vector<FrameTask*> pass;
  for (FrameTask& task : *tasks)
    pass.push_back(&task);
  int visited = 0;
  for (FrameTask* task : pass) {
    tasks = List(list);
    if (tasks == nullptr) break;
    bool present = false;
    for (FrameTask& stored : *tasks)
      if (&stored == task) present = true;
    if (!present) continue;
    ++visited;
    if (task->step && task->step(task->data) != 0) RemoveFrameTaskEntry(list, task);
  }
  return visited;
}

FrameTask* FindFrameTask(const FrameTask* key, int list, std::uint32_t kind, std::uint32_t ownerTag,
                         int mode) {
  std::list<FrameTask>* tasks = List(list);
  if (tasks == nullptr || tasks->empty()) return nullptr;
  if (key != nullptr) {
    kind = key->kind;
    ownerTag = key->ownerTag;
  }
  if (mode == 0) return &tasks->front();
  if (mode < 1 || mode > 3) return nullptr;
  for (FrameTask& task : *tasks) {
    const bool kindOk = task.kind == kind;
    const bool tagOk = task.ownerTag == ownerTag;
    if ((mode == 1 && kindOk) || (mode == 2 && tagOk) || (mode == 3 && kindOk && tagOk))
      return &task;
  }
  return nullptr;
}

FrameTask* FindFrameTaskOf(int list, std::uint32_t kind, std::uint32_t ownerTag, const void* data) {
  std::list<FrameTask>* tasks = List(list);
  if (tasks == nullptr) return nullptr;
  for (FrameTask& task : *tasks)
    if (task.kind == kind && task.ownerTag == ownerTag && task.data == data) return &task;
  return nullptr;
}

int FrameTaskCount(int list) {
  std::list<FrameTask>* tasks = List(list);
  return tasks == nullptr ? 0 : static_cast<int>(tasks->size());
}

void RunFrameTaskPass() {
  State().running = true;
  RunFrameTasks(0);
  RunFrameTasks(1);
  State().running = false;
}

bool FrameTasksRunning() {
  return State().running;
}

int SetContinuousFrames(bool add) {
  int& count = State().continuous;
  if (add)
    ++count;
  else if (count > 0)
    --count;
  return count;
}

int ContinuousFrames() {
  return State().continuous;
}

void ResetFrameTasks() {
  TaskState& state = State();
  state.lists[0].reset();
  state.lists[1].reset();
  state.running = false;
  state.continuous = 0;
}

}  // namespace qv
