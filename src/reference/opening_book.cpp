#include "reference/opening_book.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bitset>
#include <cstring>

#include "app/common_utils.h"
#include "platform/native_path.h"
#include "platform/text_encoding.h"

namespace qv {
namespace {

// Transpositions are searched to this many plies: books are at most 60 deep.
constexpr int kMaxTranspositionPlies = 60;

struct Books {
  std::array<BookSlot, kBookSlotCount> slots;
  std::atomic<int> current{0};
};

Books& TheBooks() {
  static Books books;
  return books;
}

BookSlot& CurrentSlot() {
  return TheBooks().slots[static_cast<std::size_t>(TheBooks().current.load())];
}

std::uint32_t ReadLE(const std::string& bytes, std::size_t at, int width) {
  std::uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

std::size_t HeaderSize(const BookSlot& slot) {
  return slot.shortForm ? 8 : 12;
}
int KeyWidth(const BookSlot& slot) {
  return slot.shortForm ? 2 : 4;
}
std::size_t TextStart(const BookSlot& slot) {
  return HeaderSize(slot) + 2 * static_cast<std::size_t>(slot.moveCount);
}
std::size_t TextEnd(const BookSlot& slot) {
  return TextStart(slot) + slot.textSize;
}

// A whole text record at pos (its header and its text inside the text area),
// or false: such a record ends every scan.
struct TextRecord {
  std::uint32_t key = 0;
  int type = 0;
  std::size_t textPos = 0;
  std::size_t length = 0;
  std::size_t next = 0;
};
bool RecordAt(const BookSlot& slot, std::size_t pos, TextRecord& record) {
  const std::size_t end = TextEnd(slot);
  const std::size_t width = static_cast<std::size_t>(KeyWidth(slot));
  if (pos < TextStart(slot) || pos > end || end - pos < width + 2) return false;
  record.key = ReadLE(slot.image, pos, KeyWidth(slot));
  record.length = static_cast<unsigned char>(slot.image[pos + width]);
  record.type = static_cast<unsigned char>(slot.image[pos + width + 1]);
  record.textPos = pos + width + 2;
  if (record.key == 0 || end - record.textPos < record.length) return false;
  record.next = record.textPos + record.length;
  return true;
}

// The text that starts with the record at pos: that record and the records of
// the same key and type that directly follow it, as the program's text.
std::string TextFrom(const BookSlot& slot, std::size_t pos) {
  TextRecord first;
  if (!RecordAt(slot, pos, first)) return {};
  std::string bytes = slot.image.substr(first.textPos, first.length);
  TextRecord record;
  for (std::size_t at = first.next;
       RecordAt(slot, at, record) && record.key == first.key && record.type == first.type;
       at = record.next)
    bytes.append(slot.image, record.textPos, record.length);
  return FromFileText(bytes);
}

// The first record of every (key, type) up to the end of the text area.
void IndexTexts(BookSlot& slot) {
  slot.texts.clear();
  TextRecord record;
  for (std::size_t at = TextStart(slot); RecordAt(slot, at, record); at = record.next)
    slot.texts.push_back(
        {record.key, static_cast<std::uint8_t>(record.type), static_cast<std::uint32_t>(at)});
  auto order = [](const BookTextRef& a, const BookTextRef& b) {
    if (a.key != b.key) return a.key < b.key;
    if (a.type != b.type) return a.type < b.type;
    return a.pos < b.pos;
  };
  std::sort(slot.texts.begin(), slot.texts.end(), order);
  auto same = [](const BookTextRef& a, const BookTextRef& b) {
    return a.key == b.key && a.type == b.type;
  };
  slot.texts.erase(std::unique(slot.texts.begin(), slot.texts.end(), same), slot.texts.end());
}

const BookTextRef* FindText(const BookSlot& slot, int node, int type) {
  if (node < 0) return nullptr;
  const BookTextRef wanted{static_cast<std::uint32_t>(node) + 1, static_cast<std::uint8_t>(type),
                           0};
  auto it = std::lower_bound(slot.texts.begin(), slot.texts.end(), wanted,
                             [](const BookTextRef& a, const BookTextRef& b) {
                               if (a.key != b.key) return a.key < b.key;
                               return a.type < b.type;
                             });
  if (it == slot.texts.end() || it->key != wanted.key || it->type != wanted.type) return nullptr;
  return &*it;
}

// The pending nodes of a pre-order walk: a node that is not a last sibling
// waits for the leaf that ends its subtree; the node after that leaf is its
// next sibling. A vector, so no depth of book can overflow it.
void BuildNextSiblings(BookSlot& slot) {
  slot.nextSibling.assign(static_cast<std::size_t>(slot.moveCount) + 1, -1);
  std::vector<std::int32_t> pending;
  for (std::uint32_t i = 0; i < slot.moveCount; ++i) {
    const std::uint16_t word = BookWord(slot, i);
    if (!(word & kBookLastSibling)) pending.push_back(static_cast<std::int32_t>(i));
    if ((word & kBookLeaf) && !pending.empty()) {
      slot.nextSibling[static_cast<std::size_t>(pending.back())] = static_cast<std::int32_t>(i + 1);
      pending.pop_back();
    }
  }
}

bool Valid(const BookSlot& slot, int node) {
  return node >= 0 && static_cast<std::uint32_t>(node) < slot.moveCount;
}

// The first child that exists in the book, else -1.
int ChildIn(const BookSlot& slot, int node) {
  const int child = BookFirstChild(BookWord(slot, node), node);
  return Valid(slot, child) ? child : -1;
}
int NextIn(const BookSlot& slot, int node) {
  const int next = BookNextSibling(slot, node);
  return Valid(slot, next) ? next : -1;
}

// Names gathered from the deepest node up: each goes in front with " / "; a
// name ending in "." names its own node only, so it counts only while
// nothing deeper was gathered.
void PutNameInFront(std::string& gathered, std::string name) {
  if (name.empty()) return;
  if (name.back() == '.') {
    if (!gathered.empty()) return;
    name.pop_back();
  }
  if (name.empty()) return;
  gathered = gathered.empty() ? name : name + " / " + gathered;
}

// The first of the legal moves that the word matches.
bool WordToLegalMove(const MoveList& legal, std::uint16_t word, MoveRecord& out) {
  for (const MoveRecord& move : legal) {
    if (BookWordMatchesMove(word, move)) {
      out = move;
      return true;
    }
  }
  out = MoveRecord{};
  out.flags = kMoveNotFound;
  return false;
}

// Plays the game's moves from the initial position, each as the legal move it
// names; false at the first one that is not legal.
bool ReplayMoves(const MoveRecord* moves, int count, Board88& board, int& side) {
  SetInitialPosition(board);
  side = kWhite;
  MoveList legal;
  for (int i = 0; i < count; ++i) {
    GenerateLegalMoves(board, legal, side);
    const std::uint16_t at = FindMove(moves[i], legal);
    if (at >= legal.count) return false;
    MakeMove(legal.moves[at], board);
    side = OtherSide(side);
  }
  return true;
}

void FillTexts(const BookSlot& slot, const std::vector<int>& path, bool withComment,
               BookLineTexts& texts) {
  texts = BookLineTexts{};
  if (path.empty()) return;
  if (withComment) texts.comment = BookNodeText(slot, path.back(), kBookTextComment);
  for (auto it = path.rbegin(); it != path.rend() && texts.eco.empty(); ++it)
    texts.eco = BookNodeText(slot, *it, kBookTextEco);
  for (auto it = path.rbegin(); it != path.rend(); ++it)
    PutNameInFront(texts.name, BookNodeText(slot, *it, kBookTextName));
  CapitalizeOutsideBraces(texts.name);
}

// The squares of the played moves a book word may stand for (under-promotions
// stand for none), by from * 64 + to in book squares.
using PlayedSquares = std::bitset<64 * 64>;
PlayedSquares SquaresOf(const MoveRecord* moves, int count) {
  PlayedSquares played;
  for (int i = 0; i < count; ++i) {
    const MoveRecord& m = moves[i];
    if (!OnBoard(m.from) || !OnBoard(m.to)) continue;
    if ((m.flags & kMovePromotion) && (m.flags & kPromotionKindMask) != kQueen) continue;
    played.set(static_cast<std::size_t>(BookSquareOfBoardSquare(m.from) * 64 +
                                        BookSquareOfBoardSquare(m.to)));
  }
  return played;
}
bool WordPlayed(const PlayedSquares& played, std::uint16_t word) {
  return played.test(static_cast<std::size_t>(BookWordFrom(word) * 64 + BookWordTo(word)));
}

// The path of the first book line in pre-order that reaches the game's
// position with the game's moves in any order; empty when none does.
std::vector<int> TranspositionPath(const BookSlot& slot, const MoveRecord* moves, int count) {
  if (moves == nullptr || count <= 0 || count > kMaxTranspositionPlies || slot.moveCount == 0)
    return {};
  Board88 target;
  int targetSide = kWhite;
  if (!ReplayMoves(moves, count, target, targetSide)) return {};
  const PlayedSquares played = SquaresOf(moves, count);

  // boards[d] is the position before the move at depth d of the path.
  std::vector<Board88> boards(static_cast<std::size_t>(count) + 1);
  SetInitialPosition(boards[0]);
  std::vector<int> path(static_cast<std::size_t>(count), -1);
  int depth = 0;
  int node = 0;
  for (;;) {
    if (node < 0) {
      if (depth == 0) return {};
      --depth;
      node = NextIn(slot, path[static_cast<std::size_t>(depth)]);
      continue;
    }
    const std::uint16_t word = BookWord(slot, node);
    const int side = depth % 2 == 0 ? kWhite : kBlack;
    MoveRecord move;
    if (!WordPlayed(played, word) ||
        !BookWordToMove(boards[static_cast<std::size_t>(depth)], side, word, move)) {
      node = NextIn(slot, node);
      continue;
    }
    path[static_cast<std::size_t>(depth)] = node;
    Board88& after = boards[static_cast<std::size_t>(depth) + 1];
    after = boards[static_cast<std::size_t>(depth)];
    MakeMove(move, after);
    if (depth + 1 == count) {
      if (PositionsEqual(target, after, targetSide)) return path;
      node = NextIn(slot, node);
      continue;
    }
    const int child = ChildIn(slot, node);
    if (child < 0) {
      node = NextIn(slot, node);
      continue;
    }
    ++depth;
    node = child;
  }
}

std::vector<int> DirectPath(const BookSlot& slot, const MoveRecord* moves, int count) {
  if (moves == nullptr || count <= 0 || slot.moveCount == 0) return {};
  std::vector<int> path;
  int node = 0;
  for (int k = 0; k < count; ++k) {
    if (k > 0) node = ChildIn(slot, path.back());
    while (node >= 0 && !BookWordMatchesMove(BookWord(slot, node), moves[k]))
      node = NextIn(slot, node);
    if (node < 0) return {};
    path.push_back(node);
  }
  return path;
}

int WeightOf(std::uint16_t word, bool zeroAsOne) {
  const int weightClass = BookWordClass(word);
  const int weight = weightClass == 3 ? 4 : weightClass;
  return weight == 0 && zeroAsOne ? 1 : weight;
}

// The replies the book holds after the moves (the first level with none) and
// the position they are played in.
struct Replies {
  std::vector<int> nodes;
  MoveList legal;  // the moves of the side to move there
};
bool RepliesAfter(const BookSlot& slot, const MoveRecord* moves, int count, Replies& replies) {
  if (count < 0 || (count > 0 && moves == nullptr) || slot.moveCount == 0) return false;
  int first = 0;
  if (count > 0) {
    const std::vector<int> path = TranspositionPath(slot, moves, count);
    if (path.empty()) return false;
    first = ChildIn(slot, path.back());
  }
  for (int node = first; node >= 0; node = NextIn(slot, node))
    replies.nodes.push_back(node);
  Board88 board;
  int side = kWhite;
  if (!ReplayMoves(moves, count, board, side)) return false;
  GenerateLegalMoves(board, replies.legal, side);
  return true;
}

bool TitleOrName(const BookSlot& reference, const MoveRecord* moves, int count, std::string& out,
                 std::size_t outSize, bool withEco) {
  if (moves == nullptr || outSize < kBookTitleSize) return false;
  BookLineTexts texts;
  if (!BookLookupLine(reference, moves, count, &texts)) return false;
  if (texts.name.empty())
    out = " ";
  else
    out = withEco ? texts.eco + " " + texts.name : texts.name;
  StripBraceCommands(out);
  // The caller's buffer keeps its terminator.
  out = std::string(Utf8Prefix(out, outSize - 1));
  return true;
}

// Names are ordered without regard to ASCII case.
int CompareNoCase(const std::string& a, const std::string& b) {
  auto lower = [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? u + 32 : static_cast<int>(u);
  };
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] == b[i]) continue;
    const int ca = lower(a[i]);
    const int cb = lower(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// The parents of the index: one pass over the nodes in pre-order, carrying
// for every open subtree the entry of its nearest named node.
void LinkIndexParents(BookSlot& slot) {
  struct Open {
    int node;
    std::int32_t named;
  };
  std::vector<Open> open;
  std::size_t next = 0;  // the entries come in node order
  for (std::uint32_t i = 0; i < slot.moveCount; ++i) {
    const int node = static_cast<int>(i);
    const std::int32_t carried = open.empty() ? -1 : open.back().named;
    std::int32_t named = carried;
    while (next < slot.openings.size() && slot.openings[next].node < node)
      ++next;
    if (next < slot.openings.size() && slot.openings[next].node == node) {
      slot.openings[next].parent = carried;
      named = static_cast<std::int32_t>(next);
    }
    const std::uint16_t word = BookWord(slot, node);
    if (!(word & kBookLeaf)) {
      open.push_back({node, named});
      continue;
    }
    // A leaf that is a last sibling closes its parent's list of children, and
    // so on up while the closed node is a last sibling itself.
    std::uint16_t closing = word;
    while ((closing & kBookLastSibling) && !open.empty()) {
      closing = BookWord(slot, open.back().node);
      open.pop_back();
    }
  }
}

bool IndexAborted() {
  return AnnotatorYield() != 0;
}

void DropIndex(BookSlot& slot) {
  slot.openings.clear();
  slot.openingNames.clear();
  slot.alphabetical.clear();
  slot.indexBuilt = false;
}

std::string Joined(const std::string& outer, const std::string& inner) {
  std::string name = outer.empty() ? inner : outer + " / " + inner;
  return std::string(Utf8Prefix(name, kBookTitleSize - 1));
}

// The names of all entries at once, each from its parent's: parents are
// entries of smaller nodes, so they come first. carried[e] is what entry e and
// its named ancestors put in front of a deeper name (a dotted name carries
// nothing); the entry's own name takes its dotted name too. Both are cut to
// what a caller can show, so a book of long chains of names stays small.
void ComposeIndexNames(BookSlot& slot) {
  const std::size_t count = slot.openings.size();
  std::vector<std::string> carried(count);
  slot.openingNames.assign(count, std::string());
  const std::string none;
  for (std::size_t e = 0; e < count; ++e) {
    const std::int32_t parent = slot.openings[e].parent;
    const bool hasParent = parent >= 0 && static_cast<std::size_t>(parent) < e;
    const std::string outer = hasParent ? carried[static_cast<std::size_t>(parent)] : none;
    std::string own = TextFrom(slot, slot.openings[e].namePos);
    const bool dotted = !own.empty() && own.back() == '.';
    carried[e] = dotted || own.empty() ? outer : Joined(outer, own);
    if (dotted) own.pop_back();
    if (own.empty())
      slot.openingNames[e] = hasParent ? slot.openingNames[static_cast<std::size_t>(parent)] : "";
    else
      slot.openingNames[e] = Joined(outer, own);
  }
  for (std::string& name : slot.openingNames)
    CapitalizeOutsideBraces(name);
}

bool BuildBookIndex(BookSlot& slot) {
  DropIndex(slot);
  // One entry per named node of the book; the texts are already in key order.
  std::size_t count = 0;
  for (const BookTextRef& text : slot.texts)
    count += text.type == kBookTextName && text.key <= slot.moveCount;
  if (IndexAborted()) return false;
  slot.openings.reserve(count);
  for (const BookTextRef& text : slot.texts)
    if (text.type == kBookTextName && text.key <= slot.moveCount)
      slot.openings.push_back({static_cast<std::int32_t>(text.key - 1), text.pos, -1});
  if (IndexAborted()) {
    DropIndex(slot);
    return false;
  }
  LinkIndexParents(slot);
  ComposeIndexNames(slot);
  slot.indexBuilt = true;
  if (IndexAborted()) {
    DropIndex(slot);
    return false;
  }

  std::vector<std::string> names = slot.openingNames;
  for (std::string& name : names)
    StripBraceCommands(name);
  slot.alphabetical.resize(slot.openings.size());
  for (std::size_t e = 0; e < slot.alphabetical.size(); ++e)
    slot.alphabetical[e] = static_cast<std::int32_t>(e);
  // Equal names keep the order of their nodes.
  std::sort(
      slot.alphabetical.begin(), slot.alphabetical.end(), [&](std::int32_t a, std::int32_t b) {
        const int c =
            CompareNoCase(names[static_cast<std::size_t>(a)], names[static_cast<std::size_t>(b)]);
        return c != 0 ? c < 0 : a < b;
      });
  if (IndexAborted()) {
    DropIndex(slot);
    return false;
  }
  return true;
}

}  // namespace

// --- slots ---

bool SelectBookSlot(int slot) {
  if (slot < 0 || slot >= kBookSlotCount) return false;
  TheBooks().current = slot;
  return true;
}

int CurrentBookSlot() {
  return TheBooks().current;
}

BookSlot* BookInSlot(int slot) {
  if (slot < 0 || slot >= kBookSlotCount) return nullptr;
  return &TheBooks().slots[static_cast<std::size_t>(slot)];
}

// --- loading ---

bool LoadOpeningBookImage(BookSlot& slot, std::string image) {
  FreeBookSlot(slot);
  if (image.size() < 4) return false;
  const bool boo = std::memcmp(image.data(), "BOO!", 4) == 0;
  const bool ugws = std::memcmp(image.data(), "UGWS", 4) == 0;
  if (!boo && !ugws) return false;
  const std::size_t header = boo ? 12 : 8;
  if (image.size() < header) return false;
  const std::uint64_t moves = boo ? ReadLE(image, 4, 4) : ReadLE(image, 4, 2);
  std::uint64_t text = boo ? ReadLE(image, 8, 4) : ReadLE(image, 6, 2);
  // Node numbers are signed 32-bit: such a count never fits a real file anyway.
  if (moves >= 0x7FFFFFFF || header + 2 * moves > image.size()) return false;
  // A size of 0 means the rest of the file (also what is written for 64 KB and more).
  if (text == 0) text = image.size() - header - 2 * moves;
  if (header + 2 * moves + text > image.size()) return false;
  // Record offsets are kept in 32 bits.
  if (header + 2 * moves + text > 0xFFFFFFFFull) return false;
  slot.shortForm = ugws;
  slot.moveCount = static_cast<std::uint32_t>(moves);
  slot.textSize = static_cast<std::uint32_t>(text);
  slot.image = std::move(image);
  BuildNextSiblings(slot);
  IndexTexts(slot);
  return true;
}

bool LoadOpeningBook(BookSlot& slot, const std::string& path) {
  FreeBookSlot(slot);
  if (path.empty()) return false;
  std::string image;
  if (!ReadWholeFile(path, image)) return false;
  return LoadOpeningBookImage(slot, std::move(image));
}

void FreeBookSlot(BookSlot& slot) {
  slot = BookSlot{};
}

int LoadOpeningBook(const std::string& path) {
  return LoadOpeningBook(CurrentSlot(), path) ? 1 : 0;
}

void CloseOpeningBook() {
  FreeBookSlot(CurrentSlot());
}

std::uint32_t BookMoveCount() {
  return CurrentSlot().moveCount;
}

bool BookLoaded() {
  return CurrentSlot().Loaded();
}

// --- words, navigation and texts ---

std::uint16_t BookWord(const BookSlot& slot, std::int64_t node) {
  if (node < 0 || node >= slot.moveCount) return kNoBookWord;
  return static_cast<std::uint16_t>(
      ReadLE(slot.image, HeaderSize(slot) + 2 * static_cast<std::size_t>(node), 2));
}

int BookFirstChild(std::uint16_t word, int node) {
  return (word & kBookLeaf) ? -1 : node + 1;
}

int BookNextSibling(const BookSlot& slot, int node) {
  if (BookWord(slot, node) & kBookLastSibling) return -1;
  return slot.nextSibling[static_cast<std::size_t>(node)];
}

int BookPrevSibling(const BookSlot& slot, int node) {
  if (node <= 0 || !Valid(slot, node) || !(BookWord(slot, node - 1) & kBookLeaf)) return -1;
  // Walking back, every leaf ends one subtree and every node that is not a
  // last sibling is the start of one: the start that balances the first leaf
  // met is the previous sibling.
  int open = 0;
  for (int k = node - 1; k >= 0; --k) {
    const std::uint16_t word = BookWord(slot, k);
    if (word & kBookLeaf) ++open;
    if (word & kBookLastSibling) continue;
    if (open == 1) return k;
    --open;
  }
  return -1;
}

int BookParent(const BookSlot& slot, int node) {
  while (node > 0 && Valid(slot, node)) {
    if (!(BookWord(slot, node - 1) & kBookLeaf)) return node - 1;
    node = BookPrevSibling(slot, node);
  }
  return -1;
}

std::string BookNodeText(const BookSlot& slot, int node, int type) {
  const BookTextRef* text = FindText(slot, node, type);
  return text ? TextFrom(slot, text->pos) : std::string();
}

// --- the index of named openings ---

bool EnsureBookIndex(BookSlot& slot) {
  if (slot.indexBuilt) return true;
  return BuildBookIndex(slot);
}

bool BuildBookIndexWithHook(BookSlot& slot, IdleCallback callback, void* userData) {
  ScopedIdleCallback idle(callback, userData);
  return EnsureBookIndex(slot);
}

int BookOpeningCount(const BookSlot& slot) {
  return static_cast<int>(slot.openings.size());
}

std::string BookOpeningName(BookSlot& slot, int k) {
  if (!EnsureBookIndex(slot) || k < 0 || k >= BookOpeningCount(slot)) return {};
  std::string name =
      slot.openingNames[static_cast<std::size_t>(slot.alphabetical[static_cast<std::size_t>(k)])];
  StripBraceCommands(name);
  return name;
}

std::vector<MoveRecord> BookOpeningMoves(BookSlot& slot, int k) {
  if (!EnsureBookIndex(slot) || k < 0 || k >= BookOpeningCount(slot)) return {};
  const BookOpeningEntry& entry =
      slot.openings[static_cast<std::size_t>(slot.alphabetical[static_cast<std::size_t>(k)])];
  return BookLineMoves(slot, entry.node);
}

std::string BookIndexName(BookSlot& slot, int node) {
  int entry = -1;
  FindBookIndexEntry(slot, node, &entry);
  return entry < 0 ? std::string() : slot.openingNames[static_cast<std::size_t>(entry)];
}

std::uint32_t FindBookIndexEntry(BookSlot& slot, int node, int* entry) {
  if (entry) *entry = -1;
  if (!EnsureBookIndex(slot)) return 0;
  auto it = std::lower_bound(slot.openings.begin(), slot.openings.end(), node,
                             [](const BookOpeningEntry& e, int wanted) { return e.node < wanted; });
  if (it == slot.openings.end() || it->node != node) return 0;
  if (entry) *entry = static_cast<int>(it - slot.openings.begin());
  return it->namePos;
}

std::vector<MoveRecord> BookLineMoves(const BookSlot& slot, int node) {
  std::vector<int> path;
  for (int n = node; Valid(slot, n); n = BookParent(slot, n))
    path.push_back(n);
  Board88 board;
  SetInitialPosition(board);
  int side = kWhite;
  std::vector<MoveRecord> moves;
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    MoveRecord move;
    if (!BookWordToMove(board, side, BookWord(slot, *it), move)) return {};
    moves.push_back(move);
    MakeMove(move, board);
    side = OtherSide(side);
  }
  return moves;
}

// --- lookups ---

bool BookWordMatchesMove(std::uint16_t word, const MoveRecord& move) {
  if (move.from != BoardSquareOfBookSquare(BookWordFrom(word)) ||
      move.to != BoardSquareOfBookSquare(BookWordTo(word)))
    return false;
  return !(move.flags & kMovePromotion) || (move.flags & kPromotionKindMask) == kQueen;
}

bool BookWordToMove(const Board88& board, int side, std::uint16_t word, MoveRecord& out) {
  Board88 copy = board;
  MoveList legal;
  GenerateLegalMoves(copy, legal, side);
  return WordToLegalMove(legal, word, out);
}

bool BookFindLine(const BookSlot& slot, const MoveRecord* moves, int count, int& node,
                  BookLineTexts* texts) {
  if (texts) *texts = BookLineTexts{};
  const std::vector<int> path = DirectPath(slot, moves, count);
  if (path.empty()) return false;
  node = path.back();
  if (texts) FillTexts(slot, path, true, *texts);
  return true;
}

bool BookFindTransposition(const BookSlot& slot, const MoveRecord* moves, int count, int& node,
                           BookLineTexts* texts) {
  if (texts) *texts = BookLineTexts{};
  const std::vector<int> path = TranspositionPath(slot, moves, count);
  if (path.empty()) return false;
  node = path.back();
  if (texts)
    FillTexts(slot, path, BookWordMatchesMove(BookWord(slot, node), moves[count - 1]), *texts);
  return true;
}

bool BookLookupLine(const BookSlot& slot, const MoveRecord* moves, int count,
                    BookLineTexts* texts) {
  if (texts) *texts = BookLineTexts{};
  if (moves == nullptr || count <= 0) return false;
  int node = -1;
  if (!BookFindLine(slot, moves, count, node, texts) &&
      !BookFindTransposition(slot, moves, count, node, texts))
    return false;
  if (texts && count >= 2 && !BookWordMatchesMove(BookWord(slot, node), moves[count - 1]))
    texts->name += TranspositionComment();
  return true;
}

bool BookLineTitle(const BookSlot& reference, const MoveRecord* moves, int count, std::string& out,
                   std::size_t outSize) {
  return TitleOrName(reference, moves, count, out, outSize, true);
}

bool BookLineName(const BookSlot& reference, const MoveRecord* moves, int count, std::string& out,
                  std::size_t outSize) {
  return TitleOrName(reference, moves, count, out, outSize, false);
}

bool PickBookMove(const BookSlot& slot, const MoveRecord* moves, int count, bool zeroAsOne,
                  MoveRecord& out, const BookDraw& draw) {
  out = MoveRecord{};
  out.flags = kMoveNotFound;
  Replies replies;
  if (!RepliesAfter(slot, moves, count, replies)) return false;
  long long sum = 0;
  for (int node : replies.nodes)
    sum += WeightOf(BookWord(slot, node), zeroAsOne);
  if (sum <= 0 || sum > 0x7FFFFFFF) return false;
  const int total = static_cast<int>(sum);
  int r = draw ? draw(total) : RandomBelow(total);
  r = (r % total + total) % total;
  long long running = 0;
  for (int node : replies.nodes) {
    const std::uint16_t word = BookWord(slot, node);
    running += WeightOf(word, zeroAsOne);
    if (running > r) return WordToLegalMove(replies.legal, word, out);
  }
  return false;
}

bool ListBookReplies(const BookSlot& slot, const MoveRecord* moves, int count, bool zeroAsOne,
                     std::vector<MoveRecord>& out) {
  out.clear();
  Replies replies;
  if (!RepliesAfter(slot, moves, count, replies)) return false;
  long long sum = 0;
  for (int node : replies.nodes)
    sum += WeightOf(BookWord(slot, node), zeroAsOne);
  if (sum <= 0) return false;
  for (int node : replies.nodes) {
    const std::uint16_t word = BookWord(slot, node);
    MoveRecord move;
    // A reply that is not legal here cannot be shown or played.
    if (!WordToLegalMove(replies.legal, word, move)) continue;
    move.tag = BookWordClass(word);
    out.push_back(move);
  }
  return !out.empty();
}

}  // namespace qv
