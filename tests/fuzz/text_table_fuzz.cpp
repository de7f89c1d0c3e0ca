// A text table as LoadTextTable reads it (NAME.CEL and NAME.STR), and the
// plain source our compiler builds tables from. The first byte chooses: even,
// the two files (a 16-bit length of NAME.CEL, its bytes, then NAME.STR); odd,
// a source to compile, whose table must load and find the first text of every
// id it holds.
#include <algorithm>
#include <string>
#include <string_view>

#include "app/text_table.h"
#include "fuzz_entry.h"
#include "fuzz_temp_folder.h"
#include "gui/data/text_table_source.h"
#include "gui/data/text_tables.h"

namespace {

constexpr int kMaxIds = 512;  // ids a run looks up

std::uint32_t Le16(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint8_t>(bytes[at]) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 1])) << 8;
}

bool Load(const std::string& cel, const std::string& str) {
  qv::FreeTextTables();
  qv::FuzzTempFolder::Write("fuzz.CEL", cel);
  qv::FuzzTempFolder::Write("fuzz.STR", str);
  return qv::LoadTextTable(qv::FuzzTempFolder::Path() + "/fuzz") == 1;
}

// The ids of a loaded table with a first node, and that node's two keys.
template <typename Visit>
void ForEachFirstNode(const std::string& cel, Visit visit) {
  const std::uint32_t ids = Le16(cel, 0);
  const std::size_t nodesAt = 2 + 2 * static_cast<std::size_t>(ids);
  for (std::uint32_t id = 0; id < std::min<std::uint32_t>(ids, kMaxIds); ++id) {
    const std::uint32_t node = Le16(cel, 2 + 2 * static_cast<std::size_t>(id));
    const std::size_t at = nodesAt + 13 * static_cast<std::size_t>(node);
    if (node == 0xFFFF || at + 13 > cel.size()) continue;
    visit(static_cast<int>(id), static_cast<std::uint8_t>(cel[at]),
          static_cast<std::uint8_t>(cel[at + 1]));
  }
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes = FuzzText(data, size);
  if (bytes.empty()) return 0;
  const bool source = (bytes.front() & 1) != 0;
  bytes.remove_prefix(1);

  if (source) {
    qv::CompiledTextTable table;
    std::string error;
    if (!qv::CompileTextTableSource(bytes, table, error)) {
      FuzzCheck(error.rfind("line ", 0) == 0);
      return 0;
    }
    FuzzCheck(Load(table.cel, table.str));
    ForEachFirstNode(table.cel, [](int id, int key1, int key2) {
      qv::SetTableWildcard(0);
      FuzzCheck(qv::FindTableText(id, key1, key2) != qv::kTextNotFound);
      qv::SetTableWildcard(1);
      FuzzCheck(qv::FindTableText(id, 0, 0) != qv::kTextNotFound);
      qv::GetTableText(id, key1, key2);
    });
    qv::FreeTextTables();
    return 0;
  }

  if (bytes.size() < 2) return 0;
  const std::size_t celSize = std::min<std::size_t>(Le16(bytes, 0), bytes.size() - 2);
  const std::string cel(bytes.substr(2, celSize));
  const std::string str(bytes.substr(2 + celSize));
  if (!Load(cel, str)) return 0;
  FuzzCheck(qv::TextTableCount() == static_cast<int>(Le16(cel, 0)));
  ForEachFirstNode(cel, [](int id, int key1, int key2) {
    for (int wildcard : {0, 1}) {
      qv::SetTableWildcard(wildcard);
      qv::GetTableText(id, key1, key2);
      qv::GetTableText(id, 0, 0);
      qv::GetTableText(id, key2, key1);
    }
  });
  qv::GetTableText(-1, 0, 0);
  qv::GetTableText(static_cast<int>(Le16(cel, 0)), 0, 0);
  // The program's own texts by the ids the table gives.
  qv::LoadText(static_cast<int>(Le16(cel, 0)));
  qv::FreeTextTables();
  return 0;
}
