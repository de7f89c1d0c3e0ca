/*
 * Compiles text rows into the index and text bytes of a table. The rows are first gathered by id,
 * with rows of equal keys joined as variants; then they are laid out as nodes linked by index, and
 * last written out byte by byte. In spoken sections each row passes through AddVoiceGroups before
 * it is stored, so the clip groups become part of the table's texts. The result is assigned only
 * after the last check, so a failed compile leaves it as it was, though clips may already have
 * been appended.
 */
#include "gui/data/text_table_source.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

namespace qv {

namespace {

// Ends every link chain. As a text offset the same value means that there is no text.
constexpr std::uint16_t kNone = 0xFFFF;

struct Entry {
  int key1;
  int key2;
  std::vector<std::string> variants;
};

struct IdEntries {
  std::vector<Entry> entries;  // in order of first appearance
};

// The low byte goes first, and bits above the sixteenth are dropped: 0x1234 is written as 34 12.
void PutU16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

void PutU32(std::string& out, std::uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}

// Skips leading blanks and reads decimal digits. The limit is tested after each digit, so a long
// digit string fails before v can overflow. On failure rest and value stay untouched.
bool ParseNumber(std::string_view& rest, int max, int& value) {
  std::size_t i = 0;
  while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t'))
    ++i;
  std::size_t start = i;
  long long v = 0;
  while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') {
    v = v * 10 + (rest[i] - '0');
    if (v > max) return false;
    ++i;
  }
  if (i == start) return false;
  value = static_cast<int>(v);
  rest.remove_prefix(i);
  return true;
}

bool Unescape(std::string_view text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    // A backslash that ends the text has nothing to escape and fails the row.
    if (++i == text.size()) return false;
    switch (text[i]) {
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case '\\':
        out += '\\';
        break;
      default:
        return false;
    }
  }
  return true;
}

// Links start as none, and variants stays 1 except on the head of a variant chain, which gets the
// real count.
struct Node {
  std::uint8_t key1 = 0, key2 = 0, variants = 1;
  std::uint32_t textOffset = kNone;
  std::uint16_t nextVariant = kNone, nextKey1 = kNone, nextKey2 = kNone;
};

// A 32-bit FNV-1a hash that lowers only ASCII letters, written from the top four bits down so that
// there are always eight digits, leading zeros included.
std::string ClipName(std::string_view words) {
  std::uint32_t hash = 2166136261u;
  for (char c : words) {
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    hash = (hash ^ static_cast<unsigned char>(lower)) * 16777619u;
  }
  static const char kHex[] = "0123456789abcdef";
  std::string name = "v";
  for (int shift = 28; shift >= 0; shift -= 4)
    name += kHex[(hash >> shift) & 0xF];
  return name;
}

// Bytes from 0x80 up count as speech, so words in non-ASCII UTF-8 letters get a clip, while a run
// of blanks and ASCII punctuation gets none.
bool Spoken(std::string_view run) {
  return std::any_of(run.begin(), run.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           static_cast<unsigned char>(c) >= 0x80;
  });
}

}  // namespace

