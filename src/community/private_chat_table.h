// Which peer each private chat window talks to. The table has 128 slots; a
// slot binds a peer (his player id in the current connection, his name and
// second name) to a window the UI layer keeps beside it by index. A slot
// keeps its peer's names after he leaves, so that he gets his window back
// when he comes again under a new id (found by name, on a LAN by name and
// address). When every slot is in use the slot of a peer who is no longer
// connected is given to the new one; when all 128 peers are connected the
// new one is refused. The connection is asked through the function the
// caller passes. UI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qv {

inline constexpr int kPrivateChatSlots = 128;
inline constexpr std::uint16_t kNoChatPeer = 0xFFFF;

// The payloads of the two private markers, compared and sent as written.
inline constexpr const char* kTypingMarkerText = "encodded message for typing RKelto rules";
inline constexpr const char* kReachProbeText = "voganko rmauhht ubn jpmnmly sdl pf";
// The information line that answers a tell from an ignored player.
inline constexpr const char* kMessageIgnoredText = "Message ignored";

// What a private line received from a peer does.
enum class PrivateTellAction {
  kAnswerIgnored,  // nothing shown; one "Message ignored" information line goes back
  kDrop,           // nothing shown, nothing answered
  kTypingMarker,   // the peer's window shows that he is typing
  kLine,           // the line is shown, opening the peer's window if need be
};
// The rule for one received line: info for an information line (kind 2),
// senderIgnored when the sender is on the ignore list, windowOpen when a
// private window with him exists. A real line from an ignored player is
// answered, never shown; of his information lines only his own "Message
// ignored" answer is shown (so two who ignore each other see why and stop),
// any other text he sends as information is dropped like his markers. A
// marker alone opens no window.
PrivateTellAction ClassifyPrivateTell(std::string_view text, bool info, bool senderIgnored,
                                      bool windowOpen);

struct PrivateChatSlot {
  std::uint16_t playerId = kNoChatPeer;
  std::string name;
  std::string secondName;
};

class PrivateChatTable {
 public:
  // Whether a player id names a connected player; the id of a connected
  // player by name and second name (kNoChatPeer when none).
  using IsConnected = std::function<bool(std::uint16_t id)>;
  using FindPlayer =
      std::function<std::uint16_t(const std::string& name, const std::string& second)>;

  // The outcome of binding a peer: the slot, and whether it was bound anew
  // (a new or reused slot, whose window is to be emptied) or found.
  struct Binding {
    int slot = -1;  // -1: refused, every slot's peer is connected
    bool fresh = false;
  };

  explicit PrivateChatTable(bool lanMode = false) : lanMode_(lanMode) {}

  void SetLanMode(bool lanMode) { lanMode_ = lanMode; }
  // Every slot free.
  void Reset();

  // The slot that holds a player id; -1 for kNoChatPeer or none.
  int SlotOfPlayer(std::uint16_t playerId) const;
  // The slot of a player id whose names are still those given: an id the
  // connection gave to another player since is not his slot; -1 when none.
  int SlotOfPeer(std::uint16_t playerId, const std::string& name,
                 const std::string& secondName) const;
  // The first slot whose name equals the name ignoring case and, on a LAN,
  // whose second name equals the second name exactly; -1 when none.
  int SlotByName(const std::string& name, const std::string& secondName) const;
  // Binds a peer: his own slot (a slot under his id that names another
  // player lost that player when the id was given anew), else his old slot by name (taking the new
  // id), else the first free slot, else the first slot whose peer is no
  // longer connected; refused when none is left.
  Binding Bind(std::uint16_t playerId, const std::string& name, const std::string& secondName,
               const IsConnected& connected);
  // The peer of a slot as the connection knows him now: his id while it is
  // connected, else the id his names are found under (stored in the slot);
  // kNoChatPeer when he is not connected.
  std::uint16_t PeerOf(int slot, const IsConnected& connected, const FindPlayer& find);

  const PrivateChatSlot& Slot(int slot) const { return slots_.at(static_cast<std::size_t>(slot)); }

 private:
  bool SameNames(const PrivateChatSlot& slot, const std::string& name,
                 const std::string& secondName) const;

  bool lanMode_;
  std::array<PrivateChatSlot, kPrivateChatSlots> slots_{};
};

}  // namespace qv
