#include "lessons/tutorials/tutorial_file.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "app/common_utils.h"
#include "lessons/tutorials/tutorial_state.h"

namespace qv {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The label on the "@" line before the page body at open, searched from from.
std::string LabelBefore(std::string_view text, std::size_t from, std::size_t open) {
  const std::size_t at = text.find('@', from);
  if (at == std::string_view::npos || at > open) return {};
  // The label runs to the end of its line, or to the "[" that opens its page
  // when that stands on the same line.
  const std::size_t end = text.find_first_of("\r\n", at + 1);
  const std::size_t stop = std::min(end == std::string_view::npos ? text.size() : end, open);
  return std::string(text.substr(at + 1, stop - at - 1));
}

}  // namespace

std::string TrimLeadingBlanks(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i]))
    ++i;
  return std::string(text.substr(i));
}

std::string NormalizeTutorialText(std::string_view text) {
  std::size_t length = text.size();
  while (length > 1 &&
         (text[length - 1] == ' ' || text[length - 1] == '\r' || text[length - 1] == '\n')) {
    --length;
  }
  std::string out;
  out.reserve(length + 16);
  for (std::size_t i = 0; i < length;) {
    if (text[i] == '\r' || text[i] == '\n') {
      while (i < length && (text[i] == '\r' || text[i] == '\n'))
        ++i;
      out += "\r\n";
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

bool ParseTutorialText(std::string_view text, std::vector<TutorialPage>& pages) {
  pages.clear();
  std::size_t labelFrom = 0;
  std::size_t pos = 0;
  while (true) {
    const std::size_t open = text.find('[', pos);
    if (open == std::string_view::npos) return true;
    // The body ends at the next "]", even one inside a brace group.
    const std::size_t close = text.find(']', open + 1);
    if (close == std::string_view::npos) {
      pages.clear();
      return false;
    }
    TutorialPage page;
    page.label = LabelBefore(text, labelFrom, open);
    const std::string_view body = text.substr(open + 1, close - open - 1);
    std::string part;
    const bool hasGroups = CopyWithoutBraceCommands(body, part);
    page.narration = TrimLeadingBlanks(part);
    if (hasGroups) {
      CopyBraceCommands(body, part);
      page.commands = TrimLeadingBlanks(part);
    }
    pages.push_back(std::move(page));
    labelFrom = pos = close + 1;
  }
}

bool ReadTutorialFile(const std::string& path, TutorialState& tutorial, TutorialFileError* error) {
  auto fail = [&](TutorialFileError why) {
    tutorial.pages.clear();
    if (error != nullptr) *error = why;
    return false;
  };
  if (error != nullptr) *error = TutorialFileError::kNone;
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return fail(TutorialFileError::kCannotOpen);
  const std::streamoff size = in.tellg();
  if (size < 0) return fail(TutorialFileError::kCannotOpen);
  in.seekg(0);
  std::string text(static_cast<std::size_t>(size), '\0');
  in.read(text.data(), size);
  if (in.gcount() != size) return fail(TutorialFileError::kShortRead);
  if (!ParseTutorialText(text, tutorial.pages)) return fail(TutorialFileError::kUnclosedPage);
  return true;
}

std::string TutorialFileText(std::vector<TutorialPage>& pages) {
  std::string out;
  int number = 0;
  for (TutorialPage& page : pages) {
    out += std::to_string(++number) + ".\r\n";
    if (!page.label.empty()) {
      page.label = NormalizeTutorialText(page.label);
      out += "@" + page.label + "\r\n";
    }
    out += "[";
    if (!page.narration.empty()) {
      page.narration = NormalizeTutorialText(page.narration);
      out += page.narration + "\r\n";
    }
    if (!page.commands.empty()) {
      page.commands = NormalizeTutorialText(page.commands);
      out += page.commands + "\r\n";
    }
    out += "]\r\n";
  }
  return out;
}

bool WriteTutorialFile(const std::string& path, TutorialState& tutorial) {
  const std::string text = TutorialFileText(tutorial.pages);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  return !out.fail();
}

}  // namespace qv
