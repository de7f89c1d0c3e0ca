// The game list's columns: the catalogue the user chooses from, the default
// table, the repair of a table read from a file (the status column always
// first, orders 0..n-1, sane widths and formats), the "Columns" setting's
// text ("id format width order " per row) and the choices of the Column Setup
// dialog. Headless; the list view applies a table (ApplyColumns in the
// environment window).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qv {

inline constexpr int kStatusColumnId = 21;
inline constexpr int kMaxColumnRows = 31;  // the table's room, without its end row
inline constexpr std::size_t kMaxColumnsText = 640;
inline constexpr int kMaxColumnWidth = 4096;

enum ColumnFormat : int { kColumnLeft = 0, kColumnRight = 1, kColumnCentred = 2 };

struct DbColumn {
  int id = 0;  // field id of the engine's field texts; 21 the status
  std::string text;
  int format = kColumnLeft;
  int width = 0;
  int order = 0;  // position as shown
  bool operator==(const DbColumn&) const = default;
};
using DbColumnTable = std::vector<DbColumn>;

struct ColumnCatalogueEntry {
  int id;
  int format;
  int width;
  const char* text;  // the text of string-table id 10002 + index
};
inline constexpr int kColumnCatalogueSize = 21;
const ColumnCatalogueEntry* ColumnCatalogue();
// The catalogue index of a field id, -1 when it is not offered.
int CatalogueIndexOf(int id);
// Header texts from the string table (10001 the status, 10002 + index).
std::string StatusColumnText();
std::string CatalogueText(int index);

DbColumnTable DefaultColumns();

// Repairs a table as read from a file (at most 31 rows are kept).
void NormaliseColumns(DbColumnTable& table);

// "21 0 12 0 15 0 43 1 ": four numbers per row, each followed by a blank.
std::string ColumnsSettingText(const DbColumnTable& table);
// Reads such a text over the table: every complete group of four numbers
// fills the next row (keeping its header text), at most 31 rows; the table
// then ends after the last row filled. An empty text leaves the table as it
// is. Answers the rows read.
int ReadColumnsSettingText(std::string_view text, DbColumnTable& table);

// Column Setup: the catalogue indexes offered (in catalogue order, those not
// in the table) and those chosen (in display order, without the status).
std::vector<int> AvailableColumns(const DbColumnTable& table);
std::vector<int> SelectedColumns(const DbColumnTable& table);
// The table OK makes of the chosen catalogue indexes: the status column
// (centred, 20 wide) and at most 30 chosen ones in their order.
DbColumnTable ColumnsFromSelection(const std::vector<int>& chosen);
// Moves the marked entries (at most 32, in list order) of from to the end of
// to; marked has one flag per entry of from.
void MoveColumnEntries(std::vector<int>& from, std::vector<int>& to,
                       const std::vector<bool>& marked);

// The list's small image for a row's status text: 2 a plain game, 6
// deleted, 9 "P", 8 "A" or "V".
int StatusImageIndex(std::string_view status);

}  // namespace qv
