// The lobby and friends clients' handlers on what the servers send: byte 0
// picks the message id (LOBBY_MSG, success, failure, or the next byte as
// the id), the rest is the typed body. The message goes through the lobby
// handlers (those run on arrival included) and the friends handlers with
// every slot set; what reaches a slot must hold within its limits.
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz_entry.h"
#include "online/service/px_body.h"
#include "online/service/px_frame.h"
#include "online/service/px_friends_module.h"
#include "online/service/px_lobby_module.h"

namespace {

using namespace qv;

// The limit counts characters without the terminator, so a text of exactly limit characters passes
// and needs limit + 1 bytes of storage. A null pointer fails, so a slot must be handed an empty
// string rather than null.
void Text(const char* text, std::size_t limit) {
  FuzzCheck(text && std::strlen(text) <= limit);
}
// A null pointer passes with any length that is not negative. Otherwise the byte just past the
// data must be readable and zero: for length 3, data[3] is checked, so the buffer holds at least
// four bytes.
void Data(const std::uint8_t* data, int length) {
  FuzzCheck(length >= 0);
  if (data) FuzzCheck(data[length] == 0);
}
void Record(const PxLobbyRecord& r) {
  FuzzCheck(r.name.size() <= 32 && r.text7.size() <= 15 && r.description.size() <= 131 &&
            r.gameName.size() <= 98 && r.version.size() <= 32 && r.text18.size() <= 131);
}
// A member that reaches the slot must carry at least one id; an empty list fails here.
void Member(const PxLobbyMember& m) {
  FuzzCheck(!m.ids.empty() && m.name.size() <= 32 && m.address1.size() <= 131);
}
void NamedId(int, int, const char* name, std::int32_t, std::int32_t) {
  Text(name, 128);
}
// The pointer is null exactly when count is 0, and rows may come only with the success code; a
// failure must report no rows.
void Results(std::int32_t, int code, std::int32_t, const PxLobbyResult* records, int count) {
  FuzzCheck(count >= 0 && (count == 0) == (records == nullptr));
  if (count) FuzzCheck(code == kPxSuccess);
  for (int i = 0; i < count; ++i)
    Text(records[i].name, 32);
}
void AnswerData(int, int, const std::uint8_t* data, int length, std::int32_t, std::int32_t) {
  Data(data, length);
}
void GameStart(std::int32_t, std::int32_t, const std::uint8_t* data, int length, const char* a,
               const char* b, std::int16_t) {
  Data(data, length);
  Text(a, 131);
  Text(b, 131);
}
void PlayerData(const char* name, const std::uint8_t* data, int length) {
  Text(name, 15);
  Data(data, length);
}
void TextEvent(std::int32_t, std::int32_t, const char* text) {
  Text(text, 128);
}
void Pairs(const char* name, std::int32_t, std::int32_t) {
  Text(name, 15);
}
void FriendName(int, int, const char* name) {
  Text(name, 15);
}
void Ignore(std::uint32_t, const char* name) {
  Text(name, 15);
}
void Update(const char* name, std::int32_t, const char* text, std::int32_t, std::int32_t,
            const char* text2) {
  Text(name, 15);
  Text(text, 35);
  Text(text2, 131);
}
void Peer(const char* name, const std::uint8_t* data, int length) {
  Text(name, 15);
  Data(data, length);
}
void Pager(const char* name, const char* text, const char* extra) {
  Text(name, 15);
  Text(text, 1027);
  Text(extra, 15);
}
void Search(int, int, const char* name, std::int32_t, const char* text) {
  Text(name, 15);
  Text(text, 131);
}

// A channel that is always open, takes every message and never has one to deliver, so nothing the
// lobby sends here brings back an answer.
class NoChannel : public PxLobbyChannel {
 public:
  bool Send(std::uint8_t, const PxList&) override { return true; }
  bool IsOpen() const override { return true; }
  std::unique_ptr<PxMessage> Receive() override { return nullptr; }
};

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  // Both leading bytes are read below whatever the first one says, so two is the least size; the
  // body may then be empty.
  if (size < 2 || size > 100000) return 0;
  // Byte 1 is used up even when byte 0 picks a fixed id, so the body starts at offset 2 either
  // way. Bytes 2, 77 give kPxFail and drop the 77; bytes 9, 77 give id 77.
  int id = data[1];
  if (data[0] == 0) id = kPxLobbyMessage;
  if (data[0] == 1) id = kPxSuccess;
  if (data[0] == 2) id = kPxFail;
  PxList body;
  if (!DecodeFromBuffer(body, data + 2, size - 2)) return 0;

