// The chat client: the chat-line format, dispatch of received lines to the
// callbacks, member-list batches, and the enciphered line frames with the
// log-in challenge against a peer on loopback.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "online/service/px_chat_client.h"
#include "online/service/service_constants.h"

namespace qv {
namespace {

// The callbacks are plain functions with no context argument, so they record into this shared
// list. A test has to clear it before it counts or compares entries.
std::vector<std::string> seen;

// Writes the channel as server.group and sets the bold and italic flags side by side, so "01"
// means italic only.
void OnGroupLine(const char* nick, const char* name, int server, int group, const char* text,
                 int colour, int size, int bold, int italic, const char* font) {
  seen.push_back(std::string("group ") + nick + " " + name + " " + std::to_string(server) + "." +
                 std::to_string(group) + " [" + text + "] " + std::to_string(colour) + " " +
                 std::to_string(size) + " " + std::to_string(bold) + std::to_string(italic) + " " +
                 font);
}
void OnPrivateAction(const char* nick, const char*, const char* text, int, int, int, int,
                     const char*) {
  seen.push_back(std::string("action ") + nick + " [" + text + "]");
}
void OnServerText(const char* text) {
  seen.push_back(std::string("text ") + text);
}
// Keeps the count and the first and last name, enough to check where a batch begins and ends. With
// a count of zero the name array is not touched.
void OnMembers(int server, int group, const char* const* names, int count) {
  std::string entry = "members " + std::to_string(server) + "." + std::to_string(group) + " " +
                      std::to_string(count);
  if (count > 0) entry += std::string(" ") + names[0] + ".." + names[count - 1];
  seen.push_back(entry);
}
void OnJoin(const char* nick, int server, int group) {
  seen.push_back(std::string("join ") + nick + " " + std::to_string(server) + "." +
                 std::to_string(group));
}
void OnLeave(const char* nick, int server, int group, const char* reason) {
  seen.push_back(std::string("leave ") + nick + " " + std::to_string(server) + "." +
                 std::to_string(group) + " " + reason);
}
void OnConnected() {
  seen.push_back("connected");
}
void OnAway(const char* nick, const char* text) {
  seen.push_back(std::string("away ") + nick + " " + text);
}

// Only the events given a callback here can appear in the recorded list; the tests rely on other
// lines adding nothing to it.
void SetChatCallbacks() {
  pxChatSetCallback3(OnServerText);
  pxChatSetCallback4(OnConnected);
  pxChatSetCallback6(OnJoin);
  pxChatSetCallback7(OnLeave);
  pxChatSetCallback8(OnMembers);
  pxChatSetCallback9(OnGroupLine);
  pxChatSetCallback12(OnPrivateAction);
  pxChatSetCallback13(OnAway);
}

TEST(PxChatLine, FormatsAndReadsTheLineOfTheChatProtocol) {
  PxChatLine line;
  // The fields are name, colour, size, bold, italic and font, each closed by a percent sign. All
  // that follows the sixth sign is text, so a percent sign inside the message needs no escape.
  ASSERT_TRUE(PxParseChatLine("Ann%16777215%9%0%0%Arial%hi % there", line));
  EXPECT_EQ(line.name, "Ann");
  EXPECT_EQ(line.colour, 16777215);
  EXPECT_EQ(line.size, 9);
  EXPECT_EQ(line.font, "Arial");
  EXPECT_EQ(line.text, "hi % there");
  EXPECT_EQ(PxFormatChatLine("Ann", 16777215, 9, 0, 0, "Arial", "hi % there"),
            "Ann%16777215%9%0%0%Arial%hi % there");
  // The prefix "Ann%1%9%0%0%Arial%" is 18 characters, so 20 of text make 38 and the longest text
  // allowed, 256, makes 274. One character more gives an empty line, not a shortened one.
  EXPECT_EQ(PxFormatChatLine("Ann", 1, 9, 0, 0, "Arial", std::string(20, 'x')).size(), 38u);
  EXPECT_EQ(PxFormatChatLine("Ann", 1, 9, 0, 0, "Arial", std::string(256, 'x')).size(), 274u);
  EXPECT_EQ(PxFormatChatLine("Ann", 1, 9, 0, 0, "Arial", std::string(257, 'x')), "");
  EXPECT_EQ(PxFormatChatLine(std::string(500, 'n'), 1, 9, 0, 0, "Arial", "hi"), "");
  const char* refused[] = {
      "Ann%1%9%0%Arial%hi",    // five fields
      "%1%9%0%0%Arial%hi",     // no name
      "Ann%x%9%0%0%Arial%hi",  // colour not a number
      "Ann%1%9%0%0%Arial",     // no sixth '%'
  };
  for (const char* text : refused)
    EXPECT_FALSE(PxParseChatLine(text, line)) << text;
  // Fields wider than their buffers are refused, never overrun.
  EXPECT_FALSE(PxParseChatLine((std::string(100, 'n') + "%1%9%0%0%Arial%hi").c_str(), line));
  EXPECT_FALSE(PxParseChatLine(("Ann%1%9%0%0%" + std::string(200, 'f') + "%hi").c_str(), line));
}

TEST(PxChatLine, DisplayNamesAndChallengeAnswersUseTheSharedKeys) {
  const std::string encoded = PxEncodeChatName("Grandmaster 15c");
  // The encoded name has two characters for each one of the original, 15 giving 30, and consists
  // of letters and digits only.
  EXPECT_EQ(encoded.size(), 30u);
  EXPECT_EQ(
      encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"),
      std::string::npos);
  EXPECT_EQ(PxDecodeChatName(encoded), "Grandmaster 15c");
  const std::string answer = PxChatChallengeAnswer("nick", "user", 0x1234abcd);
  EXPECT_EQ(answer.size(), 16u);
  // The two challenges differ only in their last digit, and the answer has to change with it.
  EXPECT_NE(answer, PxChatChallengeAnswer("nick", "user", 0x1234abce));
  // Two names of 200 characters would overrun the limit, so the answer stops at 255.
  EXPECT_EQ(PxChatChallengeAnswer(std::string(200, 'n'), std::string(200, 'u'), 1).size(), 255u);
}

// Feeds raw protocol lines straight to the client, with no socket involved. The client is one
// global object, so each test creates it, empties the recorded list, sets the callbacks and logs
// in, then destroys it. The log-in matters because lines are matched against the nick "me".
class ChatLines : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pxChatCreate("Ann"));
    seen.clear();
    SetChatCallbacks();
    // Not connected: the sends fail but the nick is kept.
    ASSERT_TRUE(pxChatLogin("me", "user", "Full Name"));
  }
  void TearDown() override { pxChatDestroy(); }
  void Line(const std::string& line) { pxChatClient()->HandleLine(line); }
};

