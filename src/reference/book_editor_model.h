// The book editor's copy of one opening book. The file is read into a
// BookFileModel (its words, their next-sibling table and the text area, the
// text records always with 4-byte keys); the editor turns the words into a
// BookTree of linked nodes that can grow, shrink and be reordered, and keeps
// the texts in a BookTextStore that changes per node. Saving writes the tree
// and the live texts back into a fresh BookFileModel, nodes in pre-order, and
// that model into a "BOO!" file.
//
// A node's texts are found by its text key: the node's index in the file it
// was read from, or a key that no node and no text record has used before for
// a node added in the editor. Keys are never reused, so a new node never
// inherits the texts of one that was deleted or of a stray record.
//
// Every walk over the words or the tree is iterative: a damaged or very deep
// file cannot overflow a stack. A file whose counts, records or tree shape do
// not fit its bytes is refused as a whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// --- the file model ---

// OpenBookFile's answers.
inline constexpr int kBookFileOk = 0;
inline constexpr int kBookFileCannotOpen = -1;  // no path, or the file cannot be read
inline constexpr int kBookFileNotABook = -2;    // wrong magic, or damaged
// Memory for the words, their next-sibling table or the texts ran out.
inline constexpr int kBookFileNoWordMemory = -3;
inline constexpr int kBookFileNoTableMemory = -4;
inline constexpr int kBookFileNoTextMemory = -5;
// SaveBookFile's refusal texts: the file is write protected; it cannot be written.
inline constexpr int kTextWriteProtected = 1082;

struct BookFileModel {
  std::vector<std::uint16_t> words;       // N move words in pre-order
  std::vector<std::int32_t> nextSibling;  // N entries, -1 none
  std::string textArea;                   // records with 4-byte keys
  std::uint32_t textRecords = 0;
  bool shortForm = false;  // read from a "UGWS" file

  std::uint32_t MoveCount() const { return static_cast<std::uint32_t>(words.size()); }
  // The word of a node; 0xFFFF beyond the book.
  std::uint16_t Word(std::int64_t node) const;
  // Stores the word of a node; false (nothing stored) beyond the book.
  bool SetWord(std::int64_t node, std::uint16_t word);
  int FirstChild(int node) const;
  int NextSibling(int node) const;
  // The sibling in front of the node; -1 for a first child or beyond the book.
  int PrevSibling(int node) const;
};

// The model's text area as a save copies it: the records, their byte count
// and their number.
struct BookTextAreaCopy {
  std::string area;
  std::uint32_t size = 0;
  std::uint32_t records = 0;
};
BookTextAreaCopy CopyBookTextArea(const BookFileModel& model);

// Reads a book file (either form) into the model; kBookFileOk or a negative
// answer above, the model left empty on failure.
int OpenBookFile(BookFileModel& model, const std::string& path);
// The same for the bytes of a file.
int OpenBookImage(BookFileModel& model, const std::string& bytes);
// Prepares an empty model of n words (all 0, to be filled in pre-order) with
// room for a text area of textSize bytes holding records records, for a save.
// 0; -1 for n <= 0 (the model is left empty); kBookFileNoWordMemory when the
// words cannot be had.
int SizeBookFile(BookFileModel& model, std::int64_t n, std::uint32_t textSize,
                 std::uint32_t records);
// Fills the next-sibling table from the words; false when the words do not
// make one tree (a subtree that never closes, or words after the last one).
bool BuildNextSiblingTable(BookFileModel& model);
// The "BOO!" bytes of the model: the text-area size is stored as 0 when it is
// 65536 bytes or more.
std::string BookFileBytes(const BookFileModel& model);

// Why a save failed.
struct BookSaveError {
  int textId = 0;       // kTextWriteProtected, or 0
  std::string message;  // what went wrong, for the user
};
// Writes the model as a "BOO!" file: into a temporary file beside the path,
// then renamed over it, so that a failed save keeps the old book. The words
// and the records are checked against the counts first. 0 when written, -1
// when not (error says why).
int SaveBookFile(const BookFileModel& model, const std::string& path,
                 BookSaveError* error = nullptr);

// --- the text store ---

class BookTextStore {
 public:
  // Copies the model's text area and indexes every record. Records whose key
  // names no node of the file are dropped; a later name or ECO code of a node
  // replaces an earlier one, whose record counts as freed.
  void LoadFromFile(const BookFileModel& model);
  void Clear();

  // The node's text of the type (comment pieces joined); false when it has none.
  bool GetNodeText(std::int32_t key, int type, std::string& out) const;
  // Removes the node's records of that type and appends the text when it is
  // not empty. Names and ECO codes keep their first 255 bytes (an ECO code
  // loses its line ends); a comment is split into records of 255 bytes.
  void ReplaceNodeText(std::int32_t key, int type, const std::string& text);
  void RemoveNodeTexts(std::int32_t key);
  // Appends the node's live records (ECO code, name, comment pieces) to area
  // with the record key given; the number of records appended.
  int CopyNodeRecords(std::int32_t key, std::uint32_t recordKey, std::string& area) const;

  // The largest text key that has or had a record; -1 for none.
  std::int32_t LargestKey() const { return static_cast<std::int32_t>(entries_.size()) - 1; }
  std::uint32_t AreaSize() const { return static_cast<std::uint32_t>(area_.size()); }
  std::uint32_t FreedBytes() const { return freed_; }
  std::uint32_t LiveSize() const { return AreaSize() - freed_; }
  std::uint32_t LiveRecords() const { return liveRecords_; }

