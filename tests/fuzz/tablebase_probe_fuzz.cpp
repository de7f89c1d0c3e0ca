// The endgame tables' value bytes as the services read them: the tables of
// king and queen and of king and pawn against king, both sides to move, in
// the database folder, each written through the archive writer (its fast
// default method) with the bytes of one input part (parts cut at the line
// "@@@@"; a part repeats to fill its table, an empty one leaves its table
// out). The first byte picks the position the services are asked about.
// Whatever the bytes say, the answers stay within the value scale and the
// best move is a legal one.
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "chess/board.h"
#include "chess/fen.h"
#include "drills/tablebase/jar_archive.h"
#include "drills/tablebase/jar_codec.h"
#include "drills/tablebase/tablebase_search.h"
#include "drills/tablebase/vaze_index.h"
#include "drills/tablebase/vaze_probe.h"
#include "drills/tablebase_value.h"
#include "fuzz_entry.h"
#include "fuzz_temp_folder.h"
#include "tablebase_fuzz_support.h"

namespace {

// Positions on the tables below (and on tables left out: a promotion to a
// rook, bishop or knight, a capture down to two kings).
constexpr const char* kPositions[] = {
    "7k/8/6K1/8/8/8/8/1Q6 w - - 0 1",  "7k/5K2/8/8/8/8/8/1Q6 b - - 0 1",
    "8/8/8/3k4/8/8/8/KQ6 b - - 0 1",   "4k3/8/8/8/8/8/8/q3K3 w - - 0 1",
    "8/8/8/8/4k3/8/4P3/4K3 b - - 0 1", "8/4P3/8/8/4k3/8/8/4K3 w - - 0 1",
    "8/8/8/8/8/8/p7/k1K5 b - - 0 1",   "4k3/4P3/4K3/8/8/8/8/8 b - - 0 1",
    "8/8/8/8/8/2k5/1q6/K7 w - - 0 1",  "k7/1P6/1K6/8/8/8/8/8 w - - 0 1",
};

struct Table {
  std::string name;
  std::int32_t signature = 0;
  std::uint64_t size = 0;
};

// The four tables, named and sized as the probe looks for them.
const std::array<Table, 4>& Tables() {
  static const std::array<Table, 4> tables = [] {
    std::array<Table, 4> out;
    const char* fens[] = {"7k/8/6K1/8/8/8/8/1Q6 w - - 0 1", "7k/8/6K1/8/8/8/8/1Q6 b - - 0 1",
                          "8/8/8/8/4k3/8/4P3/4K3 w - - 0 1", "8/8/8/8/4k3/8/4P3/4K3 b - - 0 1"};
    for (std::size_t i = 0; i < out.size(); ++i) {
      qv::tb::CccPosition ccc;
      qv::tb::CccImportFen(fens[i], ccc);
      qv::tb::VazePosition position;
      qv::tb::VazeConvertCccp(ccc, position);
      out[i].signature = qv::tb::VazeSignature(position);
      out[i].name = qv::tb::TablebaseFileName(out[i].signature);
      out[i].size = qv::tb::VazeTableSize(out[i].signature, 3);
    }
    return out;
  }();
  return tables;
}

// Writes the table of the part; a part the last input had too is left as it
// was written then (coding a table costs more than a whole probe).
void WriteTable(const std::string& folder, const Table& table, std::string_view bytes) {
  static std::array<std::string, 4> written;
  std::string& last = written[static_cast<std::size_t>(&table - Tables().data())];
  if (!last.empty() && last == bytes) return;
  last = std::string(bytes);
  qv::tb::JarRemove(folder + table.name);
  if (bytes.empty()) return;
  qv::tb::JarArchive* jar = qv::tb::JarWopen(folder + table.name, 0);
  FuzzCheck(jar != nullptr);
  qv::tb::JarSetCreator(jar, "fuzz", 301, 0, static_cast<std::uint32_t>(table.signature));
  std::vector<std::uint8_t> values(table.size);
  for (std::size_t i = 0; i < values.size(); ++i)
    values[i] = static_cast<std::uint8_t>(bytes[i % bytes.size()]);
  FuzzCheck(qv::tb::JarWrite(values.data(), static_cast<std::int64_t>(values.size()), jar) ==
            static_cast<std::int64_t>(values.size()));
  FuzzCheck(qv::tb::JarClose(jar) == 0);
}

bool OnScale(int value) {
  return value >= -qv::tb::kWinValue && value <= qv::tb::kWinValue;
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string folder = qv::FuzzTempFolder::Path() + "/";
  const std::vector<std::string_view> parts =
      qv::fuzz::SplitTablebaseParts(FuzzText(data + 1, size - 1), Tables().size());
  for (std::size_t i = 0; i < Tables().size(); ++i)
    WriteTable(folder, Tables()[i], i < parts.size() ? parts[i] : std::string_view());
  // A fresh folder list forgets the tables and blocks of the last input.
  qv::tb::AddTablebaseFolder(nullptr);
  qv::tb::AddTablebaseFolder(folder.c_str());

  const char* fen = kPositions[data[0] % std::size(kPositions)];
  qv::Board88 board;
  int side = qv::kWhite;
  int moveNumber = 1;
  FuzzCheck(qv::ParseFen(fen, board, side, moveNumber) == 0);
  int value = 0x7FFF;
  if (qv::TablebaseValue(board, side, value)) FuzzCheck(OnScale(value));
  qv::MoveRecord move;
  value = 0x7FFF;
  if (qv::TablebaseBestMoveOf(board, side, move, value)) {
    FuzzCheck(OnScale(value));
    qv::MoveList legal;
    qv::GenerateLegalMoves(board, legal, side);
    bool found = false;
    for (int i = 0; i < legal.count; ++i)
      found = found || qv::MovesEqual(legal[i], move);
    FuzzCheck(found);
  } else {
    // Untouched, -1 for "covered, not settled", or the value of a position
    // whose chosen move did not match.
    FuzzCheck(value == 0x7FFF || value == -1 || OnScale(value));
  }
  return 0;
}
