#include "database/ui/game_list_columns.h"

#include <algorithm>
#include <climits>

#include "app/text_table.h"
#include "database/engine/database.h"

namespace qv {
namespace {

constexpr ColumnCatalogueEntry kCatalogue[kColumnCatalogueSize] = {
    {15, 0, 43, "ECO"},
    {5, 0, 125, "White"},
    {6, 0, 125, "Black"},
    {16, 2, 54, "Result"},
    {20, 2, 40, "Moves"},
    {1, 0, 86, "Event"},
    {2, 0, 86, "Site"},
    {3, 2, 30, "Round"},
    {17, 0, 50, "Date"},
    {19, 1, 60, "GameNo"},
    {4, 0, 60, "Annotator"},
    {18, 0, 60, "Remark"},
    {db::kFieldWhiteBlack, 0, 180, "White - Black"},
    {db::kFieldWhiteWithDetails, 0, 270, "White (Country,ELO,Title)"},
    {db::kFieldBlackWithDetails, 0, 270, "Black (Country,ELO,Title)"},
    {7, 0, 60, "Wh. Country"},
    {8, 0, 60, "Bl. Country"},
    {9, 2, 64, "Wh. ELO"},
    {10, 2, 64, "Bl. ELO"},
    {11, 2, 50, "Wh. Title"},
    {12, 2, 50, "Bl. Title"},
};

constexpr int kStatusTextId = 10001;
constexpr int kFirstCatalogueTextId = 10002;

std::string TextOr(int id, const char* fallback) {
  std::string text = LoadText(id);
  return text.empty() ? std::string(fallback) : text;
}

// The decimal number a value starts with, as atoi reads it, but held to the
// range of an int instead of overflowing: "12x" is 12, "x" is 0.
int LeadingNumber(std::string_view text) {
  std::size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
  long long value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    value = value * 10 + (text[at] - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) break;
  }
  if (negative) value = -value;
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

DbColumn StatusRow(int format, int width) {
  return DbColumn{kStatusColumnId, StatusColumnText(), format, width, 0};
}

}  // namespace

const ColumnCatalogueEntry* ColumnCatalogue() {
  return kCatalogue;
}

int CatalogueIndexOf(int id) {
  for (int i = 0; i < kColumnCatalogueSize; ++i)
    if (kCatalogue[i].id == id) return i;
  return -1;
}

std::string StatusColumnText() {
  return TextOr(kStatusTextId, "Status");
}

std::string CatalogueText(int index) {
  if (index < 0 || index >= kColumnCatalogueSize) return {};
  return TextOr(kFirstCatalogueTextId + index, kCatalogue[index].text);
}

DbColumnTable DefaultColumns() {
  DbColumnTable table = {{kStatusColumnId, "", 0, 12, 0},
                         {15, "", 0, 43, 1},
                         {5, "", 0, 125, 2},
                         {9, "", 2, 74, 3},
                         {6, "", 0, 125, 4},
                         {10, "", 2, 64, 5},
                         {16, "", 2, 54, 6},
                         {1, "", 0, 86, 7}};
  NormaliseColumns(table);
  return table;
}

void NormaliseColumns(DbColumnTable& table) {
  if (table.size() > static_cast<std::size_t>(kMaxColumnRows)) table.resize(kMaxColumnRows);
  const int n = static_cast<int>(table.size());
  std::vector<int> seen(static_cast<std::size_t>(n), 0);
  bool ordersSpoilt = false;
  for (DbColumn& row : table) {
    const int index = CatalogueIndexOf(row.id);
    if (index >= 0) {
      row.text = CatalogueText(index);
    } else {
      row.id = kStatusColumnId;
      row.text = StatusColumnText();
    }
    if (row.width < 1) row.width = 10;
    // No screen is that wide; the list's arithmetic on widths stays in range.
    if (row.width > kMaxColumnWidth) row.width = kMaxColumnWidth;
    if (row.format < kColumnLeft || row.format > kColumnCentred) row.format = kColumnCentred;
    if (row.order < 0 || row.order >= n)
      ordersSpoilt = true;
    else
      ++seen[static_cast<std::size_t>(row.order)];
  }
  if (ordersSpoilt || std::any_of(seen.begin(), seen.end(), [](int c) { return c != 1; })) {
    for (int i = 0; i < n; ++i)
      table[static_cast<std::size_t>(i)].order = i;
  }
  const auto status = std::find_if(table.begin(), table.end(),
                                   [](const DbColumn& row) { return row.id == kStatusColumnId; });
  if (table.empty() || status == table.end()) {
    if (table.size() < static_cast<std::size_t>(kMaxColumnRows)) {
      // The row that gives way is shown last.
      if (!table.empty()) {
        table.push_back(table.front());
        table.back().order = n;
      }
      if (table.empty())
        table.push_back(StatusRow(kColumnLeft, 12));
      else
        table.front() = StatusRow(kColumnLeft, 12);
    } else {
      table.front() = StatusRow(kColumnLeft, 12);
    }
  } else if (status != table.begin()) {
    std::iter_swap(status, table.begin());
  }
  // The status column is shown first; the others keep their sequence, and
  // the places are 0 .. n - 1 again (the row that made way for the status
  // column, or the one that took its place, may share a place with another).
  std::vector<std::size_t> shown(table.size());
  for (std::size_t i = 0; i < shown.size(); ++i)
    shown[i] = i;
  std::stable_sort(shown.begin() + 1, shown.end(),
                   [&](std::size_t a, std::size_t b) { return table[a].order < table[b].order; });
  for (std::size_t place = 0; place < shown.size(); ++place)
    table[shown[place]].order = static_cast<int>(place);
}

std::string ColumnsSettingText(const DbColumnTable& table) {
  std::string text;
  for (const DbColumn& row : table) {
    if (row.id == 0) break;
    for (int value : {row.id, row.format, row.width, row.order}) {
      text += std::to_string(value);
      text += ' ';
    }
  }
  return text;
}

int ReadColumnsSettingText(std::string_view text, DbColumnTable& table) {
  if (text.size() > kMaxColumnsText) text = text.substr(0, kMaxColumnsText);
  std::vector<int> numbers;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && text[at] == ' ')
      ++at;
    std::size_t end = at;
    while (end < text.size() && text[end] != ' ')
      ++end;
    if (end > at) numbers.push_back(LeadingNumber(text.substr(at, end - at)));
    at = end;
  }
  if (numbers.empty()) return 0;
  const int rows = std::min<int>(static_cast<int>(numbers.size() / 4), kMaxColumnRows);
  table.resize(static_cast<std::size_t>(rows));
  for (int r = 0; r < rows; ++r) {
    DbColumn& row = table[static_cast<std::size_t>(r)];
    const std::size_t base = static_cast<std::size_t>(r) * 4;
    row.id = numbers[base];
    row.format = numbers[base + 1];
    row.width = numbers[base + 2];
    row.order = numbers[base + 3];
  }
  // An id of 0 ends the table where it stands.
  const auto end =
      std::find_if(table.begin(), table.end(), [](const DbColumn& row) { return row.id == 0; });
  table.erase(end, table.end());
  return static_cast<int>(table.size());
}

