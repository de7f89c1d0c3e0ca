#include "app/window_table.h"

#include <array>

namespace qv {
namespace {

// Written on the main thread only.
std::array<PanelReceiver, kWindowSlotCount>& Slots() {
  static std::array<PanelReceiver, kWindowSlotCount> slots;
  return slots;
}

}  // namespace

void SetWindowSlot(int slot, PanelReceiver receiver) {
  if (slot < 0 || slot >= kWindowSlotCount) return;
  Slots()[slot] = std::move(receiver);
}

bool BroadcastToPanels(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                       bool /*post*/) {
  bool any = false;
  for (int slot = kFirstPanelSlot; slot < kWindowSlotCount; ++slot) {
    // A copy, so that a receiver may clear its own slot.
    PanelReceiver receiver = Slots()[slot];
    if (receiver && receiver(message, wParam, lParam) != 0) any = true;
  }
  return any;
}

std::intptr_t SendToWindowSlot(int slot, std::uint32_t message, std::uintptr_t wParam,
                               std::intptr_t lParam) {
  if (slot < 0 || slot >= kWindowSlotCount) return 0;
  PanelReceiver receiver = Slots()[slot];
  return receiver ? receiver(message, wParam, lParam) : 0;
}

}  // namespace qv
