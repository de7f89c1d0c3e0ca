#include "mentor/commentary/message_table.h"

namespace qv {
namespace {

struct Table {
  CommentaryLookup lookup;
  std::string name = "ENGMESS";
};

Table& TheTable() {
  static Table table;
  return table;
}

}  // namespace

void SetCommentaryLookup(CommentaryLookup lookup, std::string tableName) {
  TheTable().lookup = std::move(lookup);
  TheTable().name = std::move(tableName);
}

const std::string& CommentaryTableName() {
  return TheTable().name;
}

std::string CommentaryText(int id, int key1, int key2) {
  const Table& table = TheTable();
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
