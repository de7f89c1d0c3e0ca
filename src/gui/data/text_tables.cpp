#include "gui/data/text_tables.h"

#include <mutex>
#include <shared_mutex>
#include <vector>

#include "app/common_utils.h"
#include "platform/native_path.h"

namespace qv {

namespace {

constexpr std::size_t kNodeSize = 13;
constexpr std::uint16_t kNone = 0xFFFF;

struct TextTable {
  std::string name;
  std::string cel;
  std::string str;  // ends with one added zero byte
  std::uint32_t idCount = 0;
  std::uint32_t nodeCount = 0;
};

struct Node {
  std::uint8_t key1, key2, variants;
  std::uint32_t textOffset;
  std::uint16_t nextVariant, nextKey1, nextKey2;
};

// The loaded tables. The GUI thread loads, selects and frees them; lookups
// run on any thread (the annotator's and the mentor's workers write their
// commentary from them), so a lookup holds the lock shared and a change holds
// it alone.
struct Tables {
  std::shared_mutex lock;
  std::vector<TextTable> loaded;
  int current = -1;
  bool wildcard = false;
};

Tables& State() {
  static Tables tables;
  return tables;
}

bool ReadNode(const TextTable& t, std::uint32_t index, Node& node) {
  if (index >= t.nodeCount) return false;
  std::size_t at = 2 + 2 * static_cast<std::size_t>(t.idCount) + kNodeSize * index;
  node.key1 = static_cast<std::uint8_t>(t.cel[at]);
  node.key2 = static_cast<std::uint8_t>(t.cel[at + 1]);
  node.variants = static_cast<std::uint8_t>(t.cel[at + 2]);
  node.textOffset = GetLe32(t.cel, at + 3);
  node.nextVariant = GetLe16(t.cel, at + 7);
  node.nextKey1 = GetLe16(t.cel, at + 9);
  node.nextKey2 = GetLe16(t.cel, at + 11);
  return true;
}

bool KeyMatches(std::uint8_t nodeKey, int wanted, bool wildcard) {
  return nodeKey == wanted || (wildcard && wanted == 0);
}

}  // namespace

int LoadTextTable(const std::string& name) {
  Tables& s = State();
  if (name.empty()) return 0;
  {
    const std::shared_lock<std::shared_mutex> look(s.lock);
    if (static_cast<int>(s.loaded.size()) >= kMaxTextTables) return 0;
  }
  // The files are read before the lock is taken, so that lookups go on
  // meanwhile.
  TextTable table;
  table.name = name;
  if (!ReadWholeFile(ResolvePathCase(name + ".CEL"), table.cel)) return 0;
  if (!ReadWholeFile(ResolvePathCase(name + ".STR"), table.str)) return 0;
  if (table.cel.size() < 2) return 0;
  table.idCount = GetLe16(table.cel, 0);
  std::size_t nodesAt = 2 + 2 * static_cast<std::size_t>(table.idCount);
  if (table.cel.size() < nodesAt || (table.cel.size() - nodesAt) % kNodeSize != 0) return 0;
  std::size_t nodes = (table.cel.size() - nodesAt) / kNodeSize;
  if (nodes > kNone) return 0;  // node 0xFFFF could not be told from "none"
  table.nodeCount = static_cast<std::uint32_t>(nodes);
  table.str.push_back('\0');
  const std::unique_lock<std::shared_mutex> change(s.lock);
  if (static_cast<int>(s.loaded.size()) >= kMaxTextTables) return 0;
  s.loaded.push_back(std::move(table));
  s.current = static_cast<int>(s.loaded.size()) - 1;
  return 1;
}

void SelectTextTable(const std::string& name) {
  Tables& s = State();
  const std::unique_lock<std::shared_mutex> change(s.lock);
  s.current = -1;
  for (std::size_t i = 0; i < s.loaded.size(); ++i) {
    if (s.loaded[i].name == name) {
      s.current = static_cast<int>(i);
      return;
    }
  }
}

namespace {

// Looks the row up in one table, under the tables' lock held shared. Reads
// only the table (and the random source, which has its own lock).
std::uint32_t FindIn(const TextTable& t, int id, int key1, int key2, bool wildcard) {
  if (id < 0 || static_cast<std::uint32_t>(id) >= t.idCount) return kTextNotFound;

  // Each walk is bounded by the node count, so a damaged table with a loop in
  // its links ends like a missing entry.
  std::uint32_t index = GetLe16(t.cel, 2 + 2 * static_cast<std::size_t>(id));
  Node node{};
  std::uint32_t steps = 0;
  for (;;) {
    if (!ReadNode(t, index, node) || ++steps > t.nodeCount) return kTextNotFound;
    if (KeyMatches(node.key1, key1, wildcard)) break;
    index = node.nextKey1;
  }
  steps = 0;
  for (;;) {
    if (!ReadNode(t, index, node) || ++steps > t.nodeCount) return kTextNotFound;
    if (KeyMatches(node.key2, key2, wildcard)) break;
    index = node.nextKey2;
  }
  if (node.variants > 1) {
    int k = RandomBelow(node.variants);
    while (k-- > 0) {
      index = node.nextVariant;
      if (!ReadNode(t, index, node)) return kTextNotFound;
    }
  }
  if (node.textOffset == kTextNotFound || node.textOffset >= t.str.size() - 1) {
    return kTextNotFound;
  }
  return node.textOffset;
}

}  // namespace

std::uint32_t FindTableText(int id, int key1, int key2) {
  Tables& s = State();
  const std::shared_lock<std::shared_mutex> look(s.lock);
  if (s.current < 0) return kTextNotFound;
  return FindIn(s.loaded[static_cast<std::size_t>(s.current)], id, key1, key2, s.wildcard);
}

std::string GetTableText(int id, int key1, int key2) {
  Tables& s = State();
  const std::shared_lock<std::shared_mutex> look(s.lock);
  if (s.current < 0) return {};
  const TextTable& t = s.loaded[static_cast<std::size_t>(s.current)];
  const std::uint32_t offset = FindIn(t, id, key1, key2, s.wildcard);
  if (offset == kTextNotFound) return {};
  return std::string(t.str.c_str() + offset);
}

std::string GetNamedTableText(const std::string& name, int id, int key1, int key2) {
  Tables& s = State();
  const std::shared_lock<std::shared_mutex> look(s.lock);
  for (const TextTable& t : s.loaded) {
    if (t.name != name) continue;
    const std::uint32_t offset = FindIn(t, id, key1, key2, false);
    return offset == kTextNotFound ? std::string() : std::string(t.str.c_str() + offset);
  }
  return {};
}

void FreeTextTables() {
  Tables& s = State();
  const std::unique_lock<std::shared_mutex> change(s.lock);
  s.loaded.clear();
  s.current = -1;
}

int TextTableCount() {
  Tables& s = State();
  const std::shared_lock<std::shared_mutex> look(s.lock);
  return s.current < 0 ? 0
                       : static_cast<int>(s.loaded[static_cast<std::size_t>(s.current)].idCount);
}

void SetTableWildcard(int flag) {
  Tables& s = State();
  const std::unique_lock<std::shared_mutex> change(s.lock);
  s.wildcard = flag != 0;
}

}  // namespace qv
