/*
 * Reads an ini file into a list of sections holding lists of keys, and serves typed reads and
 * changes from memory. Load takes the bytes one at a time, runs them through Decode when the file
 * is scrambled, and hands each finished line to ParseLine, which adds the nodes. The typed getters
 * go through GetString and the typed setters through SetString. While scrambled_ is set, names,
 * values and comments are held in ToMemory's form, so a lookup converts the wanted name with
 * Stored and compares stored forms.
 */
#include "gui/data/ini_file.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <memory>

#include "gui/data/file_loading.h"

namespace qv {

namespace {

// The scramble tables are fixed numbers drawn once from a small linear
// congruential generator; files written with them stay readable as long as
// these four lines do not change.
constexpr std::uint32_t NextRandom(std::uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

template <std::size_t N>
constexpr std::array<std::uint8_t, N> CyclicTable(std::uint32_t seed) {
  std::array<std::uint8_t, N> table{};
  for (auto& b : table)
    b = static_cast<std::uint8_t>(NextRandom(seed));
  return table;
}

// A permutation of 0..255 that keeps 0 in place, so no stored byte becomes 0.
constexpr std::array<std::uint8_t, 256> Substitution() {
  std::array<std::uint8_t, 256> table{};
  for (int i = 0; i < 256; ++i)
    table[i] = static_cast<std::uint8_t>(i);
  std::uint32_t state = 0x51A7E5u;
  // A shuffle from the top down: j falls in 1..i, so index 0 is never swapped. For i = 5 the
  // remainder is 0..4 and j is 1..5.
  for (int i = 255; i > 1; --i) {
    int j = 1 + static_cast<int>(NextRandom(state) % static_cast<std::uint32_t>(i));
    std::uint8_t t = table[i];
    table[i] = table[j];
    table[j] = t;
  }
  return table;
}

constexpr std::array<std::uint8_t, 256> Inverse(const std::array<std::uint8_t, 256>& table) {
  std::array<std::uint8_t, 256> inverse{};
  for (int i = 0; i < 256; ++i)
    inverse[table[i]] = static_cast<std::uint8_t>(i);
  return inverse;
}

// Position key bytes are never 0.
constexpr std::array<std::uint8_t, 256> PositionKey() {
  std::array<std::uint8_t, 256> table{};
  std::uint32_t state = 0xC0FFEEu;
  for (auto& b : table)
    b = static_cast<std::uint8_t>(1 + NextRandom(state) % 255);
  return table;
}

// The three lengths share no factor, so the three counters return to the same combination only
// after 29 * 39 * 41 = 46371 bytes.
constexpr auto kKey1 = CyclicTable<29>(0x1D2Bu);
constexpr auto kKey2 = CyclicTable<39>(0x2741u);
constexpr auto kKey3 = CyclicTable<41>(0x2935u);
constexpr auto kSubstitution = Substitution();
constexpr auto kInverse = Inverse(kSubstitution);
constexpr auto kPositionKey = PositionKey();

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// atoi's reading: blanks, an optional sign, leading digits; saturating.
int LeadingInt(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    // Digits stop counting once value reaches 2^31, which keeps the long long from overflowing on
    // a long run: "99999999999" stops at 9999999999 and is cut to 2147483647 below.
    if (value < 0x80000000LL) value = value * 10 + (text[i] - '0');
    ++i;
  }
  if (negative) value = -value;
  if (value > 0x7FFFFFFFLL) return 0x7FFFFFFF;
  if (value < -0x80000000LL) return static_cast<int>(-0x7FFFFFFF - 1);
  return static_cast<int>(value);
}

// atof's reading, independent of the process locale.
float LeadingFloat(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
    ++i;
  if (i < text.size() && text[i] == '+') ++i;
  float value = 0.0f;
  // from_chars takes a minus sign but neither blanks nor a plus, hence the skipping above. When it
  // fails, value keeps its 0, so text without a number reads as 0.
  std::from_chars(text.data() + i, text.data() + text.size(), value);
  return value;
}

}  // namespace

void CCfgCrypt::Reset(std::uint8_t seed) {
  counter1_ = counter2_ = counter3_ = 0;
  previous_ = seed;
}

std::uint8_t CCfgCrypt::Decode(std::uint8_t fileByte) {
  std::uint8_t t = static_cast<std::uint8_t>(fileByte ^ previous_);
  // Each byte is chained to the stored byte before it, so the old previous_ must be used before
  // fileByte replaces it.
  previous_ = fileByte;
  t ^= kKey1[counter1_] ^ kKey2[counter2_] ^ kKey3[counter3_];
  counter1_ = (counter1_ + 1) % static_cast<int>(kKey1.size());
  counter2_ = (counter2_ + 1) % static_cast<int>(kKey2.size());
  counter3_ = (counter3_ + 1) % static_cast<int>(kKey3.size());
  return t;
}

std::string CCfgCrypt::ToMemory(std::string_view text) {
  std::string out(text);
  for (std::size_t i = 0; i < out.size(); ++i) {
    std::uint8_t s = kSubstitution[static_cast<std::uint8_t>(out[i])];
    std::uint8_t k = kPositionKey[i % 256];
    // s ^ k is 0 only when s equals k, and a zero byte would end the stored string early for
    // readers of c_str, so that s is stored as it is. With k = 0x13, s = 0x41 becomes 0x52, and s
    // = 0x13 stays 0x13.
    out[i] = static_cast<char>(s == k ? s : s ^ k);
  }
  return out;
}

std::string CCfgCrypt::FromMemory(std::string_view stored) {
  std::string out(stored);
  for (std::size_t i = 0; i < out.size(); ++i) {
    std::uint8_t y = static_cast<std::uint8_t>(out[i]);
    std::uint8_t k = kPositionKey[i % 256];
    // A stored byte equal to k is read as s == k, though s = 0 would give k as well. Only a zero
    // text byte substitutes to 0, so text must hold no zero bytes to come back unchanged.
    out[i] = static_cast<char>(kInverse[y == k ? y : y ^ k]);
  }
  return out;
}

std::string CCfgCrypt::ScrambleFile(std::string_view text, std::uint8_t seed) {
  std::string out;
  out.reserve(text.size() + 2);
  out += static_cast<char>(kMarker);
  out += static_cast<char>(seed);
  CCfgCrypt chain;
  chain.Reset(seed);
  for (char c : text) {
    // Solves Decode for the file byte, with the same three key bytes and the previous stored byte.
    // The counters are read before Decode moves them on.
    std::uint8_t t = static_cast<std::uint8_t>(c) ^ kKey1[chain.counter1_] ^
                     kKey2[chain.counter2_] ^ kKey3[chain.counter3_];
    std::uint8_t b = static_cast<std::uint8_t>(t ^ chain.previous_);
    chain.Decode(b);  // advances the chain exactly as the reader will
    out += static_cast<char>(b);
  }
  return out;
}

CIniFile::CIniFile(const char* name, bool scrambled) : scrambled_(scrambled) {
  Load(name);
}

std::string CIniFile::Stored(std::string_view text) const {
  return scrambled_ ? CCfgCrypt::ToMemory(text) : std::string(text);
}

bool CIniFile::Load(const char* name) {
  sections_.clear();
  current_ = nullptr;
  path_.clear();
  if (name == nullptr || *name == '\0') return false;
  path_ = name;

  std::string path;
  if (!VfsResolvePath(path_, path)) path = path_;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) return false;

