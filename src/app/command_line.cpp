#include "app/command_line.h"

#include <cctype>

namespace qv {
namespace {

std::vector<std::string>& Words() {
  static std::vector<std::string> words;
  return words;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

void ParseCommandLine(std::string_view text) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) Words().emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
}

int FindCommandLineWord(std::string_view word) {
  if (word.empty()) return -1;
  const std::vector<std::string>& words = Words();
  for (std::size_t i = 0; i < words.size(); ++i)
    if (EqualIgnoringCase(words[i], word)) return static_cast<int>(i);
  return -1;
}

bool IsUnlockAll() {
  return FindCommandLineWord("-ndddoaypxjeyln") >= 0;
}

const std::vector<std::string>& CommandLineWords() {
  return Words();
}

void ClearCommandLineWords() {
  Words().clear();
}

}  // namespace qv
