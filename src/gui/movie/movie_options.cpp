#include "gui/movie/movie_options.h"

#include <cctype>
#include <charconv>

namespace qv {
namespace {

bool ContainsNoCase(std::string_view text, std::string_view part) {
  if (part.size() > text.size()) return false;
  for (std::size_t i = 0; i + part.size() <= text.size(); ++i) {
    bool same = true;
    for (std::size_t j = 0; j < part.size() && same; ++j)
      same = std::tolower(static_cast<unsigned char>(text[i + j])) ==
             std::tolower(static_cast<unsigned char>(part[j]));
    if (same) return true;
  }
  return false;
}

// The leading number of a value ("12x" reads 12); 0 when it starts with none.
long long NumberOf(std::string_view value) {
  long long number = 0;
  const char* first = value.data();
  if (!value.empty() && value.front() == '+') ++first;
  std::from_chars(first, value.data() + value.size(), number);
  return number;
}

}  // namespace

MovieOptions ParseMovieOptions(std::string_view text) {
  MovieOptions options;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && text[at] == ' ')
      ++at;
    if (at >= text.size()) break;
    // The word ends at the next blank, except inside a quoted value.
    const std::size_t start = at;
    bool quoted = false;
    while (at < text.size() && (quoted || text[at] != ' ')) {
      if (text[at] == '"') quoted = !quoted;
      ++at;
    }
    const std::string_view word = text.substr(start, at - start);
    if (word.size() < 2 || word[0] != '/') continue;
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(word[1])));
    const bool hasValue = word.size() > 2 && word[2] == ':';
    std::string_view value = hasValue ? word.substr(3) : std::string_view();
    switch (letter) {
      case 'r':
        options.r = true;
        break;
      case 'u':
        options.u = true;
        break;
      case 'c':
        options.c = true;
        break;
      case 'b':
        options.b = true;
        break;
      case 'a':
        options.a = true;
        break;
      case 'q':
        options.q = true;
        break;
      case 'k':
        options.k = true;
        break;
      case 'f':
        if (!hasValue) break;
        if (!value.empty() && value.front() == '"') {
          value.remove_prefix(1);
          if (const std::size_t end = value.find('"'); end != std::string_view::npos)
            value = value.substr(0, end);
        }
        options.file.assign(value);
        break;
      case 'p':
        if (hasValue) options.p = NumberOf(value);
        break;
      case 's':
        if (hasValue) options.s = static_cast<int>(NumberOf(value));
        break;
      case 'w':
        if (hasValue) options.w = NumberOf(value);
        break;
      default:
        break;
    }
  }
  return options;
}

MovieOptionText& MovieOptionText::Flag(char letter) {
  text_ += '/';
  text_ += letter;
  text_ += ' ';
  return *this;
}

MovieOptionText& MovieOptionText::Number(char letter, long long value) {
  text_ += '/';
  text_ += letter;
  text_ += ':';
  text_ += std::to_string(value);
  text_ += ' ';
  return *this;
}

MovieOptionText& MovieOptionText::Text(char letter, std::string_view value) {
  text_ += '/';
  text_ += letter;
  text_ += ':';
  text_ += value;
  text_ += ' ';
  return *this;
}

MovieOptionText& MovieOptionText::File(std::string_view path) {
  text_ += "/f:\"";
  text_ += path;
  text_ += "\" ";
  return *this;
}

std::string FullScreenMovieOptions(const std::string& path, int level) {
  MovieOptionText text;
  text.Flag('b').Flag('b').Flag('u').Flag('c').Number('s', level).File(path);
  if (ContainsNoCase(path, ".mov")) text.Flag('q');
  if (ContainsNoCase(path, ".bik")) text.Flag('k');
  return text.str();
}

std::string SlotMovieOptions(const std::string& path, int level) {
  MovieOptionText text;
  text.Flag('u').Flag('u').Flag('c').Flag('a').Number('s', level).File(path);
  if (ContainsNoCase(path, ".mov")) text.Flag('q');
  return text.str();
}

int MovieQualityFor(std::uint32_t benchmarkScore, int displayDepth) {
  if (displayDepth < 16 || benchmarkScore < 1130) return 0;
  if (benchmarkScore < 2200) return 1;
  if (benchmarkScore < 4500) return 2;
  return 3;
}

int IntroLevelForDesktop(int level, int width, int height) {
  return level == 3 && (width < 1280 || height < 960) ? 2 : level;
}

}  // namespace qv
