/*
 * Builds a set of service constants from the built-in defaults and acceptable ini values, and
 * holds the set the process is using. ReadServiceConstants just returns a set; it takes effect
 * when it is handed to InstallServiceConstants, and ActiveServiceConstants returns it from then
 * on. Sets are appended under a mutex and published through an atomic pointer, so a reader takes
 * no lock once a set is active. A reader that comes before an install makes the defaults active
 * itself.
 */
#include "online/service/service_constants.h"

#include <atomic>
#include <cctype>
#include <deque>
#include <mutex>

#include "online/service/service_constants_data.h"
#include "platform/profile_ini.h"

namespace qv {
namespace {

// Whole text of the given length over the given character test, or nothing.
template <typename Test>
bool Fits(const std::string& text, std::size_t length, Test test) {
  if (text.size() != length) return false;
  // The cast to unsigned char matters because the character tests from cctype are undefined for
  // negative values, which a plain char above 127 can be.
  for (char c : text)
    if (!test(static_cast<unsigned char>(c))) return false;
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Every set ever installed stays for the life of the process, so that a
// reference a connection's thread took stays good when the library is set up
// again; only the pointer to the active one changes.
struct Installed {
  std::mutex lock;
  // A deque, since push_back leaves its existing elements where they are; a vector could move them
  // and break references already handed out.
  std::deque<ServiceConstants> sets;
  std::atomic<const ServiceConstants*> active{nullptr};

  const ServiceConstants* Add(const ServiceConstants& constants) {
    std::lock_guard<std::mutex> hold(lock);
    sets.push_back(constants);
    return &sets.back();
  }
};

// A function-local static is built on the first call, and the language makes that construction
// safe when threads race for it.
Installed& InstalledSets() {
  static Installed installed;
  return installed;
}

}  // namespace

ServiceConstants DefaultServiceConstants() {
  ServiceConstants c;
  c.scramblerOffset = service_defaults::kScramblerOffset;
  for (std::size_t i = 0; i < c.chatKey.size(); ++i)
    c.chatKey[i] = service_defaults::kChatKey[i];
  c.loginKeyA = service_defaults::kLoginKeyA;
  c.loginKeyB = service_defaults::kLoginKeyB;
  c.nameKeyA = service_defaults::kNameKeyA;
  c.nameKeyB = service_defaults::kNameKeyB;
  return c;
}

ServiceConstants ReadServiceConstants(const std::string& iniFile) {
  ServiceConstants c = DefaultServiceConstants();
  const std::string offset = GetProfileString(iniFile, "service", "ScramblerOffset", "");
  // The text's own size is passed, so Fits checks just the digits here. The three-digit limit is
  // tested before std::stoi runs, which keeps a long number from overflowing and throwing: "255"
  // is taken, "256" is not.
  if (!offset.empty() && Fits(offset, offset.size(), [](int ch) { return std::isdigit(ch); }) &&
      offset.size() <= 3 && std::stoi(offset) <= 255)
    c.scramblerOffset = static_cast<std::uint8_t>(std::stoi(offset));
  const std::string key = GetProfileString(iniFile, "service", "ChatKey", "");
  // The check also guarantees that HexDigit cannot return -1 in the loop. The first digit of a
  // pair is the high half: "a7" gives 10 * 16 + 7 = 167.
  if (Fits(key, 32, [](int ch) { return HexDigit(static_cast<char>(ch)) >= 0; }))
    for (std::size_t i = 0; i < 16; ++i)
      c.chatKey[i] =
          static_cast<std::uint8_t>(HexDigit(key[2 * i]) * 16 + HexDigit(key[2 * i + 1]));
  const auto alnum = [](int ch) { return std::isalnum(ch) != 0; };
  const auto digit = [](int ch) { return std::isdigit(ch) != 0; };
  const std::string a = GetProfileString(iniFile, "service", "LoginKeyA", "");
  if (Fits(a, kPxLoginKeyALength, alnum)) c.loginKeyA = a;
  const std::string b = GetProfileString(iniFile, "service", "LoginKeyB", "");
  if (Fits(b, kPxLoginKeyBLength, alnum)) c.loginKeyB = b;
  const std::string na = GetProfileString(iniFile, "service", "NameKeyA", "");
  if (Fits(na, kPxNameKeyADigits, digit)) c.nameKeyA = na;
  const std::string nb = GetProfileString(iniFile, "service", "NameKeyB", "");
  if (Fits(nb, kPxNameKeyBDigits, digit)) c.nameKeyB = nb;
  return c;
}

const ServiceConstants& ActiveServiceConstants() {
  Installed& installed = InstalledSets();
  const ServiceConstants* active = installed.active.load(std::memory_order_acquire);
  if (active == nullptr) {
    // The first reader installs the defaults; a racing one keeps whichever
    // got there first.
    const ServiceConstants* defaults = installed.Add(DefaultServiceConstants());
    // When the exchange fails it writes the pointer it found into active, so both branches end
    // with the set that won. The loser's copy of the defaults stays in the deque unused.
    if (installed.active.compare_exchange_strong(active, defaults, std::memory_order_acq_rel))
      active = defaults;
  }
  return *active;
}

void InstallServiceConstants(const ServiceConstants& constants) {
  Installed& installed = InstalledSets();
  // Add finishes copying the set before the release store publishes its address, and the acquire
  // load in ActiveServiceConstants therefore sees a complete set.
  installed.active.store(installed.Add(constants), std::memory_order_release);
}

}  // namespace qv
