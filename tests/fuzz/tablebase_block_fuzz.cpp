// One coded block as a tablebase data file holds it: the method byte and its
// payload, the whole coded length. A block that decodes codes again with its
// own method and decodes to the same bytes.
#include <array>
#include <span>

#include "drills/tablebase/jar_codec.h"
#include "fuzz_entry.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  using qv::tb::kJarBlockSize;
  static std::array<std::uint8_t, kJarBlockSize> block;
  static std::array<std::uint8_t, kJarBlockSize> again;
  if (!qv::tb::SubDecode(std::span(data, size), block.data())) {
    // A failed block shows nothing of what was decoded before the fault.
    static const std::array<std::uint8_t, kJarBlockSize> zeros{};
    FuzzCheck(block == zeros);
    return 0;
  }
  const std::vector<std::uint8_t> coded = qv::tb::SubEncode(block.data(), data[0], false);
  FuzzCheck(!coded.empty() && coded.size() <= static_cast<std::size_t>(qv::tb::kJarMaxCodedLength));
  FuzzCheck(qv::tb::SubDecode(coded, again.data()));
  FuzzCheck(again == block);
  return 0;
}
