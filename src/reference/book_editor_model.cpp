#include "reference/book_editor_model.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

#include "platform/native_path.h"
#include "reference/opening_book.h"

namespace qv {

namespace {

constexpr std::uint32_t kRemovedKey = 0xFFFFFFFFu;
constexpr int kRemovedType = 127;
constexpr std::size_t kRecordHead = 6;  // 4-byte key, length, type
constexpr std::size_t kMaxPiece = 255;

std::uint32_t Get32(const std::string& bytes, std::size_t pos) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[pos])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[pos + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[pos + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[pos + 3])) << 24;
}
std::uint16_t Get16(const std::string& bytes, std::size_t pos) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[pos]) |
                                    static_cast<unsigned char>(bytes[pos + 1]) << 8);
}
void Put32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}
void Put16(std::string& out, std::uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}
void Set32(std::string& bytes, std::size_t pos, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[pos + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Walks the records of a 4-byte-key area: the end of the last whole record
// before a key of 0 (the play-time reader's end mark) or a cut-off record.
std::size_t SoundAreaEnd(const std::string& area, std::uint32_t& records) {
  records = 0;
  std::size_t pos = 0;
  while (pos + kRecordHead <= area.size()) {
    const std::uint32_t key = Get32(area, pos);
    const std::size_t length = static_cast<unsigned char>(area[pos + 4]);
    if (key == 0 || pos + kRecordHead + length > area.size()) break;
    pos += kRecordHead + length;
    ++records;
  }
  return pos;
}

}  // namespace

// --- the file model ---

std::uint16_t BookFileModel::Word(std::int64_t node) const {
  if (node < 0 || node >= static_cast<std::int64_t>(words.size())) return kNoBookWord;
  return words[static_cast<std::size_t>(node)];
}

int BookFileModel::FirstChild(int node) const {
  return (Word(node) & kBookLeaf) != 0 ? -1 : node + 1;
}

int BookFileModel::NextSibling(int node) const {
  if ((Word(node) & kBookLastSibling) != 0) return -1;
  return nextSibling[static_cast<std::size_t>(node)];
}

bool BookFileModel::SetWord(std::int64_t node, std::uint16_t word) {
  if (node < 0 || node >= static_cast<std::int64_t>(words.size())) return false;
  words[static_cast<std::size_t>(node)] = word;
  return true;
}

int BookFileModel::PrevSibling(int node) const {
  if (node <= 0 || node >= static_cast<int>(words.size())) return -1;
  // A node right after a parent is its first child; any other node is the
  // next sibling of one in front of it.
  if (FirstChild(node - 1) == node) return -1;
  for (int at = node - 1; at >= 0; --at)
    if (NextSibling(at) == node) return at;
  return -1;
}

bool BuildNextSiblingTable(BookFileModel& model) {
  const std::size_t n = model.words.size();
  model.nextSibling.assign(n, -1);
  // Nodes still waiting for the end of their subtree, and the parents whose
  // children are not all read yet (the root first).
  std::vector<std::int32_t> pending;
  int openParents = 1;
  for (std::size_t i = 0; i < n; ++i) {
    if (openParents == 0) return false;  // words after the tree's end
    const std::uint16_t word = model.words[i];
    const bool last = (word & kBookLastSibling) != 0;
    const bool leaf = (word & kBookLeaf) != 0;
    if (last) --openParents;
    if (!leaf) ++openParents;
    if (!last) pending.push_back(static_cast<std::int32_t>(i));
    // A leaf ends the subtree of every node that was waiting for it to close;
    // the nearest one still waiting gets the next word as its sibling.
    if (leaf && !pending.empty()) {
      const std::int32_t j = pending.back();
      pending.pop_back();
      model.nextSibling[static_cast<std::size_t>(j)] = static_cast<std::int32_t>(i + 1);
    }
  }
  return openParents == 0 || n == 0;
}

namespace {

// The text area of a file as 4-byte-key records, with its record count.
void ReadTextArea(BookFileModel& model, const std::string& area) {
  if (model.shortForm) {
    // Two-byte keys become four-byte keys; the records are copied as they are.
    std::size_t pos = 0;
    while (pos + 4 <= area.size()) {
      const std::uint16_t key = Get16(area, pos);
      const std::size_t length = static_cast<unsigned char>(area[pos + 2]);
      if (key == 0 || pos + 4 + length > area.size()) break;
      Put32(model.textArea, key);
      model.textArea.append(area, pos + 2, 2 + length);
      pos += 4 + length;
    }
  } else {
    model.textArea = area;
  }
  model.textArea.resize(SoundAreaEnd(model.textArea, model.textRecords));
}

}  // namespace

int OpenBookImage(BookFileModel& model, const std::string& bytes) {
  model = BookFileModel{};
  if (bytes.size() < 4) return kBookFileNotABook;
  const bool shortForm = bytes.compare(0, 4, "UGWS") == 0;
  if (!shortForm && bytes.compare(0, 4, "BOO!") != 0) return kBookFileNotABook;
  const std::size_t header = shortForm ? 8 : 12;
  if (bytes.size() < header) return kBookFileNotABook;
  const std::uint64_t n = shortForm ? Get16(bytes, 4) : Get32(bytes, 4);
  std::uint64_t textSize = shortForm ? Get16(bytes, 6) : Get32(bytes, 8);
  if (n > (bytes.size() - header) / 2) return kBookFileNotABook;
  const std::uint64_t rest = bytes.size() - header - 2 * n;
  if (textSize == 0) textSize = rest;
  if (textSize > rest) return kBookFileNotABook;

  model.shortForm = shortForm;
  auto fail = [&model](int answer) {
    model = BookFileModel{};
    return answer;
  };
  try {
    model.words.resize(static_cast<std::size_t>(n));
  } catch (const std::bad_alloc&) {
    return fail(kBookFileNoWordMemory);
  }
  for (std::size_t i = 0; i < n; ++i)
    model.words[i] = Get16(bytes, header + 2 * i);
  try {
    if (!BuildNextSiblingTable(model)) return fail(kBookFileNotABook);
  } catch (const std::bad_alloc&) {
    return fail(kBookFileNoTableMemory);
  }
  try {
    ReadTextArea(model, bytes.substr(static_cast<std::size_t>(header + 2 * n),
                                     static_cast<std::size_t>(textSize)));
  } catch (const std::bad_alloc&) {
    return fail(kBookFileNoTextMemory);
  }
  return kBookFileOk;
}

int OpenBookFile(BookFileModel& model, const std::string& path) {
  model = BookFileModel{};
  std::string bytes;
  if (path.empty() || !ReadWholeFile(path, bytes)) return kBookFileCannotOpen;
  return OpenBookImage(model, bytes);
}

int SizeBookFile(BookFileModel& model, std::int64_t n, std::uint32_t textSize,
                 std::uint32_t records) {
  model = BookFileModel{};
  if (n <= 0) return -1;
  try {
    model.words.assign(static_cast<std::size_t>(n), 0);
    model.nextSibling.assign(static_cast<std::size_t>(n), -1);
  } catch (const std::bad_alloc&) {
    model = BookFileModel{};
    return kBookFileNoWordMemory;
  }
  // Only a hint: the save appends the records one by one and answers for
  // its own memory.
  try {
    model.textArea.reserve(textSize);
  } catch (const std::bad_alloc&) {
  }
  model.textRecords = records;
  return kBookFileOk;
}

BookTextAreaCopy CopyBookTextArea(const BookFileModel& model) {
  return BookTextAreaCopy{model.textArea, static_cast<std::uint32_t>(model.textArea.size()),
                          model.textRecords};
}

std::string BookFileBytes(const BookFileModel& model) {
  std::string out = "BOO!";
  Put32(out, model.MoveCount());
  const std::size_t textSize = model.textArea.size();
  Put32(out, textSize >= 65536 ? 0 : static_cast<std::uint32_t>(textSize));
  out.reserve(out.size() + 2 * model.words.size() + textSize);
  for (std::uint16_t word : model.words)
    Put16(out, word);
  out += model.textArea;
  return out;
}

int SaveBookFile(const BookFileModel& model, const std::string& path, BookSaveError* error) {
  auto fail = [error](int textId, std::string message) {
    if (error != nullptr) *error = BookSaveError{textId, std::move(message)};
    return -1;
  };
  if (path.empty()) return fail(0, "No file name was given.");
  // The words must make one tree and the records must fill the area exactly.
  BookFileModel check;
  check.words = model.words;
  if (model.words.size() > std::numeric_limits<std::uint32_t>::max() ||
      !BuildNextSiblingTable(check))
    return fail(0, "The book's moves do not form one tree.");
  std::uint32_t records = 0;
  if (SoundAreaEnd(model.textArea, records) != model.textArea.size() ||
      records != model.textRecords)
    return fail(0, "The book's texts are damaged.");

  if (access(path.c_str(), F_OK) == 0 && access(path.c_str(), W_OK) != 0 && errno == EACCES)
    return fail(kTextWriteProtected, "This file is write protected; you must save to a new file.");
  if (!WriteFileAtomic(path, BookFileBytes(model))) {
    if (errno == EACCES || errno == EROFS)
      return fail(kTextWriteProtected,
                  "This file is write protected; you must save to a new file.");
    return fail(0,
                "The opening book could not be written to " + path + ": " + std::strerror(errno));
  }
  return 0;
}

// --- the text store ---

void BookTextStore::Clear() {
  area_.clear();
  entries_.clear();
  freed_ = 0;
  liveRecords_ = 0;
}

BookTextStore::Entry* BookTextStore::EntryOf(std::int32_t key, bool grow) {
  if (key < 0) return nullptr;
  const auto index = static_cast<std::size_t>(key);
  if (index >= entries_.size()) {
    if (!grow) return nullptr;
    entries_.resize(index + 1);
  }
  return &entries_[index];
}

void BookTextStore::RemoveRecord(std::uint32_t pos) {
  const std::size_t length = static_cast<unsigned char>(area_[pos + 4]);
  Set32(area_, pos, kRemovedKey);
  area_[pos + 5] = static_cast<char>(kRemovedType);
  if (length > 0) area_[pos + kRecordHead] = 0;
  freed_ += static_cast<std::uint32_t>(length + kRecordHead);
  --liveRecords_;
}

void BookTextStore::LoadFromFile(const BookFileModel& model) {
  Clear();
  area_ = model.textArea;
  const std::size_t nodes = model.words.size();
  entries_.resize(nodes);
  std::size_t pos = 0;
  while (pos + kRecordHead <= area_.size()) {
    const std::uint32_t recordKey = Get32(area_, pos);
    const std::size_t length = static_cast<unsigned char>(area_[pos + 4]);
    const int type = static_cast<unsigned char>(area_[pos + 5]);
    if (recordKey == 0 || recordKey == kRemovedKey || pos + kRecordHead + length > area_.size())
      break;
    ++liveRecords_;
    const std::uint32_t here = static_cast<std::uint32_t>(pos);
    pos += kRecordHead + length;
    // A record of no node, or of no known type, is never shown nor saved.
    if (recordKey > nodes ||
        (type != kBookTextName && type != kBookTextComment && type != kBookTextEco)) {
      RemoveRecord(here);
      continue;
    }
    Entry& entry = entries_[recordKey - 1];
    if (type == kBookTextComment) {
      entry.comment.push_back(here);
    } else {
      std::int64_t& slot = type == kBookTextName ? entry.name : entry.eco;
      if (slot >= 0) RemoveRecord(static_cast<std::uint32_t>(slot));
      slot = here;
    }
  }
  // Whatever follows the last sound record is no text.
  if (pos < area_.size()) area_.resize(pos);
}

bool BookTextStore::GetNodeText(std::int32_t key, int type, std::string& out) const {
  out.clear();
  if (key < 0 || static_cast<std::size_t>(key) >= entries_.size()) return false;
  const Entry& entry = entries_[static_cast<std::size_t>(key)];
  auto piece = [this, &out](std::uint32_t pos) {
    out.append(area_, pos + kRecordHead, static_cast<unsigned char>(area_[pos + 4]));
  };
  if (type == kBookTextComment) {
    for (std::uint32_t pos : entry.comment)
      piece(pos);
    return !entry.comment.empty();
  }
  const std::int64_t pos = type == kBookTextName  ? entry.name
                           : type == kBookTextEco ? entry.eco
                                                  : -1;
  if (pos < 0) return false;
  piece(static_cast<std::uint32_t>(pos));
  return true;
}

void BookTextStore::Append(std::int32_t key, int type, const char* text, std::size_t length) {
  const auto pos = static_cast<std::uint32_t>(area_.size());
  Put32(area_, static_cast<std::uint32_t>(key) + 1);
  area_.push_back(static_cast<char>(length));
  area_.push_back(static_cast<char>(type));
  area_.append(text, length);
  ++liveRecords_;
  Entry* entry = EntryOf(key, true);
  if (type == kBookTextComment)
    entry->comment.push_back(pos);
  else if (type == kBookTextName)
    entry->name = pos;
  else
    entry->eco = pos;
}

void BookTextStore::ReplaceNodeText(std::int32_t key, int type, const std::string& text) {
  if (key < 0 || (type != kBookTextName && type != kBookTextComment && type != kBookTextEco))
    return;
  if (Entry* entry = EntryOf(key, false)) {
    if (type == kBookTextComment) {
      for (std::uint32_t pos : entry->comment)
        RemoveRecord(pos);
      entry->comment.clear();
    } else {
      std::int64_t& slot = type == kBookTextName ? entry->name : entry->eco;
      if (slot >= 0) RemoveRecord(static_cast<std::uint32_t>(slot));
      slot = -1;
    }
  }
  std::string value = text;
  if (type == kBookTextEco)
    value.erase(
        std::remove_if(value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n'; }),
        value.end());
  if (value.empty()) return;
  if (type != kBookTextComment) {
    std::size_t length = std::min(value.size(), kMaxPiece);
    // Cut between two characters, never inside one.
    while (length < value.size() && length > 0 &&
           (static_cast<unsigned char>(value[length]) & 0xC0) == 0x80)
      --length;
    Append(key, type, value.data(), length);
    return;
  }
  for (std::size_t at = 0; at < value.size(); at += kMaxPiece)
    Append(key, type, value.data() + at, std::min(kMaxPiece, value.size() - at));
}

void BookTextStore::RemoveNodeTexts(std::int32_t key) {
  ReplaceNodeText(key, kBookTextEco, std::string());
  ReplaceNodeText(key, kBookTextName, std::string());
  ReplaceNodeText(key, kBookTextComment, std::string());
}

int BookTextStore::CopyNodeRecords(std::int32_t key, std::uint32_t recordKey,
                                   std::string& area) const {
  if (key < 0 || static_cast<std::size_t>(key) >= entries_.size()) return 0;
  const Entry& entry = entries_[static_cast<std::size_t>(key)];
  int copied = 0;
  auto copy = [&](std::int64_t pos) {
    if (pos < 0) return;
    const auto at = static_cast<std::size_t>(pos);
    Put32(area, recordKey);
    area.append(area_, at + 4, 2 + static_cast<unsigned char>(area_[at + 4]));
    ++copied;
  };
  copy(entry.eco);
  copy(entry.name);
  for (std::uint32_t pos : entry.comment)
    copy(pos);
  return copied;
}

// --- the tree ---

BookTree::BookTree(int capacity) {
  nodes_.resize(static_cast<std::size_t>(std::max(capacity, 1)));
  BookTreeNode& root = nodes_[0];
  root.flags = kBookNodeInUse | kBookNodeRoot;
  root.word = kBookLastSibling | kBookLeaf;
  used_ = 1;
}

int BookTree::BuildFromFile(const BookFileModel& model) {
  const int n = static_cast<int>(model.words.size());
  if (Capacity() < n + 1) nodes_.resize(static_cast<std::size_t>(n) + 1);
  ReserveKeysBelow(n);
  // The parents whose children are still to come (the root first), each
  // with its last child so far and its colour.
  struct Open {
    int parent;
    int last;
    bool white;
  };
  std::vector<Open> open{{0, LastChild(0), true}};
  int added = 0;
  for (int i = 0; i < n && !open.empty(); ++i) {
    const std::uint16_t word = model.words[static_cast<std::size_t>(i)];
    Open& frame = open.back();
    // Depth is not limited here: a book made elsewhere may go deeper than the
    // editor lets a user add.
    int slot = -1;
    for (int s = used_; s < Capacity() && slot < 0; ++s)
      if ((nodes_[static_cast<std::size_t>(s)].flags & kBookNodeInUse) == 0) slot = s;
    if (slot < 0) {
      slot = Capacity();
      nodes_.emplace_back();
    }
    BookTreeNode& node = Node(slot);
    node = BookTreeNode{};
    node.textKey = i;
    node.word = static_cast<std::uint16_t>(word | kBookLastSibling | kBookLeaf);
    node.parent = frame.parent;
    node.flags = kBookNodeInUse | (frame.white ? kBookNodeWhite : 0);
    ++used_;
    if (frame.last < 0)
      SetFirstChild(frame.parent, slot);
    else
      SetNextSibling(frame.last, slot);
    frame.last = slot;
    const bool childWhite = !frame.white;
    ++added;
    if ((word & kBookLastSibling) != 0) open.pop_back();
    if ((word & kBookLeaf) == 0) open.push_back(Open{slot, -1, childWhite});
  }
  return added;
}

int BookTree::Depth(int slot) const {
  int depth = 0;
  for (int at = slot; at >= 0 && !IsRoot(at); at = Parent(at))
    ++depth;
  return depth;
}

int BookTree::LastChild(int slot) const {
  int child = FirstChild(slot);
  if (child < 0) return -1;
  while (NextSibling(child) >= 0)
    child = NextSibling(child);
  return child;
}

int BookTree::PrevSibling(int slot) const {
  const int parent = Parent(slot);
  if (parent < 0) return -1;
  int prev = -1;
  for (int at = FirstChild(parent); at >= 0 && at != slot; at = NextSibling(at))
    prev = at;
  return prev;
}

void BookTree::SetWeightClass(int slot, int weightClass) {
  BookTreeNode& node = Node(slot);
  node.word = static_cast<std::uint16_t>((node.word & 0x3FFF) | ((weightClass & 3) << 14));
}

int BookTree::SetNextSibling(int slot, int next) {
  BookTreeNode& node = Node(slot);
  const int old = node.nextSibling;
  node.nextSibling = next;
  if (next < 0)
    node.word |= kBookLastSibling;
  else
    node.word &= static_cast<std::uint16_t>(~kBookLastSibling);
  return old;
}

int BookTree::SetFirstChild(int slot, int child) {
  BookTreeNode& node = Node(slot);
  const int old = node.firstChild;
  node.firstChild = child;
  if (child < 0)
    node.word |= kBookLeaf;
  else
    node.word &= static_cast<std::uint16_t>(~kBookLeaf);
  return old;
}

int BookTree::Add(std::int32_t key, std::uint16_t word, int parent, bool white, int* refusedText) {
  if (!Valid(parent)) return -1;
  if (used_ >= std::numeric_limits<std::int32_t>::max() - 1) {
    if (refusedText != nullptr) *refusedText = kTextBookFull;
    return -1;
  }
  if (Depth(parent) >= kMaxBookDepth) {
    if (refusedText != nullptr) *refusedText = kTextBookTooDeep;
    return -1;
  }
  int slot = -1;
  for (int s = used_; s < Capacity() && slot < 0; ++s)
    if ((Node(s).flags & kBookNodeInUse) == 0) slot = s;
  for (int s = 0; s < used_ && s < Capacity() && slot < 0; ++s)
    if ((Node(s).flags & kBookNodeInUse) == 0) slot = s;
  if (slot < 0) {
    slot = Capacity();
    nodes_.resize(nodes_.size() + 64);
  }
  ++used_;
  BookTreeNode& node = Node(slot);
  node = BookTreeNode{};
  node.flags = kBookNodeInUse | (white ? kBookNodeWhite : 0);
  if (key < 0) {
    key = static_cast<std::int32_t>(nextKey_);
    ++nextKey_;
  } else {
    ReserveKeysBelow(static_cast<std::int64_t>(key) + 1);
  }
  node.textKey = key;
  node.word = static_cast<std::uint16_t>(word | kBookLastSibling | kBookLeaf);
  node.parent = parent;
  const int last = LastChild(parent);
  if (last < 0)
    SetFirstChild(parent, slot);
  else
    SetNextSibling(last, slot);
  return slot;
}

void BookTree::Free(int slot) {
  if (!Valid(slot) || IsRoot(slot)) return;
  Node(slot) = BookTreeNode{};
  --used_;
}

void BookTree::DeleteBranch(int slot, std::vector<std::int32_t>* keys) {
  if (!Valid(slot) || IsRoot(slot)) return;
  const int parent = Parent(slot);
  const int next = NextSibling(slot);
  if (FirstChild(parent) == slot) {
    SetFirstChild(parent, next);
  } else {
    const int prev = PrevSibling(slot);
    if (prev >= 0) SetNextSibling(prev, next);
  }
  // The subtree, without a stack of calls.
  std::vector<int> pending{slot};
  while (!pending.empty()) {
    const int at = pending.back();
    pending.pop_back();
    for (int child = FirstChild(at); child >= 0; child = NextSibling(child))
      pending.push_back(child);
    if (keys != nullptr) keys->push_back(Node(at).textKey);
    Free(at);
  }
}

int BookTree::MoveLineToFront(int slot) {
  int at = slot;
  int top = -1;
  while (Valid(at) && !IsRoot(at)) {
    const int parent = Parent(at);
    const int first = FirstChild(parent);
    if (first != at) {
      // Cut the list before the node and hang the old front behind its end.
      const int prev = PrevSibling(at);
      const int last = LastChild(parent);
      SetNextSibling(prev, -1);
      SetNextSibling(last, first);
      SetFirstChild(parent, at);
    }
    top = at;
    at = parent;
  }
  return top;
}

std::vector<int> BookTree::PreOrder() const {
  std::vector<int> order;
  order.reserve(static_cast<std::size_t>(used_));
  std::vector<int> pending;
  if (FirstChild(0) >= 0) pending.push_back(FirstChild(0));
  while (!pending.empty()) {
    const int at = pending.back();
    pending.pop_back();
    order.push_back(at);
    if (NextSibling(at) >= 0) pending.push_back(NextSibling(at));
    if (FirstChild(at) >= 0) pending.push_back(FirstChild(at));
  }
  return order;
}

int WriteBookTree(const BookTree& tree, const BookTextStore& texts, BookFileModel& out) {
  out = BookFileModel{};
  const std::vector<int> order = tree.PreOrder();
  if (order.empty()) return kBookFileOk;
  const int sized = SizeBookFile(out, static_cast<std::int64_t>(order.size()), texts.LiveSize(),
                                 texts.LiveRecords());
  if (sized != kBookFileOk) return sized;
  try {
    std::uint32_t records = 0;
    std::uint32_t index = 0;
    for (int slot : order) {
      std::uint16_t word =
          static_cast<std::uint16_t>(tree.Word(slot) & ~(kBookLastSibling | kBookLeaf));
      if (tree.NextSibling(slot) < 0) word |= kBookLastSibling;
      if (tree.FirstChild(slot) < 0) word |= kBookLeaf;
      out.SetWord(index, word);
      records += static_cast<std::uint32_t>(
          texts.CopyNodeRecords(tree.Node(slot).textKey, index + 1, out.textArea));
      ++index;
    }
    // What was copied, which a save checks against the area.
    out.textRecords = records;
    BuildNextSiblingTable(out);
  } catch (const std::bad_alloc&) {
    out = BookFileModel{};
    return kBookFileNoTextMemory;
  }
  return kBookFileOk;
}

BookFileModel WriteBookTree(const BookTree& tree, const BookTextStore& texts) {
  BookFileModel model;
  WriteBookTree(tree, texts, model);
  return model;
}

bool BraceCommandsFaulty(std::string_view text) {
  bool open = false;
  int length = 0;
  for (char c : text) {
    if (c == '{') {
      if (open) return true;
      open = true;
      length = 0;
    } else if (c == '}') {
      open = false;
    } else if (open && ++length > kLongestBraceCommand) {
      return true;
    }
  }
  return open;
}

int CountFaultyBraceTexts(const BookTree& tree, const BookTextStore& texts) {
  int faulty = 0;
  std::string text;
  for (int slot : tree.PreOrder()) {
    const std::int32_t key = tree.Node(slot).textKey;
    for (int type : {kBookTextName, kBookTextComment})
      if (texts.GetNodeText(key, type, text) && BraceCommandsFaulty(text)) ++faulty;
  }
  return faulty;
}

}  // namespace qv
