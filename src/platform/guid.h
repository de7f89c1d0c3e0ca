// Game and session identities: 128-bit ids that are unique within the
// process and, with overwhelming probability, across processes.
#pragma once

#include <array>
#include <cstdint>

namespace qv {

struct Guid {
  std::array<std::uint8_t, 16> bytes{};

  bool operator==(const Guid&) const = default;
};

// Fills out with a new id: random bits from the system's entropy source mixed
// with a process-wide counter, so two calls never give the same id. Never null.
bool NewGuid(Guid& out);
// True for a null pointer or an all-zero id.
bool IsNullGuid(const Guid* guid);

}  // namespace qv