// Walks the row once, holding back plain text until a brace group, a "%s" or the end closes the
// run. "Take {x} now" becomes "{W:..}Take {x}{W:..} now", with a different clip name in each
// group.
std::string AddVoiceGroups(const std::string& row, std::vector<VoiceClip>& clips) {
  std::string out;
  std::size_t i = 0;
  auto flush = [&](std::size_t begin, std::size_t end) {
    const std::string_view run(row.data() + begin, end - begin);
    if (Spoken(run)) {
      // Spoken has found a character that is not a blank, so neither search can fail.
      const std::size_t first = run.find_first_not_of(" \t\n");
      const std::size_t last = run.find_last_not_of(" \t\n");
      std::string words(run.substr(first, last - first + 1));
      // A clip list holds one clip a line.
      std::replace_if(
          words.begin(), words.end(), [](char c) { return c == '\n' || c == '\t'; }, ' ');
      const std::string name = ClipName(words);
      if (std::none_of(clips.begin(), clips.end(),
                       [&](const VoiceClip& c) { return c.name == name; }))
        clips.push_back({name, words});
      out += "{W:" + name + "}";
    }
    // The run is copied unchanged, blanks included; only the clip's words are trimmed.
    out.append(run);
  };
  std::size_t runStart = 0;
  while (i < row.size()) {
    if (row[i] == '{') {
      flush(runStart, i);
      // Brace groups (which may nest) are copied as they are.
      int depth = 0;
      const std::size_t start = i;
      // Depth returns to 0 at the brace that closes the outermost group, so "{a{b}c}" is copied
      // whole. A group that is never closed takes the rest of the row.
      for (; i < row.size(); ++i) {
        if (row[i] == '{') ++depth;
        if (row[i] == '}' && --depth == 0) {
          ++i;
          break;
        }
      }
      out.append(row, start, i - start);
      runStart = i;
    } else if (row.compare(i, 2, "%s") == 0) {
      flush(runStart, i);
      out += "%s";
      i += 2;
      runStart = i;
    } else {
      ++i;
    }
  }
  flush(runStart, row.size());
  return out;
}

