// The two frame task lists and the count of users of continuous frames: the
// work the main loop does once per frame while some part of the program asks
// for it (building and playing voice scripts, lesson players). Plain state,
// so that the cores that add tasks need no window; the loop that runs them is
// the shell's (shell/main_loop.h). Main thread only.
#pragma once

#include <cstdint>
#include <functional>

namespace qv {

struct FrameTask {
  std::uint32_t kind = 0;
  std::uint32_t ownerTag = 0;
  // Returns nonzero when the task is finished.
  std::function<int(void*)> step;
  std::function<void(void*)> finish;
  void* data = nullptr;
};
inline constexpr int kFrameTaskLists = 2;

bool CreateFrameTaskList(int list);
bool DestroyFrameTaskList(int list);
// A copy of the entry is appended; the stored copy is the caller's handle.
FrameTask* AddFrameTask(int list, const FrameTask& entry);
// Removes the stored entry of equal kind and owner tag, calling its finish.
void RemoveFrameTask(int list, const FrameTask& entry);
// Removes that very entry (one AddFrameTask answered), calling its finish.
void RemoveFrameTaskEntry(int list, const FrameTask* entry);
// Steps every entry once in list order; an entry whose step reports done is
// removed at once (that entry, also when another has the same kind and owner
// tag). Answers the number of entries visited.
int RunFrameTasks(int list);
// Mode 0 the first entry, 1 by kind, 2 by owner tag, 3 by both.
FrameTask* FindFrameTask(const FrameTask* key, int list, std::uint32_t kind, std::uint32_t ownerTag,
                         int mode);
// The entry of that kind and owner tag whose data is data, or null.
FrameTask* FindFrameTaskOf(int list, std::uint32_t kind, std::uint32_t ownerTag, const void* data);
int FrameTaskCount(int list);

// One pass over both lists, list 0 first. While it runs FrameTasksRunning()
// answers true: calls that must not free a task entry under the pass (the
// voice stops) record themselves and are carried out after it.
void RunFrameTaskPass();
bool FrameTasksRunning();

// +1 (add) or -1 for one user of continuous frames; answers the new count.
// While it is above 0 the main loop runs the task lists whenever no message waits.
int SetContinuousFrames(bool add);
int ContinuousFrames();

// Both lists gone, no pass running, no user of continuous frames (tests).
void ResetFrameTasks();

}  // namespace qv
