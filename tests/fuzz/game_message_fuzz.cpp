// Game-message frames as a session member or a lobby peer sends them. The
// first byte draws who the sender is and what the receiver knows (bit 0:
// the sender hosts, bit 1: a spectator, bit 2: a simultaneous exhibition,
// bit 3: a pocket variant, bit 4: a drop variant, bit 5: a join or resume is
// pending, bit 6: the stored opponent, bit 7: the lobby channel); the rest
// is one frame. Types 1-4 go through the receivers to a recording session;
// every chess type through its strict decoder. Whatever a decoder accepts
// must hold to the bounds it promises.
#include <cstring>
#include <vector>

#include "fuzz_entry.h"
#include "online/front/chess_message_rules.h"
#include "online/front/network_message.h"
#include "online/front/session_records.h"

namespace {

class NullRoute final : public qv::IMessageRoute {
 public:
  bool SessionRunning() override { return true; }
  bool ConnectionOpen() override { return true; }
  bool ServiceMode() override { return false; }
  std::uint32_t SessionClock() override { return 100000; }
  qv::IGameClient* SessionClient() override { return nullptr; }
  std::uint16_t SessionMasterId() override { return 1; }
  void SendToLobby(bool, std::uint16_t, const std::uint8_t*, int) override {}
  bool SendThroughChat(qv::CNetworkMessage&) override { return true; }
};

class CheckingSink final : public qv::ISessionMessageSink {
 public:
  void OnPlayerReady(std::uint16_t, bool) override {}
  void OnSynchronization(std::uint16_t) override {}
  void OnLoadRace(std::uint16_t, const std::uint8_t* text, int length) override {
    FuzzCheck(length == qv::kSessionTextSize);
    qv::CSessionInfo info;
    if (info.Parse(text, length)) FuzzCheck(info.hostColour <= 1 && info.option1 <= 1);
  }
  bool SessionText(std::uint8_t* text) override { return qv::CSessionInfo().Serialize(text); }
};

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 70000) return 0;
  static NullRoute route;
  static CheckingSink sink;
  qv::SetMessageRoute(&route);
  qv::SetSessionMessageSink(&sink);
  const std::uint8_t bits = data[0];
  const std::uint8_t* frame = data + 1;
  const int length = static_cast<int>(size - 1);

  qv::MessageSenderContext c;
  c.senderKnown = true;
  c.senderIsHost = (bits & 1) != 0;
  c.senderIsSpectator = (bits & 2) != 0;
  c.senderColour = c.senderIsSpectator ? -1 : (c.senderIsHost ? 0 : 1);
  c.localIsHost = !c.senderIsHost;
  c.simul = (bits & 4) != 0;
  c.simulBoards = {2, 3, 4};
  c.pocketVariant = (bits & 8) != 0;
  c.dropVariant = (bits & 16) != 0;
  c.joinPending = c.resumePending = (bits & 32) != 0;
  c.senderIsStoredOpponent = (bits & 64) != 0;
  c.senderId = c.senderIsHost ? 1 : 2;
  c.expectedPly = 4;
  c.maxMoveTime = 600000;
  const auto channel =
      (bits & 128) != 0 ? qv::MessageChannel::kLobby : qv::MessageChannel::kSession;

  qv::CMessageReceivers receivers;
  receivers.DispatchSession(c.senderId, frame, length, nullptr);

  qv::GameMessageFrame read;
  if (!qv::GameMessageFrame::Read(frame, length, read)) return 0;
  const std::uint8_t* p = read.payload;
  const int n = read.payloadLength;
  switch (read.type) {
    case qv::kMsgMove: {
      qv::MoveWire m;
      if (qv::DecodeMove(p, n, c, m) == qv::MessageVerdict::kAccepted) {
        FuzzCheck(m.time <= c.maxMoveTime && m.ply == 4);
        FuzzCheck((m.to & 0x88) == 0 || m.to == qv::kPocketRemoval);
      }
      break;
    }
    case qv::kMsgChessGame: {
      qv::GameCommand g;
      if (qv::DecodeGameCommand(p, n, c, g) == qv::MessageVerdict::kAccepted)
        FuzzCheck(g.command >= 0 && g.command <= 16 && !c.senderIsSpectator);
      break;
    }
    case qv::kMsgChat: {
      qv::ChatLine line;
      if (qv::DecodeChat(p, n, channel, c, line) == qv::MessageVerdict::kAccepted)
        FuzzCheck(line.text.size() <= qv::kMaxChatText && (line.kind == 1 || line.kind == 2));
      break;
    }
    case qv::kMsgSpectatorInfo: {
      qv::SpectatorState s;
      if (qv::DecodeSpectatorState(p, n, c, s) == qv::MessageVerdict::kAccepted)
        FuzzCheck(s.moves.size() <= qv::kMaxSpectatorMoves && s.elapsed >= 0);
      break;
    }
    case qv::kMsgResumeGame: {
      qv::ResumeText r;
      if (qv::DecodeResumeText(p, n, c, r) == qv::MessageVerdict::kAccepted) {
        FuzzCheck(r.index >= 0 && r.index < r.count && r.count <= c.maxResumeChunks);
        qv::ResumeRequest request;
        if (qv::ParseResumeRequest(r.text, request)) FuzzCheck(request.moveCount >= 0);
      }
      break;
    }
    case qv::kMsgQuiz: {
      qv::QuizQuestion q;
      if (qv::DecodeQuiz(p, n, c, q) == qv::MessageVerdict::kAccepted)
        FuzzCheck(q.correct >= 0 && q.correct < static_cast<int>(q.answers.size()));
      break;
    }
    default:
      qv::CheckChessMessage(read.type, channel, p, n, c);
      break;
  }
  qv::SetSessionMessageSink(nullptr);
  qv::SetMessageRoute(nullptr);
  return 0;
}
