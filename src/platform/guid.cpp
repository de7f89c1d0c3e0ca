#include "platform/guid.h"

#include <atomic>
#include <mutex>
#include <random>

namespace qv {
namespace {

std::atomic<std::uint64_t> g_guidCounter{0};

std::uint64_t RandomWord() {
  static std::mutex lock;
  static std::random_device device;
  std::lock_guard<std::mutex> guard(lock);
  return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

}  // namespace

bool NewGameGuid(GameGuid& out) {
  // The high half is random per call; the low half is random per process plus
  // a counter, so ids of one process differ in it even if the entropy source
  // repeated itself.
  static const std::uint64_t processBase = RandomWord();
  const std::uint64_t high = RandomWord();
  const std::uint64_t low = processBase + g_guidCounter.fetch_add(1) + 1;
  for (int i = 0; i < 8; ++i) {
    out[i] = static_cast<std::uint8_t>(high >> (8 * i));
    out[8 + i] = static_cast<std::uint8_t>(low >> (8 * i));
  }
  if (IsNullGameGuid(&out)) out[0] = 1;
  return true;
}

bool IsNullGameGuid(const GameGuid* guid) {
  if (guid == nullptr) return true;
  for (std::uint8_t b : *guid)
    if (b != 0) return false;
  return true;
}

}  // namespace qv