TEST_F(ChatLines, ReceivedLinesReachTheirCallbacks) {
  // The channel name gives server 3 and group 17. The sender's nick comes from the part before the
  // exclamation mark, while the shown name comes from the chat line itself.
  Line(":bob!u@host PRIVMSG #LobbyGrp3.17 :Ann%16777215%9%0%0%Arial%hi % there");
  // An action is wrapped in a pair of \001 bytes. An octal escape takes at most three digits, so
  // the A of ACTION is not swallowed by it.
  Line(":bob PRIVMSG me :\001ACTION Bob%1%9%1%0%Arial%waves\001");
  Line(":bob PRIVMSG me :\001ACTION Bob%1%9%1%0%Arial%waves");  // unclosed: ignored
  Line(":bob PRIVMSG someoneelse :Bob%1%9%1%0%Arial%not ours");
  Line(":srv 433 me bob :Nickname is already in use");
  Line(":srv 372 me :- the message of the day");
  Line(":srv 301 me bob :gone fishing");
  Line(":bob JOIN #LobbyGrp3.17");
  Line(":bob PART #LobbyGrp3.17 :bye now");
  // A channel whose name lacks the LobbyGrp form belongs to no group and is not reported.
  Line(":bob JOIN #other");
  // Only a change of our own nick is followed; the one for bob below must leave it alone.
  Line(":me NICK menew");
  Line(":bob NICK bobby");
  // The whole list is compared, so the lines meant to be ignored are checked too: an extra entry
  // from one of them would fail here.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "group bob Ann 3.17 [hi % there] 16777215 9 00 Arial",
                      "action bob [waves]",
                      "text - the message of the day",
                      "away bob gone fishing",
                      "join bob 3.17",
                      "leave bob 3.17 bye now",
                  }));
  EXPECT_EQ(pxChatClient()->Nick(), "menew");
}

