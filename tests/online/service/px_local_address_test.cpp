// Local address choice over an injected interface list, and the match
// report's body.
#include <gtest/gtest.h>

#include "online/service/px_local_address.h"
#include "online/service/px_match_report.h"

namespace qv {
namespace {

// Packs the octets with the first in the top byte, so Ip(127, 0, 0, 1) is 0x7F000001. Each octet
// is widened before its shift, since an int of 128 or more shifted by 24 would not fit a signed
// int.
constexpr std::uint32_t Ip(int a, int b, int c, int d) {
  return (static_cast<std::uint32_t>(a) << 24) | (static_cast<std::uint32_t>(b) << 16) |
         (static_cast<std::uint32_t>(c) << 8) | static_cast<std::uint32_t>(d);
}

TEST(PxLocalAddress, ChoosesByClassAndIndexSkippingLoopbackAndZero) {
  const std::vector<PxInterface> interfaces = {
      {Ip(127, 0, 0, 1), Ip(255, 0, 0, 0)},
      {Ip(192, 168, 1, 20), Ip(255, 255, 255, 0)},
      {Ip(62, 1, 2, 3), Ip(255, 255, 0, 0)},
  };
  struct Case {
    int addressClass;
    int index;
    const char* address;
  };
  for (const Case c :
       {Case{kPxReservedAddress, 0, "192.168.1.20"}, Case{kPxPublicAddress, 0, "62.1.2.3"},
        Case{kPxAnyAddress, 1, "62.1.2.3"}, Case{kPxAnyAddress, 2, nullptr}}) {
    // The marker text shows that a failed choice leaves the address as the caller had it.
    std::string address = "unchanged", mask = "unchanged";
    const bool found = PxChooseLocalAddress(address, mask, c.addressClass, c.index, interfaces);
    EXPECT_EQ(found, c.address != nullptr);
    EXPECT_EQ(address, c.address ? c.address : "unchanged");
    if (c.address && std::string(c.address) == "192.168.1.20") {
      EXPECT_EQ(mask, "255.255.255.0");
    }
  }
  std::string address = "unchanged", mask = "unchanged";
  EXPECT_FALSE(PxChooseLocalAddress(address, mask, kPxReservedAddress, 0, {{Ip(127, 0, 0, 1), 0}}));
  EXPECT_EQ(address, "unchanged");
  EXPECT_TRUE(PxChooseLocalAddress(address, mask, kPxReservedAddress, 0, {{Ip(127, 0, 0, 2), 0}}));
}

TEST(PxLocalAddress, ClassifiesByTheOldReservedTable) {
  EXPECT_EQ(PxReservedRanges().size(), 29u);
  EXPECT_TRUE(PxIsReservedAddress(Ip(100, 1, 2, 3)));   // 96.0.0.0/3
  EXPECT_FALSE(PxIsReservedAddress(Ip(128, 1, 2, 3)));  // only 128.0/16 and 128.66/16
  EXPECT_TRUE(PxIsReservedAddress(Ip(172, 31, 255, 255)));
  EXPECT_FALSE(PxIsReservedAddress(Ip(172, 32, 0, 0)));
  EXPECT_TRUE(PxIsReservedAddress(Ip(239, 1, 1, 1)));
}

std::string BodyText(const PxMatchReport& report) {
  PxList list;
  report.Serialize(list);
  std::string text;
  list.DumpText(text);
  return text;
}

TEST(PxMatchReport, SerializesRowsByNameWithCountsMasksAndValues) {
  PxMatchReport report(42);
  report.SetValue("x", 0, 2);
  report.SetValue("x", 1, 1);
  report.SetValue("y", 0, 1);
  // A row reads name, highest number, count, mask, values. For "x", numbers 0 and 1 give highest
  // 1, count 2 and mask 1 + 2 = 3.
  EXPECT_EQ(
      BodyText(report),
      "[\"42\" \"0\" [\"x\" \"1\" \"2\" \"3\" [\"2\" \"1\" ]][\"y\" \"0\" \"1\" \"1\" [\"1\" ]]]");
  PxMatchReport again(1);
  again.SetValue("p", 1, 5);
  again.SetValue("p", 1, 6);   // same number: count kept, value replaced
  again.SetValue("p", 33, 7);  // shares bit 1: count rises no more
  again.SetValue("p", -4, 8);  // a negative number leaves the highest
  again.SetValue("p", 31, 9);  // the top bit makes the mask negative
  // Numbers 1 and 33 share bit 1, -4 lands on bit 28 and 31 on bit 31, so the mask is 0x90000002,
  // which is -1879048190 as a signed value. Three bits give count 3, yet four values are kept,
  // ordered by number: -4, 1, 31, 33.
  EXPECT_EQ(BodyText(again),
            "[\"1\" \"0\" [\"p\" \"33\" \"3\" \"-1879048190\" [\"8\" \"6\" \"9\" \"7\" ]]]");
}

TEST(PxMatchReport, CutsNamesToFifteenCharacters) {
  PxMatchReport report(1);
  report.SetValue("abcdefghijklmnopqrstuvwxyz", 0, 1);
  report.SetValue("abcdefghijklmnoZZZ", 1, 2);
  PxList list;
  report.Serialize(list);
  // Two leading items and one row: both names agree in their first fifteen characters, so they
  // fall together.
  ASSERT_EQ(list.Count(), 3);
  char name[32] = {};
  ASSERT_TRUE(list.GetList(2)->GetTextN(0, name, sizeof name));
  EXPECT_STREQ(name, "abcdefghijklmno");
}

}  // namespace
}  // namespace qv