std::vector<int> AvailableColumns(const DbColumnTable& table) {
  std::vector<int> out;
  for (int i = 0; i < kColumnCatalogueSize; ++i) {
    const bool used = std::any_of(table.begin(), table.end(),
                                  [&](const DbColumn& row) { return row.id == kCatalogue[i].id; });
    if (!used) out.push_back(i);
  }
  return out;
}

std::vector<int> SelectedColumns(const DbColumnTable& table) {
  std::vector<int> out;
  for (std::size_t position = 0; position < table.size(); ++position) {
    const auto row = std::find_if(table.begin(), table.end(), [&](const DbColumn& r) {
      return r.order == static_cast<int>(position);
    });
    if (row == table.end()) continue;
    const int index = CatalogueIndexOf(row->id);
    if (index >= 0) out.push_back(index);
  }
  return out;
}

DbColumnTable ColumnsFromSelection(const std::vector<int>& chosen) {
  DbColumnTable table;
  table.push_back(StatusRow(kColumnCentred, 20));
  for (int index : chosen) {
    if (table.size() > 30) break;
    if (index < 0 || index >= kColumnCatalogueSize) continue;
    const ColumnCatalogueEntry& entry = kCatalogue[index];
    table.push_back(DbColumn{entry.id, CatalogueText(index), entry.format, entry.width,
                             static_cast<int>(table.size())});
  }
  return table;
}

void MoveColumnEntries(std::vector<int>& from, std::vector<int>& to,
                       const std::vector<bool>& marked) {
  std::vector<std::size_t> taken;
  for (std::size_t i = 0; i < from.size() && i < marked.size() && taken.size() < 32; ++i)
    if (marked[i]) taken.push_back(i);
  for (std::size_t i : taken)
    to.push_back(from[i]);
  for (auto it = taken.rbegin(); it != taken.rend(); ++it)
    from.erase(from.begin() + static_cast<std::ptrdiff_t>(*it));
}

int StatusImageIndex(std::string_view status) {
  int image = 2;
  if (status.find('D') != std::string_view::npos) image = 6;
  if (status.find('P') != std::string_view::npos && image != 6) image = 9;
  if (status.find('A') != std::string_view::npos && image != 6 && image != 9) image = 8;
  if (status.find('V') != std::string_view::npos && image == 2) image = 8;
  return image;
}

}  // namespace qv
