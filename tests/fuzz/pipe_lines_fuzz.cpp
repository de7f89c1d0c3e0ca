// The pipe channel's line splitting: the bytes an engine writes, arriving in
// pieces of any size. The input's first byte says how many piece sizes follow
// (1 to 8, two bytes each, little-endian, 1 to 8192 bytes); the rest is the
// engine's output, read in pieces of those sizes in turn, each cut to what the
// line buffer has room for, as the reader's read() is.
//
// The lines that come out are the output's lines: the bytes between two line
// ends ('\r' or '\n'), in order, without the empty ones, without those of
// kPipeLineBufferSize bytes or more, and without the unended tail.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_entry.h"
#include "platform/pipe_channel.h"

namespace {

std::vector<std::string> ExpectedLines(std::string_view output) {
  std::vector<std::string> lines;
  std::string line;
  for (const char c : output) {
    if (c != '\r' && c != '\n') {
      line += c;
      continue;
    }
    if (!line.empty() && line.size() < static_cast<std::size_t>(qv::kPipeLineBufferSize))
      lines.push_back(line);
    line.clear();
  }
  return lines;
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t count = data[0] % 8 + 1;
  std::vector<int> pieces;
  std::size_t at = 1;
  for (std::size_t i = 0; i < count && at + 1 < size; ++i, at += 2)
    pieces.push_back((data[at] | data[at + 1] << 8) % 8192 + 1);
  if (pieces.empty()) pieces.push_back(1);
  at = std::min(at, size);
  const std::string_view output = FuzzText(data + at, size - at);

  qv::PipeLineSplitter splitter;
  std::vector<std::string> lines;
  const qv::PipeLineSplitter::Sink sink = [&](std::string_view line) { lines.emplace_back(line); };
  std::size_t done = 0;
  for (std::size_t piece = 0; done < output.size(); ++piece) {
    std::size_t left = std::min<std::size_t>(
        static_cast<std::size_t>(pieces[piece % pieces.size()]), output.size() - done);
    while (left > 0) {
      const std::size_t n = std::min(left, static_cast<std::size_t>(splitter.spaceSize()));
      FuzzCheck(n > 0);
      std::memcpy(splitter.space(), output.data() + done, n);
      splitter.Commit(static_cast<int>(n), sink);
      done += n;
      left -= n;
    }
  }
  FuzzCheck(lines == ExpectedLines(output));
  return 0;
}