  auto fail = [this] {
    sections_.clear();
    current_ = nullptr;
    return false;
  };

  int first = std::fgetc(file.get());
  // The marker turns scrambling on even when the caller did not ask for it, and scrambled_ stays
  // set for later loads by this object.
  if (first == CCfgCrypt::kMarker) scrambled_ = true;
  bool pendingFirst = false;
  if (scrambled_) {
    if (first != CCfgCrypt::kMarker) return fail();
    int seed = std::fgetc(file.get());
    if (seed == EOF) return fail();
    crypt_.Reset(static_cast<std::uint8_t>(seed));
  } else {
    // In a plain file the byte read for the marker test is already text, so the loop must take it
    // before reading on. An empty plain file has none and loads as an empty document.
    pendingFirst = first != EOF;
  }

  std::string line;
  for (;;) {
    int c;
    if (pendingFirst) {
      c = first;
      pendingFirst = false;
    } else {
      c = std::fgetc(file.get());
      if (c == EOF) break;
      if (scrambled_) c = crypt_.Decode(static_cast<std::uint8_t>(c));
    }
    if (c == '\n' || c == '\r') {
      ParseLine(line);
      line.clear();
    } else {
      // A '|' stands for a line break inside a text, as a real one would end the line: "a=x|y"
      // gives the value x, newline, y.
      line += c == '|' ? '\n' : static_cast<char>(c);
    }
  }
  // A read error is not the end of the file: never keep half a document.
  if (std::ferror(file.get())) return fail();
  ParseLine(line);
  return true;
}

