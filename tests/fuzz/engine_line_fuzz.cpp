// The lines an engine writes, as its reader thread reads them: any text an
// outside engine program may send. The first byte picks the side (White,
// Black, mentor); the rest up to its first line end is the line, cut to what
// the line buffer holds.
//
// A thinking line's variation is what reads as moves at the start of the
// variation text: reading it again keeps it whole, and it is part of the line.
#include <string>
#include <string_view>

#include "fuzz_entry.h"
#include "game/engine_connection.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int side = data[0] % 3;
  std::string_view line = FuzzText(data + 1, size - 1);
  line = line.substr(0, line.find_first_of("\r\n"));
  if (line.size() >= static_cast<std::size_t>(qv::kPipeLineBufferSize))
    line = line.substr(0, qv::kPipeLineBufferSize - 1);
  // The engine player's fallback: any other move text is passed on as read.
  const qv::FallbackMoveReader fallback = [](qv::CoordMove& out, std::string_view text, bool) {
    out = qv::CoordMove{};
    return !text.empty();
  };
  const qv::EngineOutput out = qv::ClassifyEngineLine(line, side, fallback);
  if (out.kind == qv::EngineLineKind::kThinking) {
    FuzzCheck(qv::LeadingMoveText(out.thinking.pv) == out.thinking.pv);
    FuzzCheck(out.text.find(out.thinking.pv) != std::string::npos);
    FuzzCheck(out.thinking.label.size() <= 7);
  }
  return 0;
}
