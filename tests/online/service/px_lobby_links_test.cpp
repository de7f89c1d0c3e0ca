// The lobby client's link table against fake lobby-server connections and a
// hand-turned clock: requests held until the link's log-in is answered and
// then sent in order, the locally made failure answers, the records posted
// when links close, and the idle rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "online/service/px_frame.h"
#include "online/service/px_lobby_links.h"

namespace qv {
namespace lobby_links_test {

struct FakeServer {
  bool open = true;
  bool refuseSends = false;
  std::vector<std::string> sent;  // "id:dump"
};

// "[a b [c]]": texts bare, lists bracketed, binaries as b<length>.
std::string Dump(const PxList& list) {
  std::string out = "[";
  for (int i = 0; i < list.Count(); ++i) {
    if (i) out += " ";
    std::string text;
    if (list.GetStdString(i, text))
      out += text;
    else if (const PxList* inner = list.GetList(i))
      out += Dump(*inner);
    else if (const PxBinary* binary = list.GetBinaryValue(i))
      out += "b" + std::to_string(binary->Length());
  }
  return out + "]";
}

class FakeChannel : public PxLobbyChannel {
 public:
  explicit FakeChannel(FakeServer* server) : server_(server) {}
  bool Send(std::uint8_t id, const PxList& body) override {
    if (server_->refuseSends) return false;
    server_->sent.push_back(std::to_string(id) + ":" + Dump(body));
    return true;
  }
  bool IsOpen() const override { return server_->open; }
  std::unique_ptr<PxMessage> Receive() override { return nullptr; }

 private:
  FakeServer* server_;
};

class LobbyLinksTest : public ::testing::Test {
 protected:
  LobbyLinksTest()
      : links(
            [this](const PxList& body) {
              routerSent.push_back(Dump(body));
              return true;
            },
            [this](const std::string& host, std::uint16_t port,
                   std::int32_t) -> std::unique_ptr<PxLobbyChannel> {
              connects.push_back(host + ":" + std::to_string(port));
              if (!connectable) return nullptr;
              return std::make_unique<FakeChannel>(&server);
            },
            [this] { return now; }) {
    links.SetLogin("zoe", "10.0.0.2", "255.0.0.0");
  }

  // The bodies of the locally made records, in order.
  std::vector<std::string> Incoming() {
    std::vector<std::string> bodies;
    while (auto message = links.Receive()) {
      EXPECT_EQ(message->id, kPxLobbyMessage);
      bodies.push_back(std::to_string(message->origin) + " " + Dump(message->body));
    }
    return bodies;
  }
  PxList Fields(int a) {
    PxList fields;
    fields.AddInt(a);
    return fields;
  }

