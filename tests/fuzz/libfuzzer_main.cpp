// The libFuzzer side of a fuzz entry (scripts/fuzz builds it with clang).
#include "fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzOne(data, size);
}