  // Declared before the lobby, which keeps a pointer to it, so that it is destroyed after the
  // lobby.
  PxKeyedQueue lobbyQueue;
  PxLobbyModule lobby(&lobbyQueue, std::make_unique<PxLobbyLinks>(
                                       [](const PxList&) { return true; },
                                       [](const std::string&, std::uint16_t, std::int32_t) {
                                         return std::unique_ptr<PxLobbyChannel>(new NoChannel);
                                       },
                                       [] { return 0LL; }));
  PxLobbySink& s = lobby.Sink();
  // One checker serves all four slots, since each receives the same record type.
  s.room = s.group = s.listedRoom = s.listedGroup = Record;
  s.member = Member;
  s.groupJoined = s.roomJoined = s.roomCreated = NamedId;
  s.results = Results;
  s.answer46 = AnswerData;
  s.gameStart = GameStart;
  s.playerData = PlayerData;
  s.event61 = s.event63 = TextEvent;
  s.event106 = Pairs;
  lobby.SetGameNames("chess");
  lobby.Links()->AddLink(1, "", 0);
  lobby.Links()->SendRequest(5, 1, 23, 2, PxList());

  // The handlers that run on arrival, then the pump's.
  lobbyQueue.Push(std::make_unique<PxMessage>(id, body, 1));
  // Each arrival handler gets a freshly pushed copy, because the one before it may have taken its
  // message. Copies left behind stay queued for the pump loop below.
  lobby.HandleLinkAnswer();
  lobbyQueue.Push(std::make_unique<PxMessage>(id, body, 1));
  lobby.HandleServerDown();
  lobbyQueue.Push(std::make_unique<PxMessage>(id, body, 1));
  lobby.HandleServerLogin();
  lobbyQueue.Push(std::make_unique<PxMessage>(id, body, 1));
  while (auto message = lobby.Links()->Receive())
    lobbyQueue.Push(std::move(message));
  // A handler that left its message in the queue would keep Peek from ever returning 0. The 64
  // turns end such a loop, and the count check after it then fails.
  for (int turns = 0; lobbyQueue.Peek() != 0 && turns < 64; ++turns)
    lobby.Handle(lobbyQueue.Peek());
  FuzzCheck(lobbyQueue.Count() == 0);

  PxKeyedQueue friendsQueue;
  PxFriendsModule friends;
  friends.Attach(nullptr, &friendsQueue);
  PxFriendsSink& f = friends.Sink();
  f.added = f.removed = f.pagePlayer = f.peerPlayer = FriendName;
  f.ignoreAdded = f.ignoreRemoved = Ignore;
  f.ignoredBy = [](const char* name) { Text(name, 15); };
  f.update = Update;
  f.peerMessage = Peer;
  f.pager = Pager;
  f.searchPlayer = Search;
  friendsQueue.Push(std::make_unique<PxMessage>(id, body, 0));
  // Only one message was pushed, so a single Handle call must empty the queue, whether or not the
  // friends module knows the id.
  if (std::uint16_t key = friendsQueue.Peek()) friends.Handle(key);
  FuzzCheck(friendsQueue.Count() == 0);
  return 0;
}
