#include "database/ui/query_parser.h"

#include <span>

#include "platform/text_encoding.h"

namespace qv::db {

namespace {

struct FieldInfo {
  ValueKind kind;
  std::string_view example;
};

// Fields 1..22 in code order.
constexpr FieldInfo kFields[kLastSelectableField] = {
    {ValueKind::kText, "player"},    {ValueKind::kText, "country"},  {ValueKind::kNumber, "2200"},
    {ValueKind::kText, "IM"},        {ValueKind::kText, "A45"},      {ValueKind::kResult, "1-0"},
    {ValueKind::kNumber, "40"},      {ValueKind::kText, "event"},    {ValueKind::kText, "site"},
    {ValueKind::kNumber, "1"},       {ValueKind::kDate, "1996 dec"}, {ValueKind::kNumber, "100"},
    {ValueKind::kText, "annotator"}, {ValueKind::kText, "remark"},   {ValueKind::kText, "white"},
    {ValueKind::kText, "black"},     {ValueKind::kText, "country"},  {ValueKind::kText, "country"},
    {ValueKind::kNumber, "2200"},    {ValueKind::kNumber, "2200"},   {ValueKind::kText, "IM"},
    {ValueKind::kText, "IM"},
};

bool IsSelectable(int field) {
  return field >= 1 && field <= kLastSelectableField;
}

// Length of the leading run of characters from set.
std::size_t PrefixLength(std::string_view text, std::string_view set) {
  std::size_t n = 0;
  while (n < text.size() && set.find(text[n]) != std::string_view::npos)
    ++n;
  return n;
}

// Walks the prefix run with step, removes it and applies the common rule: a
// prefix decides, else an empty value is an unused cell and any other takes
// the parser's plain operator.
template <typename Step>
int ParsePrefix(std::string& value, int plain, Step step) {
  std::size_t run = PrefixLength(value, kOperatorPrefixChars);
  int code = 0;
  for (std::size_t i = 0; i < run; ++i)
    code = step(value[i], code);
  value.erase(0, run);
  if (code != 0 || value.empty()) return code;
  return plain;
}

void SetCell(QueryCell& cell, int field, int op, std::string_view text) {
  cell.field = static_cast<std::uint32_t>(field);
  cell.op = static_cast<std::uint32_t>(op);
  cell.SetText(text);
}

// A cell from a typed value: parsed, or kept as typed with operator 1.
void FillCell(QueryCell& cell, int field, std::string value, bool parse,
              int (*parser)(std::string&)) {
  int op = parse ? parser(value) : static_cast<int>(kOpEqual);
  SetCell(cell, field, op, value);
}

bool RowUnused(const std::array<QueryCell, kQueryColumns>& row) {
  for (const QueryCell& cell : row) {
    if (cell.op != kOpNone) return false;
  }
  return true;
}

struct MenuPair {
  std::string_view label;
  std::string_view insert;
};

constexpr MenuPair kTextPairs[] = {
    {"%s\t(begins with %s)", "%s"},         {"=%s\t(equals %s)", "=%s"},
    {"*%s\t(contains %s)", "*%s"},          {"!%s\t(does not begin with %s)", "!%s"},
    {"!=%s\t(is not equal to %s)", "!=%s"}, {"!*%s\t(does not contain %s)", "!*%s"},
};
constexpr MenuPair kNumberPairs[] = {
    {"%s or =%s\t(equal to %s)", "%s"}, {"!%s or !=%s\t(not equal to %s)", "!%s"},
    {"<%s\t(less than %s)", "<%s"},     {"<=%s\t(less than or equal to %s)", "<=%s"},
    {">%s\t(greater than %s)", ">%s"},  {">=%s\t(greater than or equal to %s)", ">=%s"},
};
constexpr MenuPair kDatePairs[] = {
    {"%s or =%s\t(equal to %s)", "%s"}, {"!%s or !=%s\t(not equal to %s)", "!%s"},
    {"<%s\t(earlier than %s)", "<%s"},  {"<=%s\t(earlier than or equal to %s)", "<=%s"},
    {">%s\t(later than %s)", ">%s"},    {">=%s\t(later than or equal to %s)", ">=%s"},
};
constexpr MenuPair kResultPairs[] = {
    {"1-0\t(white wins)", "1-0"},       {"1/2\t(draw)", "1/2"},
    {"0-1\t(black wins)", "0-1"},       {"=\t(no result)", "="},
    {"!1-0\t(not white wins)", "!1-0"}, {"!1/2\t(no draw)", "!1/2"},
    {"!0-1\t(not black wins)", "!0-1"}, {"!=\t(any result)", "!="},
};
constexpr MenuPair kNonePairs[] = {
    {"First select a field name in the drop downbox above.", ""},
};

std::span<const MenuPair> PairsOf(OperatorTable table) {
  switch (table) {
    case OperatorTable::kText:
      return kTextPairs;
    case OperatorTable::kNumber:
      return kNumberPairs;
    case OperatorTable::kDate:
      return kDatePairs;
    case OperatorTable::kResult:
      return kResultPairs;
    case OperatorTable::kNone:
      break;
  }
  return kNonePairs;
}

// Every "%s" of format replaced by value.
std::string FillFormat(std::string_view format, std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
      out += value;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

}  // namespace

ValueKind FieldValueKind(int field) {
  return IsSelectable(field) ? kFields[field - 1].kind : ValueKind::kText;
}

std::string_view FieldExampleValue(int field) {
  return IsSelectable(field) ? kFields[field - 1].example : std::string_view();
}

int ParseTextOperator(std::string& value) {
  return ParsePrefix(value, kOpBegins, [](char c, int code) {
    if (c == '!') return 4;
    if (c == '*') return code == 4 ? 6 : 5;
    if (c == '=') return code == 4 ? 2 : 1;
    return code;
  });
}

int ParseNumberOperator(std::string& value) {
  return ParsePrefix(value, kOpEqual, [](char c, int code) {
    if (c == '!') return 2;
    if (c == '<') return 3;
    if (c == '>') return 6;
    if (c == '=') {
      if (code == 6) return 4;
      if (code == 3) return 5;
      if (code == 2) return 2;
      return 1;
    }
    return code;
  });
}

int ParseResultOperator(std::string& value) {
  return ParsePrefix(value, kOpEqual, [](char c, int code) {
    if (c == '!') return 2;
    if (c == '=' && code != 2) return 1;
    return code;
  });
}

int ParseFieldOperator(int field, std::string& value) {
  switch (FieldValueKind(field)) {
    case ValueKind::kNumber:
    case ValueKind::kDate:
      return ParseNumberOperator(value);
    case ValueKind::kResult:
      return ParseResultOperator(value);
    case ValueKind::kText:
      break;
  }
  return ParseTextOperator(value);
}

namespace {

int (*ParserOf(int field))(std::string&) {
  switch (FieldValueKind(field)) {
    case ValueKind::kNumber:
    case ValueKind::kDate:
      return ParseNumberOperator;
    case ValueKind::kResult:
      return ParseResultOperator;
    case ValueKind::kText:
      break;
  }
  return ParseTextOperator;
}

void ClearCells(QueryRecord& record) {
  for (auto& row : record.cells) {
    for (QueryCell& cell : row)
      cell.op = kOpNone;
  }
}

QueryCell& CellAt(QueryRecord& record, int index) {
  return record.cells[index / kQueryColumns][index % kQueryColumns];
}

}  // namespace

void BuildBasicQuery(QueryRecord& record, const BasicQueryInput& input, bool parse) {
  ClearCells(record);
  int player = kFieldPlayer;
  if (input.playing == 1) player = kFieldWhitePlayer;
  if (input.playing == 2) player = kFieldBlackPlayer;
  FillCell(CellAt(record, 0), player, input.who, parse, ParseTextOperator);

  int next = 2;
  std::size_t dash = input.when.find('-');
  if (dash != std::string::npos) {
    // A range "1990-1995" always takes "at least" and "at most".
    SetCell(CellAt(record, 1), kFieldDate, kOpNotBegins, input.when.substr(0, dash));
    SetCell(CellAt(record, 2), kFieldDate, kOpContains, input.when.substr(dash + 1));
    next = 3;
  } else {
    FillCell(CellAt(record, 1), kFieldDate, input.when, parse, ParseNumberOperator);
  }
  FillCell(CellAt(record, next), kFieldSite, std::string(Utf8Prefix(input.where, 63)), parse,
           ParseTextOperator);
  CompactQueryRows(record);
}

void BuildAdvancedQuery(QueryRecord& record, const AdvancedQueryInput& input, bool parse) {
  for (int row = 0; row < kQueryRows; ++row) {
    int field = input.fields[row];
    for (int column = 0; column < kQueryColumns; ++column) {
      FillCell(record.cells[row][column], field, input.values[row][column], parse, ParserOf(field));
    }
  }
  CompactQueryRows(record);
}

void BuildImprovedQuery(QueryRecord& record) {
  for (auto& row : record.cells) {
    for (QueryCell& cell : row) {
      cell.field = kFieldPlayer;
      cell.op = kOpNone;
    }
  }
  for (QueryCell& cell : record.cells[0])
    cell.field = kFieldPatterns;
  record.cells[0][0].op = kOpContains;
  CompactQueryRows(record);
}

void CompactQueryRows(QueryRecord& record) {
  int removed = 0;
  int row = 0;
  while (row < kQueryRows - 1 - removed) {
    if (!RowUnused(record.cells[row])) {
      ++row;
      continue;
    }
    for (int later = row; later < kQueryRows - 1; ++later) {
      record.cells[later] = record.cells[later + 1];
    }
    for (QueryCell& cell : record.cells[kQueryRows - 1])
      cell.op = kOpNone;
    ++removed;
  }
}

AdvancedQueryInput AdvancedInputFromRecord(const QueryRecord& record) {
  AdvancedQueryInput input;
  for (int row = 0; row < kQueryRows; ++row) {
    input.fields[row] = kFieldNone;
    for (int column = 0; column < kQueryColumns; ++column) {
      const QueryCell& cell = record.cells[row][column];
      if (cell.field != 0) {
        int field = static_cast<int>(cell.field);
        input.fields[row] = IsSelectable(field) ? field : kFieldNone;
      }
      input.values[row][column] = std::string(cell.Text());
    }
  }
  return input;
}

OperatorTable OperatorTableForField(int field) {
  if (field == kFieldNone) return OperatorTable::kNone;
  switch (FieldValueKind(field)) {
    case ValueKind::kNumber:
      return OperatorTable::kNumber;
    case ValueKind::kDate:
      return OperatorTable::kDate;
    case ValueKind::kResult:
      return OperatorTable::kResult;
    case ValueKind::kText:
      break;
  }
  return OperatorTable::kText;
}

std::string OperatorMenuBareValue(std::string_view fieldText, int field) {
  std::string_view text = Utf8Prefix(fieldText, 255);
  text.remove_prefix(PrefixLength(text, "!>=<* "));
  if (text.empty()) return std::string(FieldExampleValue(field));
  return std::string(text);
}

std::vector<OperatorMenuItem> OperatorMenuItems(OperatorTable table, std::string_view bare) {
  std::vector<OperatorMenuItem> items;
  for (const MenuPair& pair : PairsOf(table)) {
    items.push_back({FillFormat(pair.label, bare), FillFormat(pair.insert, bare)});
  }
  return items;
}

std::string OperatorMenuInsert(OperatorTable table, int id, std::string_view bare) {
  std::span<const MenuPair> pairs = PairsOf(table);
  std::size_t index = 0;
  if (id >= kOperatorMenuFirstId && id - kOperatorMenuFirstId < static_cast<int>(pairs.size())) {
    index = static_cast<std::size_t>(id - kOperatorMenuFirstId);
  }
  return FillFormat(pairs[index].insert, bare);
}

bool ImprovedButtonPlace(int id, int& category, int& position) {
  int offset = id - kImprovedFirstButton;
  if (offset < 0 || offset % 5 != 0) return false;
  int c = offset / 30;
  int p = (offset % 30) / 5;
  if (c >= kImprovedCategories || p >= kImprovedPositions) return false;
  category = c;
  position = p;
  return true;
}

void ApplyImprovedButton(ImprovedLevels& levels, int id) {
  int category = -1;
  int position = 0;
  if (ImprovedButtonPlace(id, category, position)) levels[category] = position;
  // "Fastest games" and "Hunted draws" exclude each other; "Most subtle
  // games" stands alone.
  if (category == 0) {
    levels[6] = 0;
  } else if (category == 6) {
    levels[0] = 0;
  } else if (category == 3) {
    for (int other = 0; other < kImprovedCategories; ++other) {
      if (other != 3) levels[other] = 0;
    }
  } else {
    levels[3] = 0;
  }
}

bool ImprovedButtonChecked(const ImprovedLevels& levels, int category, int position) {
  return levels[category] > 0 && position <= levels[category];
}

}  // namespace qv::db
