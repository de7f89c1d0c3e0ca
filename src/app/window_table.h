// The game-event broadcast to the program's panels. Until the window table
// lands, panels are plain receivers registered per slot.
#pragma once

#include <cstdint>
#include <functional>

namespace qv {

constexpr std::uint32_t WM_QV_GAMECHANGED = 0x8103;

// The GameEvent codes carried in wParam of WM_QV_GAMECHANGED.
enum GameEvent : int {
  kEventGameReplaced = 0,
  kEventGameStateChanged = 1,
  kEventHeaderEdited = 2,
  kEventMovePlayed = 9,
  kEventUserMovePlayed = 10,
  kEventMoveTakenBack = 11,
  kEventMoveForward = 12,
  kEventJumpBegins = 14,
  kEventJumpEnded = 15,
  kEventNotationChanged = 16,
  kEventCapturedStyleChanged = 17,
  kEventPlayersChanged = 18,
  kEventAnnotationsChanged = 19,
};

constexpr int kWindowSlotCount = 52;
constexpr int kFirstPanelSlot = 4;

// A window's message handler: (message, wParam, lParam) -> nonzero when handled.
using PanelReceiver = std::function<std::intptr_t(std::uint32_t, std::uintptr_t, std::intptr_t)>;

// Registers (or, with an empty receiver, clears) the window of a slot 0..51.
void SetWindowSlot(int slot, PanelReceiver receiver);

// Sends (or posts) the message to every registered window of slots 4 to 51 in
// slot order; true when any of them returned nonzero.
bool BroadcastToPanels(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                       bool post);

// Sends the message to the window of one slot; 0 when the slot is empty.
std::intptr_t SendToWindowSlot(int slot, std::uint32_t message, std::uintptr_t wParam,
                               std::intptr_t lParam);

}  // namespace qv
