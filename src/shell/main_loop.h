// The program's main loop: it takes the waiting window messages without
// blocking, runs the two frame task lists while some part of the program asks
// for continuous frames, sleeps when there is nothing to do and ends every
// pass with a frame step that draws the 3D board at most 60 times a second.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "app/frame_tasks.h"
#include "platform/hook_slots.h"

class QWidget;

namespace qv {

class ProfileTimer;

// ---- Activity ------------------------------------------------------------------
// The frame task lists and the continuous-frame count are app/frame_tasks.h.

bool ChangeActivityLevel(bool increase);
// level >= -1 saves the current level and sets it; -2 restores the saved one.
bool SetActivityLevel(int level);
int ActivityLevel();

// ---- Modeless dialog -----------------------------------------------------------

QWidget* SetModelessDialog(QWidget* dialog);
QWidget* ModelessDialog();
QWidget* TakeModelessDialog();
bool EnableModelessDialog(bool enable);

// ---- Frame step ----------------------------------------------------------------

struct FrameStats {
  std::uint32_t framesPerSecond = 0;
  std::uint32_t rendererCounters[5] = {};
  std::uint32_t boardCounters[2] = {};
  // The last whole frame's drawing and what went on outside its action and
  // drawing, in per cent of 1/60 s (taken when the next frame starts).
  float renderShare = 0;
  float otherShare = 0;
};
FrameStats& TheFrameStats();

inline constexpr float kFrameCap = 1.0f / 60.0f;
inline constexpr float kLateFrameLimit = 1.0f / 6.0f;

// The time since the last frame, clamped to 1/60..1/6 s.
float FrameSeconds();
void StartProfileFrame();
// Switches the loop's frame profiler to the sections of the mask.
void SwitchFrameProfiler(std::uint32_t mask);
void StepBoardCamera(float seconds);
void RenderCurrentBoard();
// One frame step: a frame when more than 1/60 s has passed, else (engine
// priority 1) a sleep for the rest of the 1/60 s.
void LimitFrameRate();

// One pass of the loop, and the loop itself (until the quit message).
void MainLoopPass();
int RunMainLoop();

// The board animations' pump: lets only the board's navigation input through
// (modifier and arrow keys, clicks with a modifier, moves and the wheel) and
// keeps every other input for afterwards.
void PumpMessagesDuringAnimation();
bool InAnimationPump();

// What the loop calls in the layers above, and its clock. Tests put their own.
struct MainLoopHooks {
  std::function<void(float seconds)> stepBoard3D;  // the current room's active 3D display
  std::function<void()> renderBoard3D;
  std::function<void()> carryOutVoiceStop;  // the voice layer's deferred stop
  std::function<void()> menu3DPass;         // the 3D menu's pending lobby choice
  std::function<QWidget*()> boardWindow;    // the restricted pump's target
  std::function<bool()> framesWanted;       // an active 3D board wants frames drawn
};
void SetMainLoopHooks(MainLoopHooks hooks);
const MainLoopHooks& TheMainLoopHooks();
void VisitSlots(const MainLoopHooks& table, const SlotVisit& visit);
// The profiler whose section 0 measures the frame (null: the program's).
void SetLoopProfiler(ProfileTimer* profiler);
// The loop's sleep (milliseconds); the default waits for events up to that long.
void SetLoopSleeper(std::function<void(int ms)> sleeper);
// Back to the start state (tests).
void ResetMainLoopState();

}  // namespace qv
