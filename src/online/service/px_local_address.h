// The machine's own address as the service client reports it at lobby
// log-in: the first local IPv4 interface in a reserved (private or
// unrouted) range, chosen against the fixed table PxReservedRanges. The
// interface list is handed in, so that the choice can be tested without
// this machine's interfaces; PxLocalInterfaces reads the real ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

struct PxInterface {
  std::uint32_t address = 0;  // host order
  std::uint32_t netmask = 0;  // host order
};

enum PxAddressClass { kPxReservedAddress = 0, kPxPublicAddress = 1, kPxAnyAddress = 2 };

struct PxReservedRange {
  std::uint32_t address;  // host order
  int prefix;
};

// The 29 ranges, in the order they are compared.
const std::vector<PxReservedRange>& PxReservedRanges();
bool PxIsReservedAddress(std::uint32_t address);

// The machine's IPv4 interfaces (getifaddrs), in the order the system lists them.
std::vector<PxInterface> PxLocalInterfaces();

// Writes both texts ("%d.%d.%d.%d") only on success.
bool PxChooseLocalAddress(std::string& address, std::string& netmask, int addressClass, int index,
                          const std::vector<PxInterface>& interfaces);

std::string PxDottedAddress(std::uint32_t address);

}  // namespace qv
