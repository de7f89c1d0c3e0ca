// Reading web replies and the service configuration: a table of replies as
// they arrive, the answer's fields with their escapes, and "PX.ini" files.
#include "online/front/web_reply.h"

#include <gtest/gtest.h>

#include <string>

#include "online/front/web_codec.h"

namespace qv {
namespace {

const std::string kHead = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n";

// The closed flag says whether more bytes can still come, so the same bytes can give two results:
// a start mark with no end mark is kIncomplete while open and kFailed once closed. Text before the
// start mark and after the end mark is dropped. An end mark with no start mark gives kNoStart
// without waiting for the close, and kWebBufferSize bytes of filler fail even while the connection
// is open.
TEST(WebReplyTest, RepliesAsTheyArrive) {
  struct Case {
    std::string bytes;
    bool closed;
    WebReplyState state;
    // Stays empty for each state but kAnswer, so a partial body such as 1#a must not leak out. An
    // empty answer can also be a valid one, so callers have to look at the state.
    const char* answer;
  } cases[] = {
      {"", false, WebReplyState::kIncomplete, ""},
      {"", true, WebReplyState::kFailed, ""},
      {"HTTP/1.0 200 OK\r\n", false, WebReplyState::kIncomplete, ""},
      {kHead + "<::start::>1#a", false, WebReplyState::kIncomplete, ""},
      {kHead + "<::start::>1#a", true, WebReplyState::kFailed, ""},
      {kHead + "junk<::start::>1#a#<::end::>tail", false, WebReplyState::kAnswer, "1#a#"},
      {kHead + "<::start::><::end::>", false, WebReplyState::kAnswer, ""},
      {kHead + "1#a#<::end::>", false, WebReplyState::kNoStart, ""},
      {kHead + "1#a#", true, WebReplyState::kNoStart, ""},
      {kHead + "<::end::><::start::>x", true, WebReplyState::kFailed, ""},
      {"HTTP/1.1 404 Not Found\r\n\r\n<::start::>1#<::end::>", false, WebReplyState::kFailed, ""},
      {"HTTP/1.1 200\r\n\r\n<::start::>ok#<::end::>", false, WebReplyState::kAnswer, "ok#"},
      {"SMTP ready\r\n\r\n<::start::>1#<::end::>", false, WebReplyState::kFailed, ""},
      {kHead + "<::start::>" + std::string(kWebBufferSize, 'x'), false, WebReplyState::kFailed, ""},
      {std::string(kWebBufferSize, 'x'), false, WebReplyState::kFailed, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 80));
    std::string answer;
    EXPECT_EQ(ReadWebReply(c.bytes, c.closed, answer), c.state);
    EXPECT_EQ(answer, c.answer);
  }
}

TEST(WebReplyTest, FieldsDecodeTheirEscapesAndEscapingRoundTrips) {
  // A # ends a field, %d stands for # and %p for %, so a%db reads as a#b. The closing # adds no
  // empty field.
  EXPECT_EQ(SplitWebFields("1#a%db#50%p#"), (std::vector<std::string>{"1", "a#b", "50%"}));
  // Empty fields keep their place, and text after the last # still counts as a field.
  EXPECT_EQ(SplitWebFields("##x"), (std::vector<std::string>{"", "", "x"}));
  // An unknown escape and a lone % at the end pass through unchanged.
  EXPECT_EQ(SplitWebFields("%x%"), (std::vector<std::string>{"%x%"}));
  EXPECT_TRUE(SplitWebFields("").empty());
  for (const char* text : {"plain", "a#b%c", "%d%p", "#", ""}) {
    // The added # ends the field; without it the empty text would split into no fields at all.
    const auto fields = SplitWebFields(EscapeWebField(text) + "#");
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0], text);
  }
}