  std::vector<std::string> routerSent;
  std::vector<std::string> connects;
  bool connectable = true;
  long long now = 1000;
  FakeServer server;
  PxLobbyLinks links;
};

TEST_F(LobbyLinksTest, RequestsWaitForTheLinkAndGoOutInOrderOnceItIsUp) {
  ASSERT_TRUE(links.AddLink(7, "", 0));
  EXPECT_FALSE(links.AddLink(7, "", 0));
  EXPECT_TRUE(links.SendRequest(100, 7, 23, 2, Fields(100)));
  EXPECT_TRUE(links.SendRequest(101, 7, 9, 2, Fields(101)));
  // One link request for both.
  ASSERT_EQ(routerSent.size(), 1u);
  EXPECT_EQ(links.LinkState(7), 1);
  EXPECT_EQ(links.PendingCount(), 2);

  // The router's answer names the server: connect and log in.
  EXPECT_TRUE(links.SetLinkAddress(7, "lobby.example", 2710, true, 0x12345));
  EXPECT_EQ(connects, std::vector<std::string>{"lobby.example:2710"});
  ASSERT_EQ(server.sent.size(), 1u);
  EXPECT_EQ(server.sent[0].substr(0, 4), "210:");
  EXPECT_NE(server.sent[0].find("zoe"), std::string::npos);
  // A second address for a link that has its connection does nothing.
  EXPECT_FALSE(links.SetLinkAddress(7, "other", 1, true, 0));

  links.LinkUp(7);
  EXPECT_TRUE(links.Changed());
  EXPECT_EQ(links.LinkState(7), 2);
  ASSERT_EQ(server.sent.size(), 3u);
  EXPECT_EQ(server.sent[1].substr(0, 4), "209:");
  EXPECT_LT(server.sent[1].find("23"), server.sent[1].find("100"));
  EXPECT_NE(server.sent[2].find("101"), std::string::npos);
  EXPECT_EQ(links.PendingCount(), 0);
  // Now requests go at once.
  EXPECT_TRUE(links.SendRequest(102, 7, 8, 2, Fields(102)));
  EXPECT_EQ(server.sent.size(), 4u);
  EXPECT_TRUE(Incoming().empty());
}

TEST_F(LobbyLinksTest, UndeliverableRequestsAreAnsweredLocallyWithTheirReason) {
  struct Case {
    const char* what;
    bool connectable;
    bool refuseLogin;
    int reason;
  };
  const Case cases[] = {
      {"no connection", false, false, kPxLobbyNoConnection},
      {"log-in not sent", true, true, kPxLobbyLoginNotSent},
  };
  for (const Case& c : cases) {
    connectable = c.connectable;
    server.refuseSends = c.refuseLogin;
    links.CloseAll();
    links.AddLink(7, "", 0);
    links.SendRequest(100, 7, 23, 2, Fields(100));
    links.SendRequest(101, 7, 24, 2, Fields(101));
    EXPECT_FALSE(links.SetLinkAddress(7, "lobby", 2710, false, 0)) << c.what;
    EXPECT_EQ(links.LinkState(7), 0) << c.what;
    const std::string reason = std::to_string(c.reason);
    EXPECT_EQ(Incoming(), (std::vector<std::string>{
                              "7 [39 [23 [" + reason + " 100]]]",
                              "7 [39 [24 [" + reason + " 101]]]",
                          }))
        << c.what;
  }
  // A server without a link: reason 19, nothing sent anywhere.
  routerSent.clear();
  EXPECT_TRUE(links.SendRequest(5, 99, 12, 2, Fields(5)));
  EXPECT_TRUE(routerSent.empty());
  EXPECT_EQ(Incoming(), std::vector<std::string>{"99 [39 [12 [19 5]]]"});
}

TEST_F(LobbyLinksTest, ClosingLinksPostsWhatWentWithThem) {
  links.AddLink(7, "", 0);
  links.SendRequest(100, 7, 23, 2, Fields(100));
  links.SetLinkAddress(7, "lobby", 2710, false, 0);
  links.LinkUp(7);
  links.NoteId(100, 7);
  links.NoteId(101, 7);
  links.NoteId(100, 7);
  links.AddLink(8, "", 0);
  links.CloseLink(8);  // not logged in, nothing known: no record
  EXPECT_TRUE(Incoming().empty());
  // The connection ends: the next Poll closes the link.
  server.open = false;
  EXPECT_TRUE(links.Poll());
  EXPECT_EQ(links.LinkCount(), 0);
  EXPECT_EQ(Incoming(), (std::vector<std::string>{
                            "7 [55 [100 7]]",
                            "7 [55 [101 7]]",
                            "7 [18 [7]]",
                            "7 [43 [7]]",
                        }));
  // With no link and nothing to deliver the table lets go after 5 s.
  EXPECT_TRUE(links.Poll());
  now += kPxLobbyEmptySeconds;
  EXPECT_TRUE(links.Poll());
  now += 1;
  EXPECT_FALSE(links.Poll());
}

TEST_F(LobbyLinksTest, ALoggedInLinkWithNothingOnItClosesAfterThirtySeconds) {
  links.AddLink(7, "", 0);
  links.SendRequest(100, 7, 23, 2, Fields(100));
  links.SetLinkAddress(7, "lobby", 2710, false, 0);
  links.LinkUp(7);
  EXPECT_TRUE(links.Poll());  // idle from now
  now += kPxLobbyLinkIdleSeconds;
  EXPECT_TRUE(links.Poll());
  EXPECT_EQ(links.LinkState(7), 2);
  now += 1;
  EXPECT_TRUE(links.Poll());
  EXPECT_EQ(links.LinkState(7), 0);
  // The record goes at the next Poll, without a link-closed notice.
  EXPECT_TRUE(links.Poll());
  EXPECT_EQ(links.LinkCount(), 0);
  EXPECT_EQ(Incoming(), std::vector<std::string>{"7 [43 [7]]"});
}

TEST_F(LobbyLinksTest, AKnownIdKeepsTheLinkUpAndSendToAllReachesOpenLinks) {
  links.AddLink(7, "", 0);
  links.SendRequest(100, 7, 23, 2, Fields(100));
  links.SetLinkAddress(7, "lobby", 2710, false, 0);
  links.LinkUp(7);
  links.NoteId(100, 7);
  links.Poll();
  now += 100;
  links.Poll();
  EXPECT_EQ(links.LinkState(7), 2);
  links.ForgetId(100, 7);
  EXPECT_TRUE(links.KnownIds(7).empty());
  const std::size_t before = server.sent.size();
  EXPECT_TRUE(links.SendToAll(42, Fields(1)));
  EXPECT_EQ(server.sent.size(), before + 1);
  server.refuseSends = true;
  EXPECT_FALSE(links.SendToAll(42, Fields(1)));
  links.CloseAll();
  EXPECT_TRUE(links.SendToAll(42, Fields(1)));
}

}  // namespace lobby_links_test
}  // namespace qv