bool CompileTextTableSource(std::string_view source, CompiledTextTable& out, std::string& error,
                            std::vector<VoiceClip>* clips) {
  // Sorted by id, so the last key gives the size of the first-node array.
  std::map<int, IdEntries> ids;
  int lineNumber = 0;
  bool spoken = false;
  while (!source.empty()) {
    std::size_t end = source.find('\n');
    std::string_view line = source.substr(0, end);
    source.remove_prefix(end == std::string_view::npos ? source.size() : end + 1);
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#') continue;
    const std::string_view word = line.substr(first, line.find_last_not_of(" \t") + 1 - first);
    if (word == "@spoken" || word == "@silent") {
      spoken = word == "@spoken";
      continue;
    }

    auto fail = [&](const char* what) {
      error = "line " + std::to_string(lineNumber) + ": " + what;
      return false;
    };
    std::string_view rest = line;
    int id = 0, key1 = 0, key2 = 0;
    if (!ParseNumber(rest, 65534, id)) return fail("text id must be a number 0..65534");
    if (!ParseNumber(rest, 255, key1)) return fail("key1 must be a number 0..255");
    if (!ParseNumber(rest, 255, key2)) return fail("key2 must be a number 0..255");
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
      rest.remove_prefix(1);
    if (rest.empty() || rest.front() != ':') return fail("expected ':' after the keys");
    rest.remove_prefix(1);
    // Only one blank after the colon is a separator; further blanks belong to the text.
    if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    std::string text;
    if (!Unescape(rest, text)) return fail("unknown escape (use \\n, \\t or \\\\)");
    // Runs after unescaping, so AddVoiceGroups sees real newlines and tabs and can trim them or
    // turn them into blanks.
    if (spoken && clips != nullptr) text = AddVoiceGroups(text, *clips);

    IdEntries& group = ids[id];
    auto it = std::find_if(group.entries.begin(), group.entries.end(),
                           [&](const Entry& e) { return e.key1 == key1 && e.key2 == key2; });
    if (it == group.entries.end()) {
      group.entries.push_back({key1, key2, {}});
      it = group.entries.end() - 1;
    }
    // The count is stored in one byte, so the 256th row with the same id and keys is refused.
    if (it->variants.size() == 255) return fail("more than 255 variants");
    it->variants.push_back(std::move(text));
  }

  std::vector<Node> nodes;
  std::string str;
  // The array covers ids from 0 to the largest: ids 3 and 7 give 8 slots, the unused ones holding
  // kNone. The largest id allowed, 65534, gives 65535 slots, which still fits the 16-bit count.
  int idCount = ids.empty() ? 0 : ids.rbegin()->first + 1;
  std::vector<std::uint16_t> firstNode(static_cast<std::size_t>(idCount), kNone);

  // Returns where the text starts. A text that would start at 65535 starts at 65536 after the
  // padding byte.
  auto addText = [&](const std::string& text) {
    // Offset 0xFFFF reads as "not found": step over it.
    if (str.size() == kNone) str += '\0';
    std::uint32_t offset = static_cast<std::uint32_t>(str.size());
    str += text;
    str += '\0';
    return offset;
  };

  // Lays out the grid of one id. Keys (1,0), (2,0), (1,5) with one variant each become node 0 for
  // (1,0), node 1 for (1,5) and node 2 for (2,0). The id points to node 0, whose nextKey2 is 1 and
  // whose nextKey1 is 2.
  for (auto& [id, group] : ids) {
    // Order the entries by key1 groups in order of first appearance.
    std::vector<int> key1Order;
    for (const Entry& e : group.entries) {
      if (std::find(key1Order.begin(), key1Order.end(), e.key1) == key1Order.end()) {
        key1Order.push_back(e.key1);
      }
    }
    int previousGroupHead = -1;
    for (int k1 : key1Order) {
      // Starts afresh for each key1, while previousGroupHead lives on to link one key1 group to
      // the next.
      int previousKey2Head = -1;
      for (const Entry& e : group.entries) {
        if (e.key1 != k1) continue;
        int head = -1;
        int previousVariant = -1;
        for (const std::string& text : e.variants) {
          // The highest index given out is 65534, because 65535 in a link means none.
          if (nodes.size() >= kNone) {
            error = "more than 65535 nodes";
            return false;
          }
          int index = static_cast<int>(nodes.size());
          Node node;
          node.key1 = static_cast<std::uint8_t>(e.key1);
          node.key2 = static_cast<std::uint8_t>(e.key2);
          node.textOffset = addText(text);
          nodes.push_back(node);
          if (head < 0) {
            head = index;
            nodes[static_cast<std::size_t>(head)].variants =
                static_cast<std::uint8_t>(e.variants.size());
          } else {
            nodes[static_cast<std::size_t>(previousVariant)].nextVariant =
                static_cast<std::uint16_t>(index);
          }
          previousVariant = index;
        }
        if (previousKey2Head < 0) {
          // The first entry of a key1 group is reached from the id or from the previous group's
          // head; later entries hang on the nextKey2 chain.
          if (previousGroupHead < 0) {
            firstNode[static_cast<std::size_t>(id)] = static_cast<std::uint16_t>(head);
          } else {
            nodes[static_cast<std::size_t>(previousGroupHead)].nextKey1 =
                static_cast<std::uint16_t>(head);
          }
          previousGroupHead = head;
        } else {
          nodes[static_cast<std::size_t>(previousKey2Head)].nextKey2 =
              static_cast<std::uint16_t>(head);
        }
        previousKey2Head = head;
      }
    }
  }
  // addText narrows offsets to 32 bits, so a longer string would have made some of them wrap.
  if (str.size() > 0xFFFFFFFFu) {
    error = "texts too long";
    return false;
  }

  out.cel.clear();
  PutU16(out.cel, static_cast<std::uint32_t>(idCount));
  for (std::uint16_t n : firstNode)
    PutU16(out.cel, n);
  // Fields are written one by one because the struct's padding must not reach the file; each node
  // takes 13 bytes.
  for (const Node& n : nodes) {
    out.cel += static_cast<char>(n.key1);
    out.cel += static_cast<char>(n.key2);
    out.cel += static_cast<char>(n.variants);
    PutU32(out.cel, n.textOffset);
    PutU16(out.cel, n.nextVariant);
    PutU16(out.cel, n.nextKey1);
    PutU16(out.cel, n.nextKey2);
  }
  out.str = std::move(str);
  return true;
}

}  // namespace qv
