/*
 * Decides what a received private line does and keeps the table that ties chat peers to slots.
 * Lookups go by player id or by names; Bind tries both before it gives out another slot, and
 * PeerOf renews a stale id from the slot's names. When an id passes to someone else, Bind clears
 * the id alone, so the names remain as the key for a later return. Who is connected is not stored
 * here but asked through the callbacks.
 */
#include "community/private_chat_table.h"

#include "community/player_rows.h"

namespace qv {

PrivateTellAction ClassifyPrivateTell(std::string_view text, bool info, bool senderIgnored,
                                      bool windowOpen) {
  // The ignore test comes first, so an ignored player's typing marker never reaches the marker
  // test below, even with a window open.
  if (senderIgnored) {
    if (!info) return PrivateTellAction::kAnswerIgnored;
    // Answering an information line could echo for ever between two who
    // ignore each other; showing any of his could carry what he was
    // ignored for.
    return text == kMessageIgnoredText ? PrivateTellAction::kLine : PrivateTellAction::kDrop;
  }
  if (text == kTypingMarkerText)
    return windowOpen ? PrivateTellAction::kTypingMarker : PrivateTellAction::kDrop;
  return PrivateTellAction::kLine;
}

void PrivateChatTable::Reset() {
  slots_.fill(PrivateChatSlot{});
}

int PrivateChatTable::SlotOfPlayer(std::uint16_t playerId) const {
  // Free slots carry kNoChatPeer themselves, so without this test a search for it would return a
  // free slot as a match.
  if (playerId == kNoChatPeer) return -1;
  for (int i = 0; i < kPrivateChatSlots; ++i)
    if (slots_[static_cast<std::size_t>(i)].playerId == playerId) return i;
  return -1;
}

bool PrivateChatTable::SameNames(const PrivateChatSlot& slot, const std::string& name,
                                 const std::string& secondName) const {
  return CompareNoCase(slot.name, name) == 0 && (!lanMode_ || slot.secondName == secondName);
}

int PrivateChatTable::SlotOfPeer(std::uint16_t playerId, const std::string& name,
                                 const std::string& secondName) const {
  const int slot = SlotOfPlayer(playerId);
  return slot >= 0 && SameNames(slots_[static_cast<std::size_t>(slot)], name, secondName) ? slot
                                                                                          : -1;
}

int PrivateChatTable::SlotByName(const std::string& name, const std::string& secondName) const {
  for (int i = 0; i < kPrivateChatSlots; ++i) {
    const PrivateChatSlot& slot = slots_[static_cast<std::size_t>(i)];
    // A free slot has no peer to find, whatever names it kept.
    if (slot.playerId == kNoChatPeer && slot.name.empty()) continue;
    if (SameNames(slot, name, secondName)) return i;
  }
  return -1;
}

PrivateChatTable::Binding PrivateChatTable::Bind(std::uint16_t playerId, const std::string& name,
                                                 const std::string& secondName,
                                                 const IsConnected& connected) {
  if (playerId == kNoChatPeer) return {};
  // Say slot 3 holds id 7 for peer A, and id 7 now arrives with B's names: slot 3 loses the id but
  // keeps A's names. Left in place, the id could end up in two slots, and SlotOfPlayer would find
  // only the lower one.
  if (const int own = SlotOfPlayer(playerId); own >= 0) {
    PrivateChatSlot& slot = slots_[static_cast<std::size_t>(own)];
    if (SameNames(slot, name, secondName)) return {own, false};
    // The id now names someone else: the slot's peer is gone.
    slot.playerId = kNoChatPeer;
  }
  if (const int old = SlotByName(name, secondName); old >= 0) {
    slots_[static_cast<std::size_t>(old)].playerId = playerId;
    return {old, false};
  }
  // Slots without an id go first, even if they still hold a departed peer's names. With an empty
  // connected callback each peer counts as disconnected, so a full table gives up slot 0.
  int chosen = -1;
  for (int i = 0; i < kPrivateChatSlots && chosen < 0; ++i)
    if (slots_[static_cast<std::size_t>(i)].playerId == kNoChatPeer) chosen = i;
  for (int i = 0; i < kPrivateChatSlots && chosen < 0; ++i)
    if (!connected || !connected(slots_[static_cast<std::size_t>(i)].playerId)) chosen = i;
  if (chosen < 0) return {};
  PrivateChatSlot& slot = slots_[static_cast<std::size_t>(chosen)];
  slot.playerId = playerId;
  slot.name = name;
  slot.secondName = secondName;
  return {chosen, true};
}

std::uint16_t PrivateChatTable::PeerOf(int slot, const IsConnected& connected,
                                       const FindPlayer& find) {
  if (slot < 0 || slot >= kPrivateChatSlots) return kNoChatPeer;
  PrivateChatSlot& entry = slots_[static_cast<std::size_t>(slot)];
  if (entry.playerId != kNoChatPeer && connected && connected(entry.playerId))
    return entry.playerId;
  const std::uint16_t id = find ? find(entry.name, entry.secondName) : kNoChatPeer;
  // A failed lookup leaves the old id in the slot, where Bind can still test it as disconnected.
  if (id != kNoChatPeer) entry.playerId = id;
  return id;
}

}  // namespace qv
