// The lobby client's handlers as the lobby queue delivers their messages:
// the answer check with its error, records read and filtered, listings,
// the per-entry events, results, the link answers acted on at once, and
// the room-settings field list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "online/service/px_frame.h"
#include "online/service/px_lobby_module.h"

namespace qv {
namespace lobby_module_test {

// Pushes hand-built lobby messages onto a PxKeyedQueue, lets PxLobbyModule handle them by key, and
// compares what its sink callbacks wrote to heard, one string per call. Because heard is shared by
// the tests, the fixture clears it first. The module's link table talks to fake channels that note
// only message ids, which lets one test follow a link from the router's address through the log-in
// to its closing. The room-settings test stands apart and checks a field list without any module.
std::vector<std::string> heard;

// Turns a result code into its character, so in the expected strings 38 shows as & and 39 as a
// single quote.
std::string C(int code) {
  return std::string(1, static_cast<char>(code));
}

// The brackets make an empty name visible, as in "joined & 0 [] 1234 5".
void OnJoined(int code, int error, const char* name, std::int32_t id, std::int32_t server) {
  heard.push_back("joined " + C(code) + " " + std::to_string(error) + " [" + name + "] " +
                  std::to_string(id) + " " + std::to_string(server));
}
void OnRoom(const PxLobbyRecord& r) {
  heard.push_back("room " + r.name + " " + std::to_string(r.id) + " " + r.gameName + " " +
                  r.version);
}
// Serves both the group and the listedGroup callbacks, so heard does not tell which of the two was
// called.
void OnGroup(const PxLobbyRecord& r) {
  heard.push_back("group " + r.name + " " + std::to_string(r.id) + " " + std::to_string(r.members));
}
// The ids follow the server: "member zoe 5 10 11 listed" is server 5, the listing's id 10, then
// the member's own 11.
void OnMember(const PxLobbyMember& m) {
  std::string ids;
  for (std::int32_t id : m.ids)
    ids += " " + std::to_string(id);
  heard.push_back("member " + m.name + " " + std::to_string(m.server) + ids +
                  (m.joined ? " joined" : " listed"));
}
void OnResults(std::int32_t value, int code, std::int32_t status, const PxLobbyResult* records,
               int count) {
  std::string entry = "results " + std::to_string(value) + " " + C(code) + " " +
                      std::to_string(status) + " " + std::to_string(count);
  for (int i = 0; i < count; ++i) {
    entry += std::string(" ") + records[i].name;
    for (std::int32_t v : records[i].values)
      entry += "," + std::to_string(v);
  }
  heard.push_back(entry);
}
// The second number of a pair arrives first, so the pair [1, 2] is heard as "2 1".
void OnPairs(const char* name, std::int32_t b, std::int32_t a) {
  heard.push_back(std::string("pair ") + name + " " + std::to_string(b) + " " + std::to_string(a));
}
void OnLinkClosed(std::int32_t server) {
  heard.push_back("closed " + std::to_string(server));
}
void OnLost() {
  heard.push_back("lost");
}
void OnData(int code, int error, const std::uint8_t* data, int length, std::int32_t value,
            std::int32_t server) {
  if (data) {
    // The byte just past the data must be zero, so a callback may read the data as a C string.
    // Failures pass a null pointer and are heard as "none".
    EXPECT_EQ(data[length], 0);
  }
  heard.push_back("data " + C(code) + " " + std::to_string(error) + " " +
                  (data ? std::string(reinterpret_cast<const char*>(data), length) : "none") + " " +
                  std::to_string(value) + " " + std::to_string(server));
}
void OnCreated(int code, int error, const char* name, std::int32_t id, std::int32_t server) {
  heard.push_back("created " + C(code) + " " + std::to_string(error) + " " + name + " " +
                  std::to_string(id) + " " + std::to_string(server));
}
void OnMemberLeft(const char* name, std::int32_t id, std::int32_t server) {
  heard.push_back(std::string("left ") + name + " " + std::to_string(id) + " " +
                  std::to_string(server));
}
void OnTextEvent(std::int32_t value, std::int32_t server, const char* text) {
  heard.push_back("text " + std::to_string(value) + " " + std::to_string(server) + " " + text);
}

PxList Ints(std::initializer_list<int> values) {
  PxList list;
  for (int v : values)
    list.AddInt(v);
  return list;
}

// [code, [kind, fields]]
std::unique_ptr<PxMessage> Answer(int code, int kind, const PxList& fields, int origin) {
  PxList inner;
  inner.AddInt(kind);
  inner.AddList(fields);
  PxList body;
  body.AddInt(code);
  body.AddList(inner);
  return std::make_unique<PxMessage>(kPxLobbyMessage, body, origin);
}

// An event is [kind, fields], without the result code that Answer puts in front. The origin is the
// server the message came from.
std::unique_ptr<PxMessage> Event(int kind, const PxList& fields, int origin) {
  PxList body;
  body.AddInt(kind);
  body.AddList(fields);
  return std::make_unique<PxMessage>(kPxLobbyMessage, body, origin);
}

// Server and member count are fixed at 5 and 3; the 3 is what closes "group Folder 10 3".
PxLobbyRecord Record(int type, const char* name, int id, const char* game) {
  PxLobbyRecord r;
  r.type = static_cast<std::int16_t>(type);
  r.name = name;
  r.id = id;
  r.server = 5;
  r.gameName = game;
  r.members = 3;
  r.version = "1.0";
  return r;
}

// Builds one member entry; the ids in the last list are reported after the id of the listing that
// holds the entry.
PxList Member(const char* name, std::initializer_list<int> ids) {
  PxList entry;
  entry.AddString(name);
  entry.AddInt(1);
  entry.AddString("10.0.0.1");
  entry.AddString("10.0.0.2");
  entry.AddBinary(reinterpret_cast<const std::uint8_t*>("d"), 1);
  entry.AddList(Ints(ids));
  return entry;
}

// Accepts every message and never closes, so links end only through what a test delivers.
class FakeChannel : public PxLobbyChannel {
 public:
  explicit FakeChannel(std::vector<std::string>* sent) : sent_(sent) {}
  bool Send(std::uint8_t id, const PxList&) override {
    sent_->push_back(std::to_string(id));
    return true;
  }
  bool IsOpen() const override { return true; }
  std::unique_ptr<PxMessage> Receive() override { return nullptr; }

