// The user's Query.ini as the query dialog reads it: the saved names listed,
// each query loaded into the Advanced page as "Load Query" does and read back
// from it as a search or a save would, and a query saved again, which reads
// back as it was stored and leaves the other queries alone.
#include <algorithm>
#include <string>
#include <vector>

#include "database/ui/data_query_page.h"
#include "database/ui/query_parser.h"
#include "database/ui/saved_queries.h"
#include "fuzz_entry.h"
#include "fuzz_temp_folder.h"
#include "fuzz_widget_app.h"

namespace {

constexpr std::size_t kMaxQueries = 6;

// A text as an ini value keeps it: without blanks at either end and without
// one pair of quotes around it (the ini rules the saved queries have always
// been read by).
std::string_view AsStored(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && blank(text.back()))
    text.remove_suffix(1);
  if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
      text.back() == text.front())
    text = text.substr(1, text.size() - 2);
  return text;
}

bool SameCells(const qv::db::QueryRecord& a, const qv::db::QueryRecord& b) {
  for (int row = 0; row < qv::db::kQueryRows; ++row) {
    for (int cell = 0; cell < qv::db::kQueryColumns; ++cell) {
      const qv::db::QueryCell& x = a.cells[row][cell];
      const qv::db::QueryCell& y = b.cells[row][cell];
      if (x.field != y.field || AsStored(x.Text()) != AsStored(y.Text())) return false;
    }
  }
  return true;
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  qv::fuzz::EnsureWidgetApplication();
  const std::string path = qv::FuzzTempFolder::Write("Query.ini", data, size);
  std::vector<std::string> names = qv::SavedQueryNames(path);
  names.resize(std::min(names.size(), kMaxQueries));

  static qv::DataQueryPage* const page = new qv::DataQueryPage;
  std::vector<qv::db::QueryRecord> records;
  for (const std::string& name : names) {
    FuzzCheck(name.size() + qv::kQuerySectionPrefix.size() <= qv::kQuerySectionMaxLength);
    qv::db::QueryRecord record;
    qv::ReadQuery(name, path, record);
    for (const auto& row : record.cells) {
      for (const qv::db::QueryCell& cell : row) {
        FuzzCheck(cell.Text().size() < qv::db::kQueryTextSize);
        FuzzCheck(cell.text.back() == '\0');
      }
    }
    page->Advanced()->Load(record);
    for (int row = 0; row < qv::db::kQueryRows; ++row) {
      const int field = page->Advanced()->RowField(row, true);
      FuzzCheck(field >= 0 && field < page->Advanced()->Selector(row)->count());
    }
    qv::db::QueryRecord shown;
    qv::db::BuildAdvancedQuery(shown, page->Advanced()->Input(true), true);
    records.push_back(record);
  }

  // Saving one again: it reads back as it was (as far as an ini value can
  // hold it), and every other query as before.
  if (!names.empty()) {
    const std::size_t target = size % names.size();
    if (qv::StoreQuery(names[target], path, records[target])) {
      FuzzCheck(qv::SavedQueryNames(path).size() >= names.size());
      for (std::size_t i = 0; i < names.size(); ++i) {
        qv::db::QueryRecord again;
        qv::ReadQuery(names[i], path, again);
        FuzzCheck(SameCells(again, records[i]));
      }
    }
    qv::RemoveQuery(names[target], path);
  }
  return 0;
}
