// Builds personality files from text descriptions.
//
//   make_personalities <descriptions folder> <output folder>
//   make_personalities --check <descriptions folder> <personalities folder>
//
// A description is a text file of "key: value" lines ('#' starts a comment):
//   name, kind (fictional|famous|custom), rating, benchmark, pondering (yes|no),
//   hash (0..10), tablebases (yes|no), gender (female|male), ages (any of 6-8
//   9-11 12-14 15-18 19-24 25-40 over-40), book, picture, short, biography
//   and long (both repeatable: the lines are joined with a blank; long holds
//   exactly one "%d", the rating, and no other '%'),
//   style (repeatable: words as key=value, keys below).
// Unnamed fields keep the defaults of a new personality. Every value is
// checked against its range and field size; any error stops the tool.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/personality.h"

namespace fs = std::filesystem;
using namespace qv;

namespace {

// Ties a key of the style lines to the word of the record it sets. Both bounds are inclusive, and
// Describe hands them to ToInt.
struct StyleKey {
  const char* key;
  StyleWord word;
  int min, max;
};

// Ranges of the editor's sliders, in stored units.
constexpr StyleKey kStyleKeys[] = {
    {"avd", kAttackerDefender, -100, 100},
    {"sop", kStrengthOfPlay, 0, 100},
    {"rnd", kRandomness, 0, 100},
    {"book", kBookDepth, 0, 100},
    {"md", kMaxSearchDepth, 1, 99},
    {"sel", kSelectiveSearch, 0, 16},
    {"cfd", kContemptForDraw, -500, 500},
    {"mp", kMaterialPositional, -100, 100},
    {"mycc", kOwnCentreControl, 0, 200},
    {"opcc", kOppCentreControl, 0, 200},
    {"mymob", kOwnMobility, 0, 200},
    {"opmob", kOppMobility, 0, 200},
    {"myks", kOwnKingSafety, 0, 200},
    {"opks", kOppKingSafety, 0, 200},
    {"mypp", kOwnPassedPawns, 0, 200},
    {"oppp", kOppPassedPawns, 0, 200},
    {"mypw", kOwnPawnWeakness, 0, 200},
    {"oppw", kOppPawnWeakness, 0, 200},
    {"myq", kOwnQueen, 0, 150},
    {"opq", kOppQueen, 0, 150},
    {"myr", kOwnRook, 0, 150},
    {"opr", kOppRook, 0, 150},
    {"myb", kOwnBishop, 0, 150},
    {"opb", kOppBishop, 0, 150},
    {"myn", kOwnKnight, 0, 150},
    {"opn", kOppKnight, 0, 150},
    {"myp", kOwnPawn, 0, 150},
    {"opp", kOppPawn, 0, 150},
};

// Strips blanks, tabs and carriage returns from both ends; the last matter because getline leaves
// them on lines that end in CR LF. Text of nothing else gives an empty string.
std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// Accepts a number only when stoi has used up the whole text: "12x" stops after 2 of 3 characters
// and is refused. The what text opens each error message, so it should name the file, line and
// key.
int ToInt(const std::string& v, int min, int max, const std::string& what) {
  size_t used = 0;
  int n = 0;
  try {
    n = std::stoi(v, &used);
  } catch (...) {
    // Zero cannot equal the length of a text with anything in it, so a failed conversion falls
    // into the error below. Empty text has length 0 as well and needs its own test there.
    used = 0;
  }
  if (used != v.size() || v.empty()) throw std::runtime_error(what + ": not a number: " + v);
  if (n < min || n > max)
    throw std::runtime_error(what + ": " + v + " is outside " + std::to_string(min) + ".." +
                             std::to_string(max));
  return n;
}

bool ToBool(const std::string& v, const std::string& what) {
  if (v == "yes") return true;
  if (v == "no") return false;
  throw std::runtime_error(what + ": say yes or no");
}

// Refuses text that does not fit instead of cutting it. One byte of the field stays free for the
// terminating zero, and the length counts bytes, so an accented letter in UTF-8 takes more than
// one.
template <size_t N>
void SetText(std::array<char, N>& field, const std::string& text, const std::string& what) {
  if (text.size() > N - 1)
    throw std::runtime_error(what + ": " + std::to_string(text.size()) + " bytes, room for " +
                             std::to_string(N - 1));
  SetFieldText(field, text);
}

// A parsed description. The name is kept beside the record because Write and Check build the
// file's path from it.
struct Described {
  std::string name;
  Personality record;
};

// Fills a record from one description and throws at the first error. A repeated single-valued key
// overwrites the earlier value, while biography and long lines gather in local strings, since
// their length and the "%d" rule can be judged only on the joined text.
Described Describe(const fs::path& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  Described d;
  Personality& p = d.record;
  // Defaults go in before any line is read, so that the lines override them. The kind is set after
  // the defaults, which makes a description without a kind line fictional.
  SetFieldText(p.title, kPersonalityTitle, true);
  FillDefaultPersonality(p);
  p.kind = kKindFictional;
  std::string biography;
  std::string longStyle;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const std::string where = file.filename().string() + ":" + std::to_string(number);
    line = Trim(line);
    // A '#' counts as a comment only at the start of the trimmed line; further on it belongs to
    // the value.
    if (line.empty() || line[0] == '#') continue;
    // Only the first colon separates, so a value may contain colons itself.
    const auto colon = line.find(':');
    if (colon == std::string::npos) throw std::runtime_error(where + ": expected key: value");
    const std::string key = Trim(line.substr(0, colon));
    const std::string value = Trim(line.substr(colon + 1));
    const std::string what = where + " " + key;
    if (key == "name") {
      // The name becomes part of a file path, so it is checked before it is kept.
      if (!IsPlainPersonalityName(value)) throw std::runtime_error(what + ": not a plain name");
      d.name = value;
    } else if (key == "kind") {
      if (value == "fictional")
        p.kind = kKindFictional;
      else if (value == "famous")
        p.kind = kKindFamousPlayer;
      else if (value == "custom")
        p.kind = kKindCustom;
      else
        throw std::runtime_error(what + ": fictional, famous or custom");
    } else if (key == "rating") {
      p.baseRating = ToInt(value, 0, 3500, what);
    } else if (key == "benchmark") {
      p.referenceBenchmark = ToInt(value, 0, 2000000000, what);
    } else if (key == "pondering") {
      p.pondering = ToBool(value, what);
    } else if (key == "hash") {
      p.hashSizeCode = static_cast<std::uint32_t>(ToInt(value, 0, 10, what));
    } else if (key == "tablebases") {
      p.useEndgameDatabases = ToBool(value, what);
    } else if (key == "gender") {
      if (value != "female" && value != "male") throw std::runtime_error(what + ": female or male");
      p.gender = value == "male" ? 1 : 0;
    } else if (key == "ages") {
      static const std::map<std::string, std::uint32_t> bands = {
          {"6-8", kAge6To8},      {"9-11", kAge9To11},   {"12-14", kAge12To14},
          {"15-18", kAge15To18},  {"19-24", kAge19To24}, {"25-40", kAge25To40},
          {"over-40", kAgeOver40}};
      std::istringstream words(value);
      std::string band;
      // The listed bands replace the default ones instead of adding to them. Each sets its own
      // bits, so "6-8 12-14" selects both bands.
      p.ageGroups = 0;
      while (words >> band) {
        const auto it = bands.find(band);
        if (it == bands.end()) throw std::runtime_error(what + ": unknown age band " + band);
        p.ageGroups |= it->second;
      }
    } else if (key == "book") {
      if (!IsPlainPersonalityName(value))
        throw std::runtime_error(what + ": not a plain file name");
      SetText(p.bookFile, value, what);
    } else if (key == "picture") {
      SetText(p.pictureName, value, what);
    } else if (key == "short") {
      SetText(p.shortStyle, value, what);
    } else if (key == "biography") {
      biography += (biography.empty() ? "" : " ") + value;
    } else if (key == "long") {
      longStyle += (longStyle.empty() ? "" : " ") + value;
    } else if (key == "style") {
      std::istringstream words(value);
      std::string item;
      // Items are split at white space, so none may stand around the '='. For example, "md=12" is
      // checked against 1..99 and stored in kMaxSearchDepth, while "avd=-150" is refused as below
      // -100.
      while (words >> item) {
        const auto eq = item.find('=');
        // Without a '=', eq is npos and k is the whole item. The test below then throws before eq
        // + 1 is used.
        const std::string k = item.substr(0, eq);
        const auto* sk = std::find_if(std::begin(kStyleKeys), std::end(kStyleKeys),
                                      [&](const StyleKey& s) { return k == s.key; });
        if (eq == std::string::npos || sk == std::end(kStyleKeys))
          throw std::runtime_error(what + ": unknown style word " + item);
        p.word(sk->word) = ToInt(item.substr(eq + 1), sk->min, sk->max, what + " " + k);
      }
    } else {
      throw std::runtime_error(what + ": unknown key");
    }
  }
  SetText(p.biography, biography, file.filename().string() + " biography");
  // The first '%' must be the one in "%d", and none may follow it: "100% sure, %d" fails the
  // second test and "%d or %d" the third.
  const auto at = longStyle.find("%d");
  if (at == std::string::npos || longStyle.find('%') != at ||
      longStyle.find('%', at + 2) != std::string::npos)
    throw std::runtime_error(file.string() + ": the long text needs one %d and no other %");
  SetText(p.longStyle, longStyle, file.filename().string() + " long");
  if (d.name.empty()) throw std::runtime_error(file.string() + ": no name");
  if (p.longStyle[0] == '\0' || p.shortStyle[0] == '\0' || p.biography[0] == '\0')
    throw std::runtime_error(file.string() + ": short, biography and long texts are required");
  return d;
}