 private:
  std::vector<std::string>* sent_;
};

class LobbyModuleTest : public ::testing::Test {
 protected:
  // The router callback accepts everything and the clock stays at 0, so no idle time ever passes
  // here.
  LobbyModuleTest()
      : module(&queue, std::make_unique<PxLobbyLinks>(
                           [](const PxList&) { return true; },
                           [this](const std::string&, std::uint16_t,
                                  std::int32_t) -> std::unique_ptr<PxLobbyChannel> {
                             return std::make_unique<FakeChannel>(&sent);
                           },
                           [] { return 0LL; })) {
    heard.clear();
    PxLobbySink& sink = module.Sink();
    sink.groupJoined = OnJoined;
    sink.room = OnRoom;
    sink.group = OnGroup;
    sink.listedGroup = OnGroup;
    sink.member = OnMember;
    sink.results = OnResults;
    sink.event106 = OnPairs;
    sink.linkClosed = OnLinkClosed;
    sink.lost = OnLost;
    sink.answer46 = OnData;
    sink.roomCreated = OnCreated;
    sink.memberLeft = OnMemberLeft;
    sink.event61 = OnTextEvent;
  }
  // Handles the key at the head, which is the new message only if the queue was empty before. A
  // message left behind would be handled in its place.
  bool Deliver(std::unique_ptr<PxMessage> message) {
    queue.Push(std::move(message));
    return module.Handle(queue.Peek());
  }

