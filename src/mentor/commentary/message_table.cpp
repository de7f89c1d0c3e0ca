#include "mentor/commentary/message_table.h"

#include "platform/shared_value.h"

namespace qv {
namespace {

struct Table {
  CommentaryLookup lookup;
  std::string name = "ENGMESS";
};

// Set at start-up (and by the tests) while the annotator's and the mentor's
// workers may write commentary: a new lookup replaces the table whole, and a
// writer keeps the one it took.
SharedValue<Table>& TheTable() {
  static SharedValue<Table> table;
  return table;
}

}  // namespace

void SetCommentaryLookup(CommentaryLookup lookup, std::string tableName) {
  TheTable().Replace(Table{std::move(lookup), std::move(tableName)});
}

std::string CommentaryTableName() {
  return TheTable().Get()->name;
}

std::string CommentaryText(int id, int key1, int key2) {
  const auto held = TheTable().Get();
  const Table& table = *held;
  if (!table.lookup || key1 < 0 || key1 > 255 || key2 < 0 || key2 > 255) return {};
  return table.lookup(table.name, id, key1, key2);
}

int PlaceholderPosition(std::string_view row) {
  const std::size_t at = row.find("%s");
  if (at == std::string_view::npos) return 3;
  if (at == 0) return 0;
  return at + 2 == row.size() ? 2 : 1;
}

std::string FillRow(std::string_view row, std::string_view fill) {
  const std::size_t at = row.find("%s");
  if (at == std::string_view::npos) return std::string(row);
  std::string out;
  out.reserve(row.size() + fill.size());
  out.append(row.substr(0, at));
  out.append(fill);
  out.append(row.substr(at + 2));
  return out;
}

int TakeFormCode(std::string& row) {
  for (std::size_t i = 0; i + 1 < row.size(); ++i) {
    const char letter = row[i + 1];
    if (row[i] != '\\' || letter < 'A' || letter > 'N') continue;
    row.erase(i, 2);
    return letter == 'A' ? 3 : letter == 'D' ? 2 : letter == 'G' ? 1 : 0;
  }
  return 0;
}

}  // namespace qv