void CIniFile::ParseLine(const std::string& text) {
  // The stored strings are zero-terminated texts (the in-memory form of a
  // scrambled document has no code for a zero byte): a line ends at its first
  // zero byte.
  const std::string line = text.substr(0, text.find('\0'));
  if (line.empty()) return;
  // The first ';' starts the comment wherever it stands, so a value read from a file cannot hold
  // one: "k=1;2" has the value 1 and the comment 2.
  std::size_t semi = line.find(';');
  std::string_view head(line.data(), semi == std::string::npos ? line.size() : semi);
  std::optional<std::string> comment;
  if (semi != std::string::npos) comment = Stored(std::string_view(line).substr(semi + 1));

  std::size_t open = head.find('[');
  // The name runs from the first '[' to the last ']', so "[a]b]" names the section a]b. This test
  // comes before the one for '=', and text outside the brackets is dropped.
  std::size_t close = open == std::string_view::npos ? open : head.rfind(']');
  if (close != std::string_view::npos && close > open) {
    SectionNode node;
    node.name = Stored(head.substr(open + 1, close - open - 1));
    node.comment = std::move(comment);
    sections_.push_back(std::move(node));
    current_ = &sections_.back();
    return;
  }
  // The last '=' divides the line: "a=b=1" has the key a=b and the value 1. A key with no named
  // section above it is dropped with its comment.
  std::size_t equals = head.rfind('=');
  if (equals != std::string_view::npos && equals > 0) {
    if (current_ == nullptr || !current_->name) return;
    KeyNode node;
    node.key = Stored(head.substr(0, equals));
    node.value = Stored(head.substr(equals + 1));
    node.comment = std::move(comment);
    current_->keys.push_back(std::move(node));
    return;
  }
  // Comments are kept as nodes without a key or, before the first section, in a section without a
  // name. That nameless section becomes current_, so keys right after it are still refused above.
  if (semi != std::string::npos) {
    if (current_ != nullptr) {
      KeyNode node;
      node.comment = std::move(comment);
      current_->keys.push_back(std::move(node));
    } else {
      SectionNode node;
      node.comment = std::move(comment);
      sections_.push_back(std::move(node));
      current_ = &sections_.back();
    }
  }
}

CIniFile::SectionNode* CIniFile::FindSection(const char* name) {
  if (name == nullptr || *name == '\0') return nullptr;
  std::string wanted = Stored(name);
  // The first match wins, so keys under a second section of the same name are stored but not
  // found.
  for (SectionNode& section : sections_) {
    if (section.name && *section.name == wanted) return &section;
  }
  return nullptr;
}

