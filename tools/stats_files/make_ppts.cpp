// Writes a statistics file of made-up games:
//   make_ppts <file.ppts> <games> [seed]
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "seeded_statistics.h"

// Encoded records go out back to back, with nothing written before, between or after them.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_ppts <file.ppts> <games> [seed]\n");
    return 2;
  }
  const int games = std::atoi(argv[2]);
  // An omitted seed becomes 1, while text that is not a number becomes 0.
  const auto seed = static_cast<std::uint32_t>(argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 1);
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  for (const qv::PostGameRecord& record : qv::SeededStatisticsRecords(games, seed)) {
    const auto bytes = qv::EncodePostGameRecord(record);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  // Closing flushes the buffer, so the single test below catches a failed open, write or final
  // flush.
  out.close();
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
