// A challenge or clan invitation as a peer sends it, into
// the receivers that act on it; the payload read as a lobby line is also
// taken apart as a clan chat line.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_entry.h"
#include "online/lobby_messages.h"

namespace {

qv::LobbyMessageHooks MakeHooks(std::uint8_t selector, int& offers) {
  qv::LobbyMessageHooks hooks;
  hooks.senderContext = [](std::uint16_t id) {
    qv::MessageSenderContext c;
    c.senderKnown = id < 8;
    c.senderId = id;
    c.senderIsStoredOpponent = (id & 1) != 0;
    return c;
  };
  hooks.findPlayer = [](std::uint16_t id, std::string& name, std::string& second) {
    if (id >= 8) return false;
    name = "p" + std::to_string(id);
    second = "a";
    return true;
  };
  hooks.isIgnored = [selector](const std::string& name, const std::string&) {
    return (selector & 0x10) != 0 && name == "p3";
  };
  hooks.ownClanId = [] { return 42; };
  hooks.clanListed = [](std::int32_t id) { return id >= 0 && id < 1000; };
  hooks.clanManager = [](std::int32_t id) { return "p" + std::to_string(id & 7); };
  hooks.offerClan = [selector, &offers](std::int32_t) {
    ++offers;
    return (selector & 0x20) == 0;
  };
  hooks.handleChallenge = [](const qv::ChallengeText& c, std::uint16_t) {
    FuzzCheck((c.flags & 0x800) == 0);
  };
  hooks.addTimer = [](qv::CNetworkTimer*) { return static_cast<std::uint8_t>(1); };
  hooks.removeTimer = [](std::uint8_t) {};
  return hooks;
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t selector = data[0];
  const auto sender = static_cast<std::uint16_t>(data[1] & 0x0F);
  int offers = 0;
  qv::LobbyMessageHooks hooks = MakeHooks(selector, offers);
  std::vector<std::uint8_t> frame;
  const auto payload = data + 2;
  const int length = static_cast<int>(size - 2);
  const int kind = (selector & 0x08) != 0 ? qv::kKindOne : qv::kKindOthers;
  {
    const std::string text(reinterpret_cast<const char*>(payload),
                           static_cast<std::size_t>(length));
    const std::optional<std::string> line = qv::ClanChatLineFor(text, selector & 0x3F);
    FuzzCheck(!line || (qv::IsClanChatText(text) && line->size() + 14 <= text.size()));
  }
  const auto deliver = [&](qv::CNetworkMessage& message, int type) {
    if (!qv::GameMessageFrame::Build(static_cast<std::uint8_t>(type), 0, payload, length, frame))
      return;
    message.SetTargetKind(kind);
    message.Receive(sender, frame.data(), static_cast<int>(frame.size()));
  };
  switch (selector % 2) {
    case 0: {
      qv::CChallengeMessage challenge(&hooks);
      deliver(challenge, qv::kMsgChallenge);
      break;
    }
    default: {
      qv::CClanInviteMessage invite(&hooks);
      // The same frame many times: the queue stays bounded.
      for (int i = 0; i < 30; ++i)
        deliver(invite, qv::kMsgClanInvite);
      FuzzCheck(static_cast<int>(invite.Queue().size()) <= qv::kMaxClanInvitations);
      FuzzCheck(offers <= 30);
      break;
    }
  }
  return 0;
}