CIniFile::KeyNode* CIniFile::FindKey(const char* section, const char* key) {
  SectionNode* node = FindSection(section);
  if (node == nullptr || key == nullptr || *key == '\0') return nullptr;
  std::string wanted = Stored(key);
  for (KeyNode& k : node->keys) {
    if (k.key && *k.key == wanted) return &k;
  }
  return nullptr;
}

bool CIniFile::DeleteSection(const char* section) {
  SectionNode* node = FindSection(section);
  if (node == nullptr) return false;
  // The emptied node stays in the list, so current_ never points at freed memory; without a name
  // no lookup finds it.
  node->keys.clear();
  node->name.reset();
  node->comment.reset();
  return true;
}

bool CIniFile::DeleteKey(const char* section, const char* key) {
  KeyNode* node = FindKey(section, key);
  if (node == nullptr) return false;
  node->key.reset();
  node->value.reset();
  node->comment.reset();
  return true;
}

bool CIniFile::GetString(const char* section, const char* key, const char* defaultValue,
                         std::string& out, unsigned outSize) {
  KeyNode* node = FindKey(section, key);
  // The cast keeps the low 16 bits: 32 allows up to 31 characters, while 65536 becomes 0 and
  // always gives the default. The stored form has as many bytes as the text, so its size can be
  // compared directly.
  std::size_t limit = static_cast<std::uint16_t>(outSize);
  if (node != nullptr && node->value && node->value->size() < limit) {
    out = scrambled_ ? CCfgCrypt::FromMemory(*node->value) : *node->value;
    return true;
  }
  out = defaultValue == nullptr ? "" : defaultValue;
  return false;
}

const char* CIniFile::PeekString(const char* section, const char* key, const char* defaultValue) {
  KeyNode* node = FindKey(section, key);
  if (node == nullptr || !node->value) return defaultValue;
  // The pointer lasts until this value is set or deleted, its section is deleted, or the document
  // is loaded again.
  return node->value->c_str();
}

bool CIniFile::SetString(const char* section, const char* key, const char* value) {
  if (section == nullptr || key == nullptr || value == nullptr) return false;
  SectionNode* node = FindSection(section);
  if (node == nullptr) {
    SectionNode fresh;
    fresh.name = Stored(section);
    sections_.push_back(std::move(fresh));
    node = &sections_.back();
  }
  current_ = node;
  if (KeyNode* existing = FindKey(section, key)) {
    existing->value = Stored(value);
    return true;
  }
  KeyNode fresh;
  fresh.key = Stored(key);
  fresh.value = Stored(value);
  node->keys.push_back(std::move(fresh));
  return true;
}

int CIniFile::GetInt(const char* section, const char* key, int defaultValue) {
  std::string text;
  // A present value with no digits gives 0; defaultValue is for a missing key or a value of 32
  // characters or more.
  return GetString(section, key, "0", text, 32) ? LeadingInt(text) : defaultValue;
}

bool CIniFile::SetInt(const char* section, const char* key, int value) {
  return SetString(section, key, std::to_string(value).c_str());
}

float CIniFile::GetFloat(const char* section, const char* key, float defaultValue) {
  std::string text;
  return GetString(section, key, "0.0", text, 32) ? LeadingFloat(text) : defaultValue;
}

bool CIniFile::SetFloat(const char* section, const char* key, float value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                              std::chars_format::fixed, 6);
  if (result.ec != std::errc()) return false;
  return SetString(section, key, std::string(buffer, result.ptr).c_str());
}

bool CIniFile::GetBool(const char* section, const char* key, bool defaultValue) {
  std::string text;
  if (!GetString(section, key, "No", text, 32)) return defaultValue;
  // A present value other than yes, in whatever letter case, reads as false; defaultValue applies
  // only when GetString answers false.
  if (text.size() != 3) return false;
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
  return lower(text[0]) == 'y' && lower(text[1]) == 'e' && lower(text[2]) == 's';
}

bool CIniFile::SetBool(const char* section, const char* key, bool value) {
  return SetString(section, key, value ? "Yes" : "No");
}

}  // namespace qv
