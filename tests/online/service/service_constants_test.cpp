// The shared service constants: the build's defaults, the [service]
// overrides of qv.ini (a value that does not read keeps its default), and
// the pinned router key.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "online/service/px_message_connection.h"
#include "online/service/service_constants.h"

namespace qv {
namespace {

// mkstemp replaces the X's with a unique name and creates the file. The temporary stream closes at
// the end of its statement, so the text is on disk before the name is returned; the caller removes
// the file.
std::string WriteIni(const std::string& text) {
  char name[] = "/tmp/qv_service_iniXXXXXX";
  const int fd = ::mkstemp(name);
  ::close(fd);
  std::ofstream(name) << text;
  return name;
}

// Empty text passes too, so the size checks are needed beside it.
bool AllDigits(const std::string& text) {
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

TEST(ServiceConstants, DefaultsHaveTheirShapesAndAgreeWithThePeersCopy) {
  const ServiceConstants c = DefaultServiceConstants();
  EXPECT_EQ(c.loginKeyA.size(), 36u);
  EXPECT_EQ(c.loginKeyB.size(), 57u);
  EXPECT_EQ(c.nameKeyA.size(), 74u);
  EXPECT_EQ(c.nameKeyB.size(), 106u);
  EXPECT_TRUE(AllDigits(c.nameKeyA) && AllDigits(c.nameKeyB));
  EXPECT_NE(c.nameKeyA[0], '0');
  std::ifstream json(QV_SERVICE_CONSTANTS_JSON);
  const std::string text((std::istreambuf_iterator<char>(json)), std::istreambuf_iterator<char>());
  // The search is for exact text, spacing included. The closing comma keeps an offset of 7 from
  // matching 70.
  EXPECT_NE(text.find("\"scrambler_offset\": " + std::to_string(c.scramblerOffset) + ","),
            std::string::npos);
  EXPECT_NE(text.find("\"" + c.loginKeyA + "\""), std::string::npos);
}

TEST(ServiceConstants, TheIniOverridesWhatReadsAndKeepsTheRest) {
  const std::string good = WriteIni(
      "[service]\nScramblerOffset=7\nChatKey=000102030405060708090a0b0c0d0e0f\nLoginKeyA=" +
      std::string(36, 'k') + "\nNameKeyB=" + std::string(106, '3') +
      "\nRouterKeyFingerprint=" + std::string(40, 'A') + "\n");
  const ServiceConstants c = ReadServiceConstants(good);
  EXPECT_EQ(c.scramblerOffset, 7);
  // The 32 hex digits make 16 bytes, and the last pair, 0f, is 15.
  EXPECT_EQ(c.chatKey[15], 15);
  EXPECT_EQ(c.loginKeyA, std::string(36, 'k'));
  EXPECT_EQ(c.nameKeyB, std::string(106, '3'));
  EXPECT_EQ(c.loginKeyB, DefaultServiceConstants().loginKeyB);
  // The pin comes back in lower case, whatever case the file uses.
  EXPECT_EQ(PxReadRouterKeyPin(good), std::string(40, 'a'));
  // Each value breaks one rule: 300 is out of range, the chat key and login key are too short, and
  // NameKeyA has its 74 characters but no digits.
  const std::string bad =
      WriteIni("[service]\nScramblerOffset=300\nChatKey=0011\nLoginKeyA=short\nNameKeyA=" +
               std::string(74, 'x') + "\nRouterKeyFingerprint=abc\n");
  const ServiceConstants d = ReadServiceConstants(bad);
  const ServiceConstants defaults = DefaultServiceConstants();
  EXPECT_EQ(d.scramblerOffset, defaults.scramblerOffset);
  EXPECT_EQ(d.chatKey, defaults.chatKey);
  EXPECT_EQ(d.loginKeyA, defaults.loginKeyA);
  EXPECT_EQ(d.nameKeyA, defaults.nameKeyA);
  // An unreadable pin gives an empty string.
  EXPECT_EQ(PxReadRouterKeyPin(bad), "");
  std::remove(good.c_str());
  std::remove(bad.c_str());
}

}  // namespace
}  // namespace qv
