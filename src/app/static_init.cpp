/*
 * Keeps creation and shutdown callbacks sorted by place, and tests IPv4 addresses against a fixed
 * table. Callbacks are registered first; RunInit then walks the list forwards and RunShutdown
 * walks back over what was created. The address tests form a chain: text is parsed to network
 * order, that is swapped to host order, and the result is compared with the table.
 */
#include "app/static_init.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <utility>

#include "app/timers.h"

namespace qv {

namespace {

// Indexed by place minus one, so the sequence must match the StaticOrder values exactly.
constexpr std::array<std::string_view, kStaticOrderCount> kObjectNames = {
    "analysis sandbox",
    "beginner-tutorial manager",
    "3D material",
    "online list cache",
    "online session controller",
    "printing library",
    "label sprite texture coordinates",
    "3D board camera constants",
    "3D board material",
    "piece-move transition animation",
    "3D material (0xFFFF)",
    "render controller material",
    "crazyhouse hands",
    "encyclopedia dialog",
    "window input",
    "message box",
    "online account record",
    "frame profiler",
    "program item list",
    "web browser dialog",
    "web client",
    "mini-games",
    "command-line words",
    "voice chat",
    "3D menu input state",
    "3D menu ini file",
    "animation class descriptors",
    "network interface",
    "high-resolution timer",
    "network timer list",
    "session player list",
    "standard stream records",
    "LAN game client",
    "millisecond timers",
    "reserved IPv4 ranges",
};

constexpr std::uint32_t Ip(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  return a << 24 | b << 16 | c << 8 | d;
}

// The bits beyond each prefix must be zero here: the lookup compares a masked address with this
// value, so an entry with stray low bits could never match.
constexpr std::array<Ipv4Range, 16> kReservedRanges = {{
    {Ip(0, 0, 0, 0), 8},
    {Ip(10, 0, 0, 0), 8},
    {Ip(100, 64, 0, 0), 10},
    {Ip(127, 0, 0, 0), 8},
    {Ip(169, 254, 0, 0), 16},
    {Ip(172, 16, 0, 0), 12},
    {Ip(192, 0, 0, 0), 24},
    {Ip(192, 0, 2, 0), 24},
    {Ip(192, 88, 99, 0), 24},
    {Ip(192, 168, 0, 0), 16},
    {Ip(198, 18, 0, 0), 15},
    {Ip(198, 51, 100, 0), 24},
    {Ip(203, 0, 113, 0), 24},
    {Ip(224, 0, 0, 0), 4},
    {Ip(240, 0, 0, 0), 4},
    {Ip(255, 255, 255, 255), 32},
}};

// For 12 the shift leaves 0x000FFFFF, inverted to 0xFFF00000. A prefix of 32 needs its own case
// because shifting a 32-bit value by 32 is undefined.
constexpr std::uint32_t PrefixMask(int prefix) {
  return prefix <= 0 ? 0 : prefix >= 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> prefix);
}

}  // namespace

std::string_view StaticObjectName(int order) {
  if (order < 1 || order > kStaticOrderCount) return {};
  return kObjectNames[static_cast<std::size_t>(order - 1)];
}

bool StaticInitList::Register(int order, std::string name, std::function<void()> init,
                              std::function<void()> shutdown) {
  // Once RunInit has started, an insertion could shift entries under its running index, so even an
  // init callback that tries to register is refused.
  if (order < 1 || order > kStaticOrderCount || initialised_) return false;
  // Finds the first entry with a greater place, so equals stay in order of arrival: with 3, 5, 5,
  // 9 in the list, a new 5 goes just before the 9.
  const auto at = std::upper_bound(entries_.begin(), entries_.end(), order,
                                   [](int o, const Entry& e) { return o < e.order; });
  entries_.insert(at, Entry{order, std::move(name), std::move(init), std::move(shutdown)});
  return true;
}

void StaticInitList::RunInit() {
  if (initialised_) return;
  initialised_ = true;
  // The count moves on only after init has returned, so an entry whose init throws is not shut
  // down later. Entries with an empty init are counted too.
  for (; created_ < entries_.size(); ++created_) {
    if (entries_[created_].init) entries_[created_].init();
  }
}

void StaticInitList::RunShutdown() {
  if (shut_down_) return;
  shut_down_ = true;
  // With three entries created, this runs indices 2, 1 and 0.
  while (created_ > 0) {
    --created_;
    if (entries_[created_].shutdown) entries_[created_].shutdown();
  }
}

std::vector<std::string> StaticInitList::Names() const {
  std::vector<std::string> names;
  names.reserve(entries_.size());
  for (const Entry& e : entries_)
    names.push_back(e.name);
  return names;
}

StaticInitList& ProcessStaticInit() {
  // A function-local static is built once, on the first call, even when several threads arrive
  // together.
  static StaticInitList list = [] {
    StaticInitList l;
    l.Register(kStaticProfileTimer, std::string(StaticObjectName(kStaticProfileTimer)),
               [] { FrameProfiler(); });
    // The range table is constant data; its place is kept so the order of
    // creation stays complete.
    l.Register(kStaticReservedIpv4Table, std::string(StaticObjectName(kStaticReservedIpv4Table)),
               {});
    return l;
  }();
  return list;
}

std::span<const Ipv4Range> ReservedIpv4Ranges() {
  return kReservedRanges;
}

bool IsReservedIpv4(std::uint32_t address) {
  return std::any_of(kReservedRanges.begin(), kReservedRanges.end(), [address](const auto& r) {
    return (address & PrefixMask(r.prefix)) == r.address;
  });
}

bool IsReservedIpv4NetworkOrder(std::uint32_t address) {
  return IsReservedIpv4(ntohl(address));
}

bool IsReservedIpv4Text(const std::string& dotted) {
  in_addr parsed{};
  // inet_pton returns 1 only for a complete dotted address, so a host name yields false.
  if (inet_pton(AF_INET, dotted.c_str(), &parsed) != 1) return false;
  return IsReservedIpv4NetworkOrder(parsed.s_addr);
}

}  // namespace qv