 private:
  struct Entry {
    std::int64_t eco = -1;
    std::int64_t name = -1;
    std::vector<std::uint32_t> comment;  // positions of the pieces in order
  };
  Entry* EntryOf(std::int32_t key, bool grow);
  void Append(std::int32_t key, int type, const char* text, std::size_t length);
  void RemoveRecord(std::uint32_t pos);

  std::string area_;
  std::vector<Entry> entries_;
  std::uint32_t freed_ = 0;
  std::uint32_t liveRecords_ = 0;
};

// --- the tree ---

inline constexpr std::uint32_t kBookNodeInUse = 1u << 0;
inline constexpr std::uint32_t kBookNodeRoot = 1u << 1;
inline constexpr std::uint32_t kBookNodeWhite = 1u << 5;
inline constexpr std::uint32_t kBookNodeEdited = 1u << 6;

// Books are at most this many plies deep.
inline constexpr int kMaxBookDepth = 60;
// AddBookTreeNode's refusal texts.
inline constexpr int kTextBookFull = 5040;
inline constexpr int kTextBookTooDeep = 60020;

struct BookTreeNode {
  std::int32_t textKey = -1;
  std::uint16_t word = 0;
  std::uintptr_t treeItem = 0;  // the editor window's item, 0 none
  std::int32_t parent = -1;
  std::int32_t nextSibling = -1;
  std::int32_t firstChild = -1;
  std::uint32_t flags = 0;
};

class BookTree {
 public:
  // An empty tree: the root in slot 0.
  explicit BookTree(int capacity = 64);

  // Builds the tree from the model's words (text keys = file indexes, the
  // first level White). The number of nodes added.
  int BuildFromFile(const BookFileModel& model);

  // Adds a node as the parent's last child: key -1 takes a new key. -1 when
  // refused: refusedText gets kTextBookTooDeep when the parent is already 60
  // plies deep, kTextBookFull when no slot is left.
  int Add(std::int32_t key, std::uint16_t word, int parent, bool white, int* refusedText = nullptr);
  // Frees the slot (its links are the caller's to mend first).
  void Free(int slot);
  // Unlinks the node with its subtree from its sibling list and frees them.
  // The text keys of the freed nodes are appended to keys when given.
  void DeleteBranch(int slot, std::vector<std::int32_t>* keys = nullptr);

  // Each returns the previous link and keeps the word's bit 6 (7) set
  // exactly when the new link is -1.
  int SetNextSibling(int slot, int next);
  int SetFirstChild(int slot, int child);

  // Makes the slot's line the main line at every level, keeping each level's
  // cyclic sibling order; the first-level ancestor.
  int MoveLineToFront(int slot);

  bool Valid(int slot) const {
    return slot >= 0 && slot < static_cast<int>(nodes_.size()) &&
           (nodes_[static_cast<std::size_t>(slot)].flags & kBookNodeInUse) != 0;
  }
  BookTreeNode& Node(int slot) { return nodes_[static_cast<std::size_t>(slot)]; }
  const BookTreeNode& Node(int slot) const { return nodes_[static_cast<std::size_t>(slot)]; }
  int Parent(int slot) const { return Node(slot).parent; }
  int NextSibling(int slot) const { return Node(slot).nextSibling; }
  int FirstChild(int slot) const { return Node(slot).firstChild; }
  int PrevSibling(int slot) const;
  int LastChild(int slot) const;
  std::uint16_t Word(int slot) const { return Node(slot).word; }
  int WeightClass(int slot) const { return Node(slot).word >> 14; }
  void SetWeightClass(int slot, int weightClass);
  bool IsRoot(int slot) const { return (Node(slot).flags & kBookNodeRoot) != 0; }
  bool IsWhiteMove(int slot) const { return (Node(slot).flags & kBookNodeWhite) != 0; }
  void MarkEdited(int slot) { Node(slot).flags |= kBookNodeEdited; }
  // Links from the node up to the root: the root 0, a first-level move 1.
  int Depth(int slot) const;

  int UsedCount() const { return used_; }
  int Capacity() const { return static_cast<int>(nodes_.size()); }
  // Keys from here up are unused (by nodes and by the text store).
  void ReserveKeysBelow(std::int64_t key) {
    if (key > nextKey_) nextKey_ = key;
  }

  // The nodes below the root in pre-order (the order a save writes them).
  std::vector<int> PreOrder() const;

 private:
  std::vector<BookTreeNode> nodes_;
  int used_ = 0;
  std::int64_t nextKey_ = 0;
};

// The tree and the live texts as a fresh model, nodes in pre-order: each
// node's word at its new index, its records re-keyed to new index + 1.
// 0, or a negative answer of SizeBookFile's when memory ran out (out is then
// not a book to be saved). A tree without moves gives an empty model.
int WriteBookTree(const BookTree& tree, const BookTextStore& texts, BookFileModel& out);
BookFileModel WriteBookTree(const BookTree& tree, const BookTextStore& texts);

// Brace commands in a name or comment: the text is faulty when a "{" opens
// while a command is still open, when a command runs more than 48
// characters, or when a command is still open at the text's end.
inline constexpr int kLongestBraceCommand = 48;
bool BraceCommandsFaulty(std::string_view text);
// The number of faulty names and comments of all nodes of the tree.
int CountFaultyBraceTexts(const BookTree& tree, const BookTextStore& texts);

}  // namespace qv