TEST(WebReplyTest, UrlEncodingKeepsOnlyPlainCharactersAndDecodesBack) {
  EXPECT_EQ(EncodeQueryValue("a b&c\r\n~%"), "a%20b%26c%0D%0A%7E%25");
  EXPECT_EQ(EncodeQueryValue("\xC3\xA9"), "%C3%A9");
  // Two escaped characters at three bytes each plus three plain ones make 9.
  EXPECT_EQ(EncodedQueryLength("a b&c"), 9u);
  std::string back;
  ASSERT_TRUE(DecodeQueryValue(EncodeQueryValue("x=1&y=\xff\x01"), back));
  EXPECT_EQ(back, "x=1&y=\xff\x01");
  // The decoder takes + as a space, though the encoder writes %20.
  EXPECT_TRUE(DecodeQueryValue("a+b", back));
  EXPECT_EQ(back, "a b");
  for (const char* bad : {"%", "%4", "%zz", "a%4"})
    EXPECT_FALSE(DecodeQueryValue(bad, back)) << bad;
}

std::string Servers(const char* kind, int count) {
  std::string text;
  for (int i = 0; i < count; ++i)
    text += std::string(kind) + std::to_string(i) + "=10.0.0." + std::to_string(i + 1) + "\n";
  return text;
}

TEST(PxIniTest, ServerListsAndTheirLimits) {
  PxServerLists lists;
  std::string error;
  // Section and key names match in any case, and keys under other sections are ignored. RouterIP3
  // is dropped because the list stops at the missing RouterIP2.
  const std::string good =
      "; the service\r\n[Other]\r\nRouterIP0=9.9.9.9\r\n[servers]\r\nROUTERIP0 = r.example\r\n"
      "RouterPort0=7700\r\nRouterLauncherPort0=7701\r\nRouterIP1=10.0.0.2\r\nRouterIP3=skipped\r\n"
      "IRCIP0=\"chat.example\"\r\nIRCPort0=6667x\r\nNATServerIP0=n.example\r\nNATServerPort0=7800";
  ASSERT_TRUE(ParsePxIni(good, lists, error)) << error;
  ASSERT_EQ(lists.routers.size(), 2u);
  EXPECT_EQ(lists.routers[0].host, "r.example");
  EXPECT_EQ(lists.routers[0].port, 7700);
  EXPECT_EQ(lists.routers[0].launcherPort, 7701);
  // A router without a port line is kept, with port 0.
  EXPECT_EQ(lists.routers[1].port, 0);
  ASSERT_EQ(lists.chatServers.size(), 1u);
  EXPECT_EQ(lists.chatServers[0].host, "chat.example");
  // Reading the number stops at the first non-digit, so 6667x gives 6667.
  EXPECT_EQ(lists.chatServers[0].port, 6667);
  ASSERT_EQ(lists.natServers.size(), 1u);

  // Ten entries fit in a list, and an eleventh fails the whole parse instead of being cut off. An
  // empty RouterIP0 ends the list at once, so RouterIP1 is not reached and the count is 0.
  struct Case {
    std::string text;
    bool ok;
    std::size_t routers;
  } cases[] = {
      {"[Servers]\n" + Servers("RouterIP", 10), true, 10},
      {"[Servers]\n" + Servers("RouterIP", 11), false, 0},
      {"[Servers]\n" + Servers("IRCIP", 11), false, 0},
      {"[Servers]\n" + Servers("NATServerIP", 11), false, 0},
      {"[Servers]\nRouterIP0=\nRouterIP1=10.0.0.1\n", true, 0},
      {"[Servers]\nRouterIP0=" + std::string(128, 'a') + "\n", false, 0},
      {"[Servers]\nRouterIP0=a b\n", false, 0},
      {"[Servers]\nRouterIP0=a\nRouterPort0=70000\n", false, 0},
      {"", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    // The lists still hold the two routers parsed above, so the count of 10 in the first case also
    // shows that a parse replaces old entries.
    EXPECT_EQ(ParsePxIni(c.text, lists, error), c.ok);
    if (c.ok) {
      EXPECT_EQ(lists.routers.size(), c.routers);
    }
  }
}

}  // namespace
}  // namespace qv
