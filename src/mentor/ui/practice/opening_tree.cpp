#include "mentor/ui/practice/opening_tree.h"

#include <cctype>

namespace qv {
namespace {

std::string Lower(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The name is a variation of the prefix: the prefix and then a "/" (the
// book's names join their parts with " / "), so that "Sicilian Defence" is
// not taken for a part of "Sicilian".
bool IsUnder(const std::string& name, const std::string& prefix) {
  if (prefix.empty() || name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
    return false;
  const std::size_t rest = name.find_first_not_of(' ', prefix.size());
  return rest != std::string::npos && name[rest] == '/';
}

void FillLevel(OpeningTreeSink& sink, OpeningTreeFill& fill, void* parent,
               const std::string& prefix) {
  void* last = nullptr;
  std::string previous = prefix;
  for (;;) {
    const std::string name = fill.nameOf(fill.next);
    if (name.empty()) return;
    if (parent != nullptr && !IsUnder(name, prefix)) return;
    if (last != nullptr && IsUnder(name, previous)) {
      FillLevel(sink, fill, last, previous);
      continue;
    }
    if (fill.search.empty() || Lower(name).find(fill.search) != std::string::npos) {
      last = sink.Insert(parent, OpeningShownText(name), fill.next);
      if (fill.next == fill.selected) sink.Select(last);
    } else {
      // The variations of a name that did not match stand on the top level
      // when they match themselves.
      last = nullptr;
      parent = nullptr;
    }
    ++fill.next;
    previous = name;
  }
}

}  // namespace

std::string OpeningShownText(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return name;
  std::size_t start = slash + 1;
  if (start < name.size() && name[start] == ' ') ++start;
  return name.substr(start);
}

void FillOpeningTree(OpeningTreeSink& sink, OpeningTreeFill& fill) {
  fill.search = Lower(fill.search);
  FillLevel(sink, fill, nullptr, std::string());
}

}  // namespace qv
