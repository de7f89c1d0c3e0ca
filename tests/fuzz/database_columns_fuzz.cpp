// The "Columns" value of a layout file's [databaseroom] section: the game
// list's columns as the database room reads them and repairs them.
#include "database/ui/game_list_columns.h"
#include "fuzz_entry.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  qv::DbColumnTable table = qv::DefaultColumns();
  const int rows = qv::ReadColumnsSettingText(FuzzText(data, size), table);
  FuzzCheck(rows >= 0 && rows <= qv::kMaxColumnRows);
  qv::NormaliseColumns(table);
  // A repaired table has the status column first, each place shown once, and
  // sane widths and formats.
  FuzzCheck(!table.empty() && table.size() <= static_cast<std::size_t>(qv::kMaxColumnRows));
  FuzzCheck(table.front().id == qv::kStatusColumnId && table.front().order == 0);
  std::vector<bool> shown(table.size(), false);
  for (const qv::DbColumn& column : table) {
    FuzzCheck(column.width >= 1);
    FuzzCheck(column.format >= qv::kColumnLeft && column.format <= qv::kColumnCentred);
    FuzzCheck(column.order >= 0 && column.order < static_cast<int>(table.size()));
    FuzzCheck(!shown[static_cast<std::size_t>(column.order)]);
    shown[static_cast<std::size_t>(column.order)] = true;
  }
  // It writes back as a value that reads as the same table.
  const std::string text = qv::ColumnsSettingText(table);
  FuzzCheck(text.size() <= 4 * 12 * table.size());
  qv::DbColumnTable again;
  qv::ReadColumnsSettingText(text, again);
  qv::NormaliseColumns(again);
  FuzzCheck(again == table);
  return 0;
}
