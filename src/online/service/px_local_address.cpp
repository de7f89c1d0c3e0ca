/*
 * Turns the system's interface list into one dotted address and netmask. PxLocalInterfaces gathers
 * IPv4 entries, and PxChooseLocalAddress filters them by testing each against the range table
 * through PxIsReservedAddress. Addresses are converted from network to host order on the way in,
 * so masks, shifts and comparisons work on plain integers.
 */
#include "online/service/px_local_address.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

namespace qv {
namespace {

std::uint32_t DottedToAddress(const char* text) {
  in_addr a{};
  return inet_pton(AF_INET, text, &a) == 1 ? ntohl(a.s_addr) : 0;
}

}  // namespace

const std::vector<PxReservedRange>& PxReservedRanges() {
  // Built once on first use; later calls return the same vector, so the reference stays valid.
  static const std::vector<PxReservedRange> ranges = [] {
    const struct {
      const char* text;
      int prefix;
    } rows[] = {
        {"0.0.0.0", 7},      {"2.0.0.0", 8},      {"5.0.0.0", 8},     {"10.0.0.0", 8},
        {"23.0.0.0", 8},     {"27.0.0.0", 8},     {"31.0.0.0", 8},    {"69.0.0.0", 8},
        {"70.0.0.0", 7},     {"72.0.0.0", 5},     {"82.0.0.0", 7},    {"84.0.0.0", 6},
        {"88.0.0.0", 5},     {"96.0.0.0", 3},     {"127.0.0.0", 8},   {"128.0.0.0", 16},
        {"128.66.0.0", 16},  {"169.254.0.0", 16}, {"172.16.0.0", 12}, {"191.255.0.0", 16},
        {"192.0.0.0", 19},   {"192.0.48.0", 20},  {"192.0.64.0", 18}, {"192.0.128.0", 17},
        {"192.168.0.0", 16}, {"197.0.0.0", 8},    {"201.0.0.0", 8},   {"204.152.64.0", 23},
        {"224.0.0.0", 3},
    };
    std::vector<PxReservedRange> out;
    for (const auto& row : rows)
      out.push_back({DottedToAddress(row.text), row.prefix});
    return out;
  }();
  return ranges;
}

bool PxIsReservedAddress(std::uint32_t address) {
  for (const auto& range : PxReservedRanges()) {
    const std::uint32_t mask = range.prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - range.prefix);
    if ((address & mask) == (range.address & mask)) return true;
  }
  return false;
}

std::string PxDottedAddress(std::uint32_t address) {
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 255) + "." +
         std::to_string((address >> 8) & 255) + "." + std::to_string(address & 255);
}

std::vector<PxInterface> PxLocalInterfaces() {
  std::vector<PxInterface> out;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    // An interface may have no address at all, so the null test must come before the family is
    // read.
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    PxInterface entry;
    entry.address = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
    // Without a netmask the entry keeps 0, which is later written as 0.0.0.0.
    if (i->ifa_netmask)
      entry.netmask = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_netmask)->sin_addr.s_addr);
    out.push_back(entry);
  }
  freeifaddrs(list);
  return out;
}

bool PxChooseLocalAddress(std::string& address, std::string& netmask, int addressClass, int index,
                          const std::vector<PxInterface>& interfaces) {
  for (const auto& entry : interfaces) {
    // Skipped before the index counts, and for every address class; other 127.x addresses still
    // pass as reserved.
    if (entry.address == 0x7F000001u || entry.address == 0) continue;
    const bool reserved = PxIsReservedAddress(entry.address);
    const bool candidate = addressClass == kPxReservedAddress ? reserved
                           : addressClass == kPxPublicAddress ? !reserved
                                                              : true;
    if (!candidate) continue;
    if (index == 0) {
      address = PxDottedAddress(entry.address);
      netmask = PxDottedAddress(entry.netmask);
      return true;
    }
    --index;
  }
  return false;
}

}  // namespace qv
