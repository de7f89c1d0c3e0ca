#include "database/ui/database_messages.h"

#include <cctype>

#include "app/text_table.h"
#include "gui/dialogs/message_box.h"

namespace qv {
namespace {

constexpr int kErrorPrefixText = 1398;
constexpr int kMaxInsert = 99;

std::string ValueText(const DbTextValue& value) {
  if (const auto* number = std::get_if<std::int64_t>(&value)) return std::to_string(*number);
  return std::get<std::string>(value);
}

}  // namespace

std::string FormatDbText(std::string_view text, const DbTextValues& values) {
  static const std::string kBad = "??";
  std::string out;
  out.reserve(text.size() + 16);
  std::size_t next = 0;  // the value of the next printf conversion
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '%' || i + 1 == text.size()) {
      out += c;
      continue;
    }
    const char d = text[i + 1];
    if (d == '%') {
      out += '%';
      ++i;
      continue;
    }
    if (std::isdigit(static_cast<unsigned char>(d)) != 0 && d != '0') {
      // A numbered insert, with its optional "!type!".
      std::size_t j = i + 1;
      int number = 0;
      while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])) != 0 &&
             number <= kMaxInsert)
        number = number * 10 + (text[j++] - '0');
      if (number > kMaxInsert || static_cast<std::size_t>(number) > values.size()) return kBad;
      if (j < text.size() && text[j] == '!') {
        const std::size_t close = text.find('!', j + 1);
        if (close == std::string_view::npos) return kBad;
        j = close + 1;
      }
      out += ValueText(values[static_cast<std::size_t>(number - 1)]);
      i = j - 1;
      continue;
    }
    // A printf conversion: flags and size are skipped, the kind decides.
    std::size_t j = i + 1;
    while (j < text.size() &&
           std::string_view("-+ #0123456789.lhz").find(text[j]) != std::string_view::npos)
      ++j;
    if (j == text.size()) return kBad;
    const char kind = text[j];
    if (next >= values.size()) return kBad;
    const DbTextValue& value = values[next++];
    if (kind == 's') {
      if (!std::holds_alternative<std::string>(value)) return kBad;
    } else if (kind == 'd' || kind == 'u' || kind == 'i') {
      if (!std::holds_alternative<std::int64_t>(value)) return kBad;
    } else {
      return kBad;
    }
    out += ValueText(value);
    i = j;
  }
  return out;
}

std::string DbText(int id, const DbTextValues& values) {
  const std::string text = LoadText(id);
  if (text.empty()) return "??";
  return FormatDbText(text, values);
}

int ShowDbMessage(int id, unsigned flags, const DbTextValues& values) {
  return ShowMessageBox(DbText(id, values), flags);
}

void ShowDbError(int id) {
  ShowMessageBox(LoadText(kErrorPrefixText) + DbText(id), kMbOk | kMbIconWarning);
}

}  // namespace qv
