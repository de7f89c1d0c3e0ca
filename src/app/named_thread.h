// Named worker threads: at most one running thread per name, driven by a step
// callback until the job is done or its owner stops it.
//
// Each thread has one control block, shared by the owner's handle and the
// thread itself, so either side may outlive the other. All state that both
// sides touch is guarded by the block's mutex, and the names in use are kept in
// one registry under its own mutex; nothing is read or written outside those
// two locks except the callbacks' own data, which belongs to the caller.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace qv {

// Step: nonzero to be called again, 0 when the job is finished.
using NamedThreadStep = std::function<int(void*)>;
// Finish: called when the job finished by itself.
using NamedThreadFinish = std::function<void(void*)>;
// Cleanup: called when the job was stopped; nonzero makes the thread wait for
// the owner's signal (NamedThreadSignal) before it ends.
using NamedThreadCleanup = std::function<int(void*)>;

class NamedThread;
using NamedThreadHandle = std::shared_ptr<NamedThread>;

// Starts a thread under `name`; null when a thread of that name still runs or
// the thread cannot be started. Any callback may be empty.
NamedThreadHandle NamedThreadStart(const std::string& name, void* data, NamedThreadStep step,
                                   NamedThreadFinish finish, NamedThreadCleanup cleanup);

// Asks the thread to stop after its current step and waits up to
// `milliseconds` for it to end. Returns 0 for a null handle or a thread that
// had already ended, 0 when the wait timed out, else 1.
int NamedThreadStop(const NamedThreadHandle& thread, int milliseconds);

// 1 while the thread has not ended and has not been asked to stop.
int IsNamedThreadRunning(const NamedThreadHandle& thread);

// Whether a thread of that name is running (its name is busy).
bool NamedThreadExists(const std::string& name);

// Signals the thread's owner event: a stopped thread whose cleanup asked to
// wait goes on and ends.
void NamedThreadSignal(const NamedThreadHandle& thread);

// Messages a worker has for the user are handed to this hook (caption, text),
// which posts them to the main thread; a worker never shows a window itself.
// Without a hook the message goes to the standard error stream.
using NamedThreadMessageHook = std::function<void(const std::string&, const std::string&)>;
void SetNamedThreadMessageHook(NamedThreadMessageHook hook);

// How long a stopped thread waits for the owner's signal after its cleanup
// asked for it (10,000 ms unless changed).
void SetNamedThreadCleanupWait(int milliseconds);

}  // namespace qv