TEST_F(ChatLines, NamesRepliesArriveInBatchesOfFifty) {
  std::string names;
  // Every third name has an @ in front, which has to be gone when the names are reported: p0 and
  // p99 both arrive with it. The 120 names come out as 50, 50 and 20.
  for (int i = 0; i < 120; ++i)
    names += (i % 3 == 0 ? "@p" : "p") + std::to_string(i) + " ";
  Line(":srv 353 me = #LobbyGrp2.5 :" + names);
  Line(":srv 366 me #LobbyGrp2.5 :End of names");
  // An end of names with no names before it still reports the group, with a count of zero.
  Line(":srv 366 me #LobbyGrp2.6 :End of names");
  Line(":srv 353 me = #Elsewhere :x y");
  Line(":srv 366 me #Elsewhere :End of names");
  EXPECT_EQ(seen, (std::vector<std::string>{"members 2.5 50 p0..p49", "members 2.5 50 p50..p99",
                                            "members 2.5 20 p100..p119", "members 2.6 0"}));
}

// A chat server's end on loopback, framing lines with our own cipher.
class ChatPeer {
 public:
  // Port 0 lets the system choose a free port, which is known only after the bind and is read back
  // with getsockname. Listening starts here, so a client can connect before Accept is called and
  // one thread can play both ends. The cipher uses the active chat key, as the client's frames
  // have to be readable with it.
  ChatPeer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size);
    ::listen(listener_, 1);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    const auto& key = ActiveServiceConstants().chatKey;
    cipher_ = PxCipher::Create(kPxBlowfish, key.data(), key.size());
  }
  ~ChatPeer() {
    if (peer_ >= 0) ::close(peer_);
    ::close(listener_);
  }
  std::uint16_t Port() const { return port_; }
  // The receive timeout on the listener also bounds accept, and the one on the accepted socket
  // bounds every later read, so a silent client fails the test after 5 s instead of hanging it.
  void Accept() {
    timeval wait{5, 0};
    ::setsockopt(listener_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    peer_ = ::accept(listener_, nullptr, nullptr);
    ::setsockopt(peer_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  }
  // Builds one wire frame: a two-byte length, high byte first, then the enciphered lines. The
  // first Encrypt call has no output buffer and only yields the length to allocate; the second
  // fills the space after the header. A length of 300 would be written as 1 and 44.
  std::vector<std::uint8_t> Frame(const std::string& lines) {
    int length = 0;
    const auto* plain = reinterpret_cast<const std::uint8_t*>(lines.data());
    cipher_->Encrypt(plain, static_cast<int>(lines.size()), nullptr, length);
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(length) + 2);
    cipher_->Encrypt(plain, static_cast<int>(lines.size()), frame.data() + 2, length);
    frame[0] = static_cast<std::uint8_t>(length >> 8);
    frame[1] = static_cast<std::uint8_t>(length);
    return frame;
  }
  // The assertion needs a void function and on failure leaves only this one, so the calling test
  // goes on.
  void Write(const std::vector<std::uint8_t>& bytes) {
    ASSERT_EQ(::send(peer_, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  }
  // The next line the client sent, or empty after 5 s.
  std::string ReadLine() {
    // Reads whole frames until at least one line is queued. A frame without a complete line adds
    // nothing and the loop reads the next.
    while (lines_.empty()) {
      std::uint8_t header[2];
      if (!ReadExactly(header, 2)) return std::string();
      std::vector<std::uint8_t> body(static_cast<std::size_t>(header[0] << 8 | header[1]));
      if (!ReadExactly(body.data(), body.size())) return std::string();
      std::vector<std::uint8_t> plain(body.size());
      int length = static_cast<int>(plain.size());
      if (!cipher_->Decrypt(body.data(), static_cast<int>(body.size()), plain.data(), length))
        return std::string();
      // Decrypt sets the length to that of the plain text, which can be less than the enciphered
      // body, so only that part is used.
      std::string text(plain.begin(), plain.begin() + length);
      for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos;
           at = end + 2)
        lines_.push_back(text.substr(at, end - at));
    }
    // One frame may hold several lines. The rest stay queued for later calls, so the tests need
    // not know how the client groups its lines into frames.
    std::string line = lines_.front();
    lines_.erase(lines_.begin());
    return line;
  }

 private:
  // A stream may deliver fewer bytes than asked for, so the read repeats until all have come. A
  // closed connection, an error or the timeout ends it with false.
  bool ReadExactly(std::uint8_t* dst, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
      const ssize_t r = ::recv(peer_, dst + got, n - got, 0);
      if (r <= 0) return false;
      got += static_cast<std::size_t>(r);
    }
    return true;
  }
  int listener_ = -1;
  int peer_ = -1;
  std::uint16_t port_ = 0;
  std::unique_ptr<PxCipher> cipher_;
  std::vector<std::string> lines_;
};

