/*
 * Tests chat texts for listed words by plain substring search. Load fills two lists, the built-in
 * words and those of a file, and Matches brings the text into the same lower-case, blank-padded
 * form before searching both.
 */
#include "community/word_filter.h"

#include <array>
#include <cctype>
#include <fstream>
#include <iterator>

namespace qv {

namespace {

// One key serves both ways, as a second xor restores the byte: 'm' is 0x6D, stored as 0x37, and
// 0x37 ^ 0x5A is 0x6D again.
constexpr unsigned char kWordKey = 0x5A;

// The built-in words, scrambled at compile time so that the program holds
// them only in that form.
template <std::size_t N>
struct ScrambledWord {
  std::array<unsigned char, N> bytes{};
  constexpr explicit ScrambledWord(const char (&word)[N]) {
    for (std::size_t i = 0; i < N; ++i)
      bytes[i] = static_cast<unsigned char>(word[i]) ^ kWordKey;
  }
};

// Words must be lower case, like the text they are compared with. Blanks around a word make it
// match only on its own: " arse " is not found in "parse", while "moron" is found in "morons". A
// new word must also be added to LoadBuiltIn.
constexpr ScrambledWord kWord0(" arse ");
constexpr ScrambledWord kWord1("bastard");
constexpr ScrambledWord kWord2("bollocks");
constexpr ScrambledWord kWord3(" crap ");
constexpr ScrambledWord kWord4("dickhead");
constexpr ScrambledWord kWord5(" idiot ");
constexpr ScrambledWord kWord6("moron");
constexpr ScrambledWord kWord7("piss off");
constexpr ScrambledWord kWord8("shithead");
constexpr ScrambledWord kWord9(" twat ");
constexpr ScrambledWord kWord10("wanker");
constexpr ScrambledWord kWord11("loser!");

template <std::size_t N>
std::string Unscramble(const ScrambledWord<N>& word) {
  std::string text;
  // N counts the terminating zero, which is left out here: "moron" has N = 6 and gives 5
  // characters.
  for (std::size_t i = 0; i + 1 < N; ++i) {
    text.push_back(static_cast<char>(word.bytes[i] ^ kWordKey));
  }
  return text;
}

char LowerChar(char c) {
  // The cast is needed because tolower is undefined for negative char values.
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

}  // namespace

void WordFilter::LoadBuiltIn() {
  builtIn_ = {Unscramble(kWord0), Unscramble(kWord1), Unscramble(kWord2),  Unscramble(kWord3),
              Unscramble(kWord4), Unscramble(kWord5), Unscramble(kWord6),  Unscramble(kWord7),
              Unscramble(kWord8), Unscramble(kWord9), Unscramble(kWord10), Unscramble(kWord11)};
}

bool WordFilter::Load(const std::filesystem::path& file) {
  Clear();
  // Done before the file is opened, so the built-in words work even when Load returns false. An
  // empty file also counts as not read.
  LoadBuiltIn();
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  const std::string contents((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  if (in.bad() || contents.empty()) return false;
  LoadFileWords(contents);
  return true;
}

void WordFilter::LoadFileWords(std::string_view contents) {
  fileWords_.clear();
  std::string word;
  for (char c : contents) {
    // Either character ends a line, and the empty word between "\r\n" is skipped:
    // "Foo\r\nbar\nbaz" gives "foo" and "bar".
    if (c == '\r' || c == '\n') {
      if (!word.empty()) fileWords_.push_back(word);
      word.clear();
    } else {
      word.push_back(c == '\0' ? ' ' : LowerChar(c));
    }
  }
}

void WordFilter::Clear() {
  builtIn_.clear();
  fileWords_.clear();
}

bool WordFilter::Matches(std::string_view text) const {
  // Without built-in words nothing matches, so LoadFileWords alone is not enough; Load must have
  // run.
  if (builtIn_.empty() || text.empty()) return false;
  std::string copy = " ";
  for (char c : text) {
    const bool blank =
        c == '\0' || c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    copy.push_back(blank ? ' ' : LowerChar(c));
  }
  // The blanks at both ends let a padded word match at the edge of the text: "Crap" becomes " crap
  // ".
  copy.push_back(' ');
  for (const std::string& word : builtIn_) {
    if (copy.find(word) != std::string::npos) return true;
  }
  for (const std::string& word : fileWords_) {
    if (copy.find(word) != std::string::npos) return true;
  }
  return false;
}

}  // namespace qv
