// The window table's messages as the layers below the windows see it (a game's
// changes travel apart, as game events: game/game_events.h). The window layer
// installs the table of real windows (WindowTableBackend); a slot may also
// hold a plain receiver, which is how code without windows (and tests)
// listens. Main thread only: a broadcast from another thread is handed to the
// main thread by the backend.
#pragma once

#include <cstdint>
#include <functional>

#include "app/room_layouts.h"
#include "app/window_slot_ids.h"
#include "platform/app_messages.h"
#include "platform/hook_slots.h"

namespace qv {

// A window's message handler: (message, wParam, lParam) -> nonzero when handled.
using PanelReceiver = std::function<std::intptr_t(std::uint32_t, std::uintptr_t, std::intptr_t)>;

// Registers (or, with an empty receiver, clears) the receiver of a slot 0..51.
void SetWindowSlot(int slot, PanelReceiver receiver);
// The receiver of a slot (empty when none).
PanelReceiver WindowSlotReceiver(int slot);

// Sends (or posts) the message to every registered window of slots 4 to 51 in
// slot order; true when any of them returned nonzero.
bool BroadcastToPanels(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                       bool post);

// Sends the message to the window of one slot; 0 when the slot is empty.
std::intptr_t SendToWindowSlot(int slot, std::uint32_t message, std::uintptr_t wParam,
                               std::intptr_t lParam);

// The window layer's side of the two calls above.
struct WindowTableBackend {
  std::function<bool(std::uint32_t, std::uintptr_t, std::intptr_t, bool)> broadcast;
  std::function<std::intptr_t(int, std::uint32_t, std::uintptr_t, std::intptr_t)> sendToSlot;
};
void SetWindowTableBackend(WindowTableBackend backend);
const WindowTableBackend& TheWindowTableBackend();
void VisitSlots(const WindowTableBackend& table, const SlotVisit& visit);

}  // namespace qv
