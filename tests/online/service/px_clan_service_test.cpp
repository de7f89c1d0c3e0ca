// The clan service's answers into the clan sink: where each answer's
// payload sits, the list answers' counts and entries, the fields that
// depend on other fields, the clan id kept, the failed log-in that leaves
// the module, the event walk of 1840 and time stamps as calendar fields.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "online/service/px_clan_service.h"
#include "online/service/px_frame.h"

namespace qv {
namespace clan_service_test {

std::vector<std::string> heard;

void OnAny(const PxClanEvent& e) {
  std::string line = std::to_string(e.slot) + " " + std::to_string(e.status) + " " +
                     std::to_string(e.error) + " v" + std::to_string(e.value) + " c" +
                     std::to_string(e.count);
  if (!e.text.empty()) line += " [" + e.text + "]";
  if (e.record) {
    for (std::int32_t n : e.record->numbers)
      line += " " + std::to_string(n);
    for (const std::string& t : e.record->texts)
      line += " '" + t + "'";
    for (const PxClanTime& t : e.record->times)
      line += " " + std::to_string(t.year) + "-" + std::to_string(t.month) + "-" +
              std::to_string(t.day) + "T" + std::to_string(t.hour);
  }
  heard.push_back(line);
}

PxList Texts(std::initializer_list<const char*> values) {
  PxList list;
  for (const char* v : values)
    list.AddString(v);
  return list;
}

// [38, [code, [0, payload]]]: single records sit at [1][1][0], lists at [1][1].
PxMessage Answer(int code, const PxList& located, int status = kPxSuccess, int error = 0) {
  PxList detail;
  detail.AddInt(error);
  detail.AddList(located);
  PxList inner;
  inner.AddInt(code);
  inner.AddList(detail);
  PxList body;
  body.AddInt(status);
  body.AddList(inner);
  return PxMessage(kPxModuleMessage, body, 1);
}

PxList Single(const PxList& payload) {
  PxList located;
  located.AddList(payload);
  return located;
}

class ClanServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    heard.clear();
    for (auto& slot : clan.Sink().slots)
      slot = OnAny;
    clan.SetLeave([this] { ++leaves; });
  }
  PxClanService clan;
  int leaves = 0;
};

TEST_F(ClanServiceTest, ListAnswersReportTheirCountThenEachEntry) {
  // 1801: S 7 only for kinds 42-47, else "None"; L 8 only when L 3 is 53 or 54.
  PxList entries;
  entries.AddList(Texts({"x", "1", "41", "53", "86400", "0", "alpha", "ignored", "9"}));
  entries.AddList(Texts({"x", "2", "42", "10", "0", "0", "beta", "gamma"}));
  EXPECT_TRUE(clan.Handle(Answer(1801, entries)));
  EXPECT_TRUE(clan.Handle(Answer(1797, PxList())));
  // A malformed entry ends the list; the count stays.
  PxList broken;
  broken.AddList(Texts({"x", "5", "86400", "news"}));
  broken.AddList(Texts({"x"}));
  EXPECT_TRUE(clan.Handle(Answer(1797, broken)));
  EXPECT_TRUE(clan.Handle(Answer(1802, PxList(), kPxFail, 9)));
  EXPECT_EQ(heard, (std::vector<std::string>{
                       "7 38 0 v0 c2",
                       "8 38 0 v0 c0 1 41 53 9 'alpha' 'None' 1970-1-2T0 1970-1-1T0",
                       "8 38 0 v0 c0 2 42 10 0 'beta' 'gamma' 1970-1-1T0 1970-1-1T0",
                       "10 38 0 v0 c0",
                       "10 38 0 v0 c2",
                       "11 38 0 v0 c0 5 'news' 1970-1-2T0",
                       "18 39 9 v0 c0",
                   }));
}

TEST_F(ClanServiceTest, SingleAnswersKeepTheClanIdAndAFailedLogInLeaves) {
  EXPECT_TRUE(clan.Handle(Answer(1795, Single(Texts({"77"})))));
  EXPECT_EQ(clan.ClanId(), 77);
  // 1809 keeps its clan id only in log-in mode 1.
  EXPECT_TRUE(clan.Handle(Answer(1809, Single(Texts({"5", "6"})))));
  EXPECT_EQ(clan.ClanId(), 77);
  clan.SetLoginMode(1);
  EXPECT_TRUE(clan.Handle(Answer(1809, Single(Texts({"5", "6"})))));
  EXPECT_EQ(clan.ClanId(), 5);
  // A negative error is cut to its low 16 bits.
  EXPECT_TRUE(clan.Handle(Answer(1896, PxList(), kPxFail, -2)));
  EXPECT_EQ(leaves, 1);
  EXPECT_TRUE(clan.Handle(Answer(1813, Single(Texts({"0", std::string(40, 'n').c_str()})))));
  EXPECT_EQ(heard, (std::vector<std::string>{
                       "2 38 0 v77 c0",
                       "5 38 0 v6 c0",
                       "5 38 0 v6 c0",
                       "0 39 65534 v0 c0",
                       "24 38 0 v0 c0 [" + std::string(32, 'n') + "]",
                   }));
}

TEST_F(ClanServiceTest, MalformedOrUnservedAnswersReachNoSlot) {
  // 1803 whose data is not the length it states.
  PxList record = Texts({"0", "a", "b", "3", "c", "d", "e", "f", "8", "9", "0", "0", "12", "4"});
  record.AddBinary(reinterpret_cast<const std::uint8_t*>("abc"), 3);
  EXPECT_FALSE(clan.Handle(Answer(1803, Single(record))));
  // A single record without its payload, codes without a slot, and others.
  EXPECT_FALSE(clan.Handle(Answer(1795, PxList())));
  EXPECT_FALSE(clan.Handle(Answer(1872, Single(Texts({"1"})))));
  EXPECT_FALSE(clan.Handle(Answer(1888, Single(Texts({"1"})))));
  EXPECT_FALSE(clan.Handle(Answer(1281, Single(Texts({"1"})))));
  EXPECT_TRUE(heard.empty());
}

TEST_F(ClanServiceTest, TheEventWalkDeliversByClassAndKindAndStopsAtAnUnknownOne) {
  // L1 class, L2 kind, L3, L4, L5, S6, (7), L8, S9, S10, S11, L12, L13, S14, L15, S16, S17
  auto entry = [](const char* eventClass, const char* kind) {
    return Texts({"x", eventClass, kind, "3", "4", "5", "six", "-", "8", "nine", "ten", "11", "12",
                  "13", "s14", "15", "s16", "s17"});
  };
  PxList events;
  events.AddList(entry("73", "27"));  // S 10 in place of S 9
  events.AddList(entry("73", "36"));  // status 39 with L 12
  events.AddList(entry("74", "21"));
  events.AddList(entry("75", "22"));
  events.AddList(entry("75", "27"));  // not delivered: the walk ends
  events.AddList(entry("74", "21"));
  EXPECT_TRUE(clan.Handle(Answer(1840, events)));
  ASSERT_EQ(heard.size(), 5u);
  EXPECT_EQ(heard[0].substr(0, 10), "28 38 0 v0");
  EXPECT_NE(heard[1].find("'ten'"), std::string::npos);
  EXPECT_EQ(heard[1].substr(0, 3), "31 ");
  EXPECT_EQ(heard[2].substr(0, 12), "31 39 0 v12 ");
  EXPECT_EQ(heard[3].substr(0, 3), "29 ");
  EXPECT_EQ(heard[4].substr(0, 3), "30 ");
}

}  // namespace clan_service_test
}  // namespace qv