// Reads the .txt files directly inside the folder, not those in subfolders. Directory order is
// unspecified, so sorting keeps the output order, and which error is reported first, the same from
// run to run.
std::vector<Described> DescribeAll(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.is_regular_file() && e.path().extension() == ".txt") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::vector<Described> all;
  for (const auto& f : files)
    all.push_back(Describe(f));
  return all;
}

// DescribeAll finishes before the first file is written, so an error in any description stops the
// tool with no personality changed. A failed write, however, leaves the files written before it.
int Write(const fs::path& descriptions, const fs::path& out) {
  fs::create_directories(out);
  for (const auto& d : DescribeAll(descriptions)) {
    const std::string path = PersonalityPath(out.string(), d.name);
    if (!WritePersonalityFile(path, d.record)) throw std::runtime_error("cannot write " + path);
    std::printf("%s\n", path.c_str());
  }
  return 0;
}

// Every description matches its file byte for byte, and every file has one.
int Check(const fs::path& descriptions, const fs::path& folder) {
  // Differences are counted and the check goes on, so one run reports them all. A faulty
  // description still throws and ends it.
  int errors = 0;
  std::vector<std::string> described;
  for (const auto& d : DescribeAll(descriptions)) {
    described.push_back(d.name + kPersonalityExtension);
    const std::string path = PersonalityPath(folder.string(), d.name);
    // A file that cannot be opened reads as empty and is reported as out of date. Binary mode
    // keeps line-end translation from altering the bytes.
    std::ifstream f(path, std::ios::binary);
    const std::string have((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const PersonalityBytes want = EncodePersonality(d.record);
    // The sizes are compared first because std::equal reads as many bytes from have as want holds.
    // The cast makes bytes of 0x80 and above compare equal where char is signed.
    if (have.size() != want.size() ||
        !std::equal(want.begin(), want.end(), have.begin(),
                    [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); })) {
      std::fprintf(stderr, "out of date: %s\n", path.c_str());
      ++errors;
    }
  }
  // The opposite direction: finds personality files left behind after their description was
  // removed or renamed.
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (e.path().extension() == kPersonalityExtension &&
        std::find(described.begin(), described.end(), name) == described.end()) {
      std::fprintf(stderr, "no description: %s\n", name.c_str());
      ++errors;
    }
  }
  if (errors == 0) std::printf("%zu personalities match their descriptions\n", described.size());
  return errors == 0 ? 0 : 1;
}

}  // namespace

// Exit code 0 means success, 1 an error or a failed check, and 2 wrong usage. Exceptions from all
// the helpers end up here as one message.
int main(int argc, char** argv) {
  try {
    if (argc == 4 && std::string(argv[1]) == "--check") return Check(argv[2], argv[3]);
    if (argc == 3) return Write(argv[1], argv[2]);
    std::fprintf(stderr,
                 "usage: make_personalities <descriptions> <output folder>\n"
                 "       make_personalities --check <descriptions> <personalities folder>\n");
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_personalities: %s\n", e.what());
    return 1;
  }
}