// Returns quietly on the time limit as well, so the caller has to check the recorded list
// afterwards.
void PumpChatUntil(std::size_t count) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (seen.size() < count && std::chrono::steady_clock::now() < end) {
    pxChatPump();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// For steps that record nothing to wait for, such as the challenge. Each turn sleeps 2 ms, so 200
// means 100 pumps.
void PumpChatFor(int ms) {
  for (int i = 0; i < ms / 2; ++i) {
    pxChatPump();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

TEST(PxChatClient, LogsInAnswersTheChallengeAndReadsSplitAndJoinedFrames) {
  ChatPeer peer;
  ASSERT_TRUE(pxChatCreate("Ann"));
  seen.clear();
  SetChatCallbacks();
  // The connection waits in the listener's queue until the peer accepts it on the next line.
  ASSERT_TRUE(pxChatConnect("127.0.0.1", peer.Port()));
  peer.Accept();
  ASSERT_TRUE(pxChatLogin("annie", "ann", "Ann Example"));
  EXPECT_EQ(peer.ReadLine(), "NICK annie");
  EXPECT_EQ(peer.ReadLine(), "USER ann +i 0 :Ann Example");

  // The number is decimal on the wire, and the expected answer is computed from the same nick,
  // user and number.
  peer.Write(peer.Frame("AUTH 305419896\r\n"));
  PumpChatFor(200);
  EXPECT_EQ(peer.ReadLine(), "IAM " + PxChatChallengeAnswer("annie", "ann", 305419896));

  // Two frames in one write, then a third in two halves.
  std::vector<std::uint8_t> bytes = peer.Frame(":srv 001 annie :Welcome\r\n");
  // This frame carries two lines, so a client that handled only one line per frame would never
  // send the PONG expected below.
  const auto second = peer.Frame(":srv 372 annie :motd\r\nPING :tick\r\n");
  bytes.insert(bytes.end(), second.begin(), second.end());
  peer.Write(bytes);
  const auto third =
      peer.Frame(":bob PRIVMSG #LobbyGrp1.2 :Bob%255%10%0%1%Sans%hello\r\ntrailing junk");
  // Five bytes are the length header and three bytes of the body. The client has to keep them
  // while it delivers the two complete frames, then join them with the rest.
  peer.Write(std::vector<std::uint8_t>(third.begin(), third.begin() + 5));
  PumpChatUntil(2);
  EXPECT_EQ(seen, (std::vector<std::string>{"connected", "text motd"}));
  peer.Write(std::vector<std::uint8_t>(third.begin() + 5, third.end()));
  PumpChatUntil(3);
  ASSERT_EQ(seen.size(), 3u);
  // The unterminated text after the last line break in that frame must not produce an entry.
  EXPECT_EQ(seen[2], "group bob Bob 1.2 [hello] 255 10 01 Sans");
  // Replies are read in the order of the lines that caused them, the welcome first and then the
  // ping.
  EXPECT_EQ(peer.ReadLine(), "MODE annie :+i");
  EXPECT_EQ(peer.ReadLine(), "PONG tick");

  // The group comes before the server here, the reverse of the callbacks: 2 and 1 address
  // LobbyGrp1.2. The line carries the display name given at creation, not the nick annie.
  ASSERT_TRUE(pxChatSayGroup(2, 1, "good game"));
  EXPECT_EQ(peer.ReadLine(), "PRIVMSG #LobbyGrp1.2 :Ann%16777215%9%0%0%Arial%good game");
  // One character over the 256 allowed, so nothing is sent and the next line the peer reads is the
  // QUIT.
  EXPECT_FALSE(pxChatSayPrivate("bob", std::string(257, 'x').c_str()));
  ASSERT_TRUE(pxChatQuit("later"));
  EXPECT_EQ(peer.ReadLine(), "QUIT later");
  EXPECT_FALSE(pxChatPump());
  // The same server again within 20 s is not tried.
  EXPECT_FALSE(pxChatConnect("127.0.0.1", peer.Port()));
  pxChatDestroy();
  // Pumping has to be harmless without a client too, and it reports false.
  EXPECT_FALSE(pxChatPump());
}

}  // namespace
}  // namespace qv
