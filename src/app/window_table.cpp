/*
 * Keeps one table of a receiver per slot plus an optional backend, and routes messages through it.
 * A backend function, once installed, takes its call over entirely and the receivers are not
 * asked; otherwise the receivers answer. The two functions are tested separately, so one may be
 * set without the other.
 */
#include "app/window_table.h"

#include <array>

namespace qv {
namespace {

struct Table {
  std::array<PanelReceiver, kWindowSlotCount> receivers;
  WindowTableBackend backend;
};

// Built on first use, so it is ready even for a caller that runs during static initialisation.
Table& TheTable() {
  static Table table;
  return table;
}

}  // namespace

void SetWindowSlot(int slot, PanelReceiver receiver) {
  if (slot < 0 || slot >= kWindowSlotCount) return;
  TheTable().receivers[static_cast<std::size_t>(slot)] = std::move(receiver);
}

PanelReceiver WindowSlotReceiver(int slot) {
  if (slot < 0 || slot >= kWindowSlotCount) return {};
  return TheTable().receivers[static_cast<std::size_t>(slot)];
}

void SetWindowTableBackend(WindowTableBackend backend) {
  TheTable().backend = std::move(backend);
}

bool BroadcastToPanels(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                       bool post) {
  if (TheTable().backend.broadcast)
    return TheTable().backend.broadcast(message, wParam, lParam, post);
  bool any = false;
  for (int slot = kFirstPanelSlot; slot < kWindowSlotCount; ++slot) {
    // A copy, so that a receiver may clear its own slot.
    PanelReceiver receiver = WindowSlotReceiver(slot);
    // A nonzero answer does not end the loop: later slots still get the message.
    if (receiver && receiver(message, wParam, lParam) != 0) any = true;
  }
  return any;
}

std::intptr_t SendToWindowSlot(int slot, std::uint32_t message, std::uintptr_t wParam,
                               std::intptr_t lParam) {
  // Checked before the backend is called, so it never gets a slot out of range.
  if (slot < 0 || slot >= kWindowSlotCount) return 0;
  if (TheTable().backend.sendToSlot)
    return TheTable().backend.sendToSlot(slot, message, wParam, lParam);
  // A copy here too, which outlives a handler that clears its own slot.
  PanelReceiver receiver = WindowSlotReceiver(slot);
  return receiver ? receiver(message, wParam, lParam) : 0;
}

const WindowTableBackend& TheWindowTableBackend() {
  return TheTable().backend;
}

// A function added to WindowTableBackend needs its own line here to be visited.
void VisitSlots(const WindowTableBackend& table, const SlotVisit& visit) {
  QV_VISIT_SLOT(visit, table, broadcast);
  QV_VISIT_SLOT(visit, table, sendToSlot);
}

}  // namespace qv