  std::vector<std::string> sent;
  // Declared before the module, which keeps a pointer to it; sent comes first as well, since the
  // fake channels write to it.
  PxKeyedQueue queue;
  PxLobbyModule module;
};

TEST_F(LobbyModuleTest, JoinAnswersCarryErrorNameIdAndServer) {
  // A failure is [error, id, name], while a success carries the id alone, so its error is heard as
  // 0 and its name as empty.
  PxList failure = Ints({7, 1234});
  failure.AddString("Lobby A");
  EXPECT_TRUE(Deliver(Answer(39, 23, failure, 5)));
  EXPECT_TRUE(Deliver(Answer(38, 23, Ints({1234}), 5)));
  // A failure without its error, and an answer to another kind, are not read.
  EXPECT_FALSE(Deliver(Answer(39, 23, PxList(), 5)));
  // Pushed directly because this message is keyed 24: Handle(23) must find nothing to take. It
  // stays in the queue, so no Deliver may follow it.
  queue.Push(Answer(38, 24, Ints({1}), 5));
  EXPECT_FALSE(module.Handle(23));
  EXPECT_EQ(heard,
            (std::vector<std::string>{"joined ' 7 [Lobby A] 1234 5", "joined & 0 [] 1234 5"}));
}

TEST_F(LobbyModuleTest, RecordsAreCheckedFilteredAndNotedUnderTheirServer) {
  // Both | and ; separate names, and the repeated chess is kept once.
  module.SetGameNames("chess|draughts;chess");
  EXPECT_EQ(module.GameNames(), (std::set<std::string>{"chess", "draughts"}));

  const PxLobbyRecord records[] = {Record(0, "Folder", 10, ""), Record(1, "Room", 11, "chess"),
                                   Record(1, "Other", 12, "go")};
  // All three return true, including the "go" room: being filtered out is not a failed read.
  for (const PxLobbyRecord& r : records)
    EXPECT_TRUE(Deliver(Event(54, PxLobbyRecordList(r), 5)));
  // Too long a name makes the record unreadable.
  PxLobbyRecord longName = Record(1, "", 13, "chess");
  longName.name.assign(33, 'x');
  EXPECT_FALSE(Deliver(Event(54, PxLobbyRecordList(longName), 5)));
  // A room record without its room elements is unreadable too.
  PxList cut = PxLobbyRecordList(records[1]);
  PxList groupShape;
  // Copies the first 14 elements of a room record. The type still says room, but the elements that
  // only a room has are gone. Cloning gives the new list values of its own.
  for (int i = 0; i < 14; ++i)
    groupShape.AddValue(cut.Item(i)->Clone());
  EXPECT_FALSE(Deliver(Event(54, groupShape, 5)));

  // The folder has no game name and still gets through, so the filter does not hold back groups.
  EXPECT_EQ(heard, (std::vector<std::string>{"group Folder 10 3", "room Room 11 chess 1.0"}));
  // The room the filter kept back is still owed by its server.
  EXPECT_EQ(module.Links()->KnownIds(5), (std::vector<std::int32_t>{10, 11, 12}));
  // A gone notice forgets it.
  EXPECT_TRUE(Deliver(Event(55, Ints({12}), 5)));
  EXPECT_EQ(module.Links()->KnownIds(5), (std::vector<std::int32_t>{10, 11}));
}

TEST_F(LobbyModuleTest, AListingDeliversItsOwnRecordContentsAndMembers) {
  // The listing is [id, flags, own record, contents, members], and the flags say which of the last
  // three are to be read.
  PxList listing = Ints({10, kPxListOwnRecord | kPxListContents | kPxListMembers});
  listing.AddList(PxLobbyRecordList(Record(0, "Folder", 10, "")));
  PxList contents;
  contents.AddList(PxLobbyRecordList(Record(1, "Room", 11, "go")));  // no filter here
  // An entry that is not a list is skipped and the listing still succeeds, unlike an unreadable
  // member.
  contents.AddString("not a record");
  listing.AddList(contents);
  PxList members;
  members.AddList(Member("zoe", {11}));
  members.AddList(Member("max", {}));
  listing.AddList(members);
  EXPECT_TRUE(Deliver(Event(53, listing, 5)));

  // Members only: the other parts are not read even when present.
  PxList membersOnly = Ints({20, kPxListMembers});
  // The parts keep their places whatever the flags say, so two fillers are needed to put the
  // members at index 4.
  membersOnly.AddString("ignored");
  membersOnly.AddString("ignored");
  membersOnly.AddList(members);
  EXPECT_TRUE(Deliver(Event(53, membersOnly, 6)));

  // A member that cannot be read fails the listing after those before it.
  PxList broken = Ints({30, kPxListMembers});
  broken.AddList(PxList());
  broken.AddList(PxList());
  PxList badMembers;
  badMembers.AddList(Member("amy", {}));
  // A lone number where the name should be makes this member unreadable. Amy, read just before it,
  // has already been reported by then.
  badMembers.AddList(Ints({1}));
  broken.AddList(badMembers);
  EXPECT_FALSE(Deliver(Event(53, broken, 6)));

  EXPECT_EQ(heard, (std::vector<std::string>{
                       "group Folder 10 3",
                       "room Room 11 go 1.0",
                       "member zoe 5 10 11 listed",
                       "member max 5 10 listed",
                       "member zoe 6 20 11 listed",
                       "member max 6 20 listed",
                       "member amy 6 30 listed",
                   }));
}

TEST_F(LobbyModuleTest, PerEntryEventsAndResults) {
  PxList pairs;
  pairs.AddString("zoe");
  pairs.AddList(Ints({1, 2}));
  // Two pairs lead to three calls: 2 1, then 4 3, then a closing 0 0.
  pairs.AddList(Ints({3, 4}));
  EXPECT_TRUE(Deliver(Event(106, pairs, 5)));

  PxList left;
  left.AddString("zoe");
  left.AddInt(10);
  // One call is made for each id behind the name, so this event is heard twice.
  left.AddInt(11);
  EXPECT_TRUE(Deliver(Event(51, left, 5)));

  // A success code with an empty record list is reported as a failure: code 39, status 65 and no
  // records.
  PxList emptyResults = Ints({9, 38});
  emptyResults.AddList(PxList());
  EXPECT_TRUE(Deliver(Event(71, emptyResults, 5)));
  PxList results = Ints({9, 38});
  PxList entries;
  PxList entry;
  entry.AddString("zoe");
  entry.AddList(Ints({1, -2}));
  entries.AddList(entry);
  results.AddList(entries);
  EXPECT_TRUE(Deliver(Event(71, results, 5)));
  PxList failed = Ints({9, 39});
  // On failure the list holds the status instead of records, here 44.
  failed.AddList(Ints({44}));
  EXPECT_TRUE(Deliver(Event(71, failed, 5)));

  // A text over its limit drops the event.
  PxList longText = Ints({1});
  longText.AddStdString(std::string(129, 'x'));
  // The text has 129 characters; the event is refused and leaves nothing in heard.
  EXPECT_FALSE(Deliver(Event(61, longText, 5)));

  EXPECT_EQ(heard, (std::vector<std::string>{
                       "pair zoe 2 1",
                       "pair zoe 4 3",
                       "pair zoe 0 0",
                       "left zoe 10 5",
                       "left zoe 11 5",
                       "results 9 ' 65 0",
                       "results 9 & 0 1 zoe,1,-2",
                       "results 9 ' 44 0",
                   }));
}

TEST_F(LobbyModuleTest, AnswersWithDataAndCreatedRooms) {
  // A success is [value, data]. The failure below it is [error, value], so the value 4 is at index
  // 0 in one and index 1 in the other.
  PxList data = Ints({4});
  data.AddBinary(reinterpret_cast<const std::uint8_t*>("abc"), 3);
  EXPECT_TRUE(Deliver(Answer(38, 46, data, 5)));
  EXPECT_TRUE(Deliver(Answer(39, 46, Ints({2, 4}), 5)));
  PxList created = Ints({77});
  created.AddString("Room");
  // The answer names server 6 although it came from server 5.
  created.AddInt(6);
  EXPECT_TRUE(Deliver(Answer(38, 12, created, 5)));
  // A refusal is [error, name]; the id and the server are then heard as 0.
  PxList refused = Ints({3});
  refused.AddString("Room");
  EXPECT_TRUE(Deliver(Answer(39, 12, refused, 5)));
  EXPECT_EQ(heard, (std::vector<std::string>{
                       "data & 0 abc 4 5",
                       "data ' 2 none 4 5",
                       "created & 0 Room 77 6",
                       "created ' 3 Room 0 0",
                   }));
  // The new room is noted under the server named in the answer, not under the one that sent it.
  EXPECT_EQ(module.Links()->KnownIds(6), std::vector<std::int32_t>{77});
}

TEST_F(LobbyModuleTest, TheServerLogInOpensTheLinkAndTheLinkClosedNoticeNeedsIt) {
  // A closed link before any log-in: no notice.
  EXPECT_FALSE(Deliver(Event(18, Ints({5}), 5)));
  PxLobbyLinks& links = *module.Links();
  links.AddLink(5, "", 0);
  // This request cannot go out yet. It waits on the link and shows up in sent only after the
  // log-in is answered.
  links.SendRequest(10, 5, 23, 2, Ints({10}));
  // The router's answer with the address connects and logs in.
  PxList address = Ints({5});
  address.AddString("127.0.0.1");
  address.AddInt(2710);
  // Origin 0 here stands for the router, as opposed to the lobby server 5.
  queue.Push(Answer(38, 3, address, 0));
  EXPECT_TRUE(module.HandleLinkAnswer());
  // Only the log-in, message 210, has gone out so far; the request is still held.
  EXPECT_EQ(sent, std::vector<std::string>{"210"});
  // The server's answer to the log-in sends what waited.
  PxList login;
  login.AddInt(kPxLobbyServerLogin);
  login.AddList(Ints({5}));
  // The log-in answer comes as a plain success message whose body names the kind, not as a wrapped
  // lobby message.
  queue.Push(std::make_unique<PxMessage>(kPxSuccess, login, 5));
  EXPECT_TRUE(module.HandleServerLogin());
  EXPECT_TRUE(module.LoggedIn());
  // The held request follows as message 209 once the log-in is answered.
  EXPECT_EQ(sent, (std::vector<std::string>{"210", "209"}));
  // The same notice that was refused at the start is now accepted, because a log-in has happened
  // in between.
  EXPECT_TRUE(Deliver(Event(18, Ints({5}), 5)));
  EXPECT_EQ(heard, std::vector<std::string>{"closed 5"});

  // The server goes: the link is closed, and the last-link notice ends the lobby.
  PxList down;
  down.AddInt(19);
  down.AddList(Ints({5}));
  queue.Push(std::make_unique<PxMessage>(kPxLobbyMessage, down, 0));
  EXPECT_TRUE(module.HandleServerDown());
  EXPECT_EQ(links.LinkCount(), 0);
  // Closing the link leaves records in the link table's own inbox. They are moved to the module's
  // queue by hand, since Handle takes its messages from there.
  while (auto message = links.Receive())
    queue.Push(std::move(message));
  // Peek returns 0 once the queue is empty, which ends the loop. Each Handle has to take its
  // message, or the same key would come up again.
  while (std::uint16_t key = queue.Peek())
    module.Handle(key);
  // The first "closed 5" is from the notice delivered earlier; the second and "lost" come from the
  // records of the closed link.
  EXPECT_EQ(heard, (std::vector<std::string>{"closed 5", "closed 5", "lost"}));
  EXPECT_FALSE(module.LoggedIn());
}

TEST(RoomSettings, OnlyPresentPartsAreSentBehindTheMask) {
  struct Case {
    PxRoomSettings settings;
    std::vector<std::int32_t> expected;
  };
  // Settings left at their defaults count as absent, so only the leading 9 and a mask of 0 are
  // sent.
  PxRoomSettings none;
  PxRoomSettings onlyD;
  // One number adds its mask bit, 8, and its value: [9, 8, 5].
  onlyD.numberD = 5;
  PxRoomSettings switches;
  // Switches share a single word after the mask instead of taking an element each: two of them
  // give 0x4000 here.
  switches.switchA = 1;
  switches.switchB = 0;
  PxRoomSettings all;
  // All three switches still fit in one word, 0x0810, and the numbers D and E follow it as 1 and
  // 2. The mask 0x21E contains the bits of the two cases above, 0x202 and 8.
  all.switchA = 0;
  all.switchB = 1;
  all.switchC = 2;
  all.numberD = 1;
  all.numberE = 2;
  const Case cases[] = {
      {none, {9, 0}},
      {onlyD, {9, 8, 5}},
      {switches, {9, 0x202, 0x4000}},
      {all, {9, 0x21E, 0x0810, 1, 2}},
  };
  for (const Case& c : cases) {
    const PxList fields = PxRoomSettingsFields(9, c.settings);
    std::vector<std::int32_t> got;
    for (int i = 0; i < fields.Count(); ++i) {
      std::int32_t v = 0;
      // Every element must read as a number, so a text or a data block among them would fail here.
      EXPECT_TRUE(fields.GetInt(i, v));
      got.push_back(v);
    }
    EXPECT_EQ(got, c.expected);
  }
  PxRoomSettings blocks;
  const std::uint8_t data[2] = {1, 2};
  blocks.textF = "t";
  blocks.dataG = data;
  blocks.lengthG = 2;
  // Its length is never set, and the default is negative, so the pointer alone does not make the
  // block present.
  blocks.dataH = data;  // a negative length leaves it out
  const PxList fields = PxRoomSettingsFields(9, blocks);
  std::int32_t mask = 0;
  ASSERT_TRUE(fields.GetInt(1, mask));
  EXPECT_EQ(mask, 0x60);
  // The four are the leading 9, the mask, the text F and the data G; H adds neither an element nor
  // a mask bit.
  EXPECT_EQ(fields.Count(), 4);
}

}  // namespace lobby_module_test
}  // namespace qv
