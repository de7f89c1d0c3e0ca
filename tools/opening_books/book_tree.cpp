/*
 * Grows one tree of opening moves, kept as a flat vector whose nodes refer to each other by index,
 * and turns it into the bytes of a book. BuildFromPolyglot fills it depth-first from the initial
 * position, JoinEcoLines then walks the named lines through it and appends missing moves, and
 * NameEcoLines writes the names. The last two need the same `lines` vector, since a node keeps
 * just an index into it. BookMovesOnly copies names as it finds them, so it belongs after the
 * naming, and BookFileBytes can write either tree.
 */
#include "book_tree.h"

#include <algorithm>
#include <map>
#include <memory>
#include <unordered_set>
#include <utility>

#include "chess/move_text.h"
#include "chess/notation.h"

namespace qv::books {
namespace {

constexpr int kNameRecord = 128;
constexpr int kEcoRecord = 130;
// The length of a record is one byte, so 255 is the longest text it can state.
constexpr std::size_t kRecordText = 255;

// Low byte first whatever the host's byte order: 0x1234 is written as 34 12.
void Put16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// A text of 300 bytes becomes two records of 255 and 45 bytes under the same node number; an empty
// text writes nothing.
void PutTextRecords(std::string& out, std::uint32_t node, int type, const std::string& text) {
  for (std::size_t at = 0; at < text.size(); at += kRecordText) {
    const std::size_t length = std::min(kRecordText, text.size() - at);
    // The caller counts written nodes from 0, the records count them from 1.
    Put32(out, node + 1);
    out += static_cast<char>(length);
    out += static_cast<char>(type);
    out.append(text, at, length);
  }
}

// Works for one Build: the set of expanded positions and the report are not reset. The tree and
// the entries are held by reference and must outlive the builder.
class PolyglotBuilder {
 public:
  PolyglotBuilder(BookTree& tree, const std::vector<PolyglotEntry>& entries, int maxPlies)
      : tree_(tree), entries_(entries), maxPlies_(maxPlies) {
    // The positions' entries in file order, found by key.
    order_.resize(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
      order_[i] = static_cast<std::uint32_t>(i);
    // Sorting indexes leaves the entries alone, and stability keeps equal keys in file order. That
    // order becomes the sibling order and decides which of two equal moves is kept.
    std::stable_sort(order_.begin(), order_.end(), [&](std::uint32_t a, std::uint32_t b) {
      return entries_[a].key < entries_[b].key;
    });
  }

  PolyglotBuildReport Build() {
    Board88 board;
    SetInitialPosition(board);
    Expand(0, board, kWhite, 0);
    return report_;
  }

 private:
  struct Child {
    MoveRecord move;
    unsigned weight = 0;
  };

  // The one board is shared by the whole recursion, so it must be back in its entry state when a
  // call returns; the loop at the end pairs MakeMove with UnmakeMove for that.
  void Expand(int node, Board88& board, int side, int ply) {
    // Tested before the key is stored: a position met at the depth limit is not marked as
    // expanded, so a shorter way to it can still expand it later.
    if (ply >= maxPlies_) return;
    const std::uint64_t key = PolyglotKey(board, side);
    // This also ends the recursion when moves lead back to a position already entered.
    if (!expanded_.insert(key).second) return;
    // Positions for which the book has no entry are counted too, as the lookup comes later.
    ++report_.positionsExpanded;

    const auto first =
        std::lower_bound(order_.begin(), order_.end(), key,
                         [&](std::uint32_t i, std::uint64_t k) { return entries_[i].key < k; });
    auto legal = std::make_unique<MoveList>();
    GenerateLegalMoves(board, *legal, side);
    std::vector<Child> children;
    for (auto it = first; it != order_.end() && entries_[*it].key == key; ++it) {
      const PolyglotEntry& entry = entries_[*it];
      Child child;
      switch (PolyglotMoveToRecord(board, *legal, side, entry.move, child.move)) {
        case PolyglotMoveResult::kNotLegal:
          ++report_.notLegal;
          // Goes on with the next entry of the loop, not just out of the switch.
          continue;
        case PolyglotMoveResult::kUnderPromotion:
          ++report_.underPromotions;
          continue;
        case PolyglotMoveResult::kFound:
          break;
      }
      // Squares alone are compared, because they are all a node stores of a move. The first entry
      // wins with its own weight; the weight of a repeat is dropped, not added.
      const bool held = std::any_of(children.begin(), children.end(), [&](const Child& other) {
        return other.move.from == child.move.from && other.move.to == child.move.to;
      });
      if (held) {
        ++report_.duplicates;
        continue;
      }
      child.weight = entry.weight;
      children.push_back(child);
    }
    // Released before the recursion, so the plies on the way down do not each hold a move list.
    legal.reset();

    // Taken over the accepted moves alone, so the weight of a rejected entry cannot lower the
    // class of its siblings. It must be complete before the first WeightClass call.
    unsigned largest = 0;
    for (const Child& child : children)
      largest = std::max(largest, child.weight);
    for (Child& child : children) {
      // The child is passed on by index because deeper AddChild calls may move the nodes in
      // memory.
      const int index = tree_.AddChild(node, BookSquare(child.move.from), BookSquare(child.move.to),
                                       WeightClass(child.weight, largest));
      MakeMove(child.move, board);
      Expand(index, board, OtherSide(side), ply + 1);
      UnmakeMove(child.move, board);
    }
  }

  BookTree& tree_;
  const std::vector<PolyglotEntry>& entries_;
  int maxPlies_;
  std::vector<std::uint32_t> order_;
  std::unordered_set<std::uint64_t> expanded_;
  PolyglotBuildReport report_;
};

// The lines' SAN read once per distinct move sequence: a trie over the moves.
class SanResolver {
 public:
  // Entry 0 is the root, the position before the first move, where Resolve starts.
  SanResolver() { trie_.emplace_back(); }

  // The moves of a line, or an empty list and a problem text.
  std::vector<MoveRecord> Resolve(const EcoLine& line, std::string& problem) {
    std::vector<MoveRecord> moves;
    // The board is replayed even along known moves, since the first unknown one needs the position
    // to be read in.
    Board88 board;
    SetInitialPosition(board);
    int side = kWhite;
    int at = 0;
    for (std::size_t i = 0; i < line.moves.size(); ++i) {
      const std::string& san = line.moves[i];
      // Keyed by the text as written, so "Nf3" and "Nf3+" get separate entries even when both give
      // the same move.
      auto next = trie_[static_cast<std::size_t>(at)].next.find(san);
      int child = 0;
      if (next != trie_[static_cast<std::size_t>(at)].next.end()) {
        child = next->second;
      } else {
        TrieNode made;
        MoveList legal;
        GenerateLegalMoves(board, legal, side);
        // An index of legal.count or more is taken as "no such move".
        int index = FindMoveByText(san, board, MovesOf(legal), kStyleAlgebraic);
        // A check mark on a move that gives no check (the file has a few) is
        // a slip of the pen: the move without its marks counts.
        const std::string bare = WithoutMoveMarks(san);
        if (index >= legal.count && bare != san)
          index = FindMoveByText(bare, board, MovesOf(legal), kStyleAlgebraic);
        if (index < legal.count) {
          made.found = true;
          made.move = legal[index];
        }
        // A failed move is stored as well, so another line with the same start gets its answer
        // without a new search. The parent is looked up again after push_back, which may have
        // moved the trie nodes.
        child = static_cast<int>(trie_.size());
        trie_.push_back(std::move(made));
        trie_[static_cast<std::size_t>(at)].next.emplace(san, child);
      }
      const TrieNode& node = trie_[static_cast<std::size_t>(child)];
      if (!node.found) {
        // The number counts single moves of either side: a fault in White's second move is
        // reported as move 3.
        problem = "move " + std::to_string(i + 1) + " \"" + san + "\" is not legal";
        return {};
      }
      // A move word has no room for the promotion piece, so only a queen can be meant.
      if ((node.move.flags & kMovePromotion) && (node.move.flags & kPromotionKindMask) != kQueen) {
        problem = "move " + std::to_string(i + 1) + " \"" + san +
                  "\" is an under-promotion, which a book cannot hold";
        return {};
      }
      MoveRecord move = node.move;
      MakeMove(move, board);
      moves.push_back(node.move);
      side = OtherSide(side);
      at = child;
    }
    return moves;
  }

 private:
  struct TrieNode {
    std::map<std::string, int> next;  // SAN -> trie node
    bool found = false;
    MoveRecord move;
  };
  std::vector<TrieNode> trie_;
};

// "Sicilian" belongs to the family named "Sicilian Defence": it is the start of
// that name, ending at a word.
bool BelongsToFamily(const std::string& family, const std::string& familyName) {
  // The relation runs one way: "Sicilian" belongs to "Sicilian Defence" but not the reverse, and
  // "Sicil" fails because an "i" follows instead of a space.
  if (family == familyName) return true;
  return familyName.size() > family.size() && familyName.starts_with(family) &&
         familyName[family.size()] == ' ';
}

}  // namespace

BookTree::BookTree() {
  nodes.emplace_back();
}

// Any BookNode reference held across this call may dangle, since the vector can grow. For the same
// reason the parent is reached by index after the push.
int BookTree::AddChild(int parent, int from, int to, int weightClass) {
  const int index = static_cast<int>(nodes.size());
  BookNode node;
  node.from = static_cast<std::uint8_t>(from);
  node.to = static_cast<std::uint8_t>(to);
  node.weightClass = static_cast<std::uint8_t>(weightClass);
  node.parent = parent;
  nodes.push_back(std::move(node));
  nodes[static_cast<std::size_t>(parent)].children.push_back(index);
  return index;
}

int BookTree::FindChild(int parent, int from, int to) const {
  for (int child : nodes[static_cast<std::size_t>(parent)].children) {
    const BookNode& node = nodes[static_cast<std::size_t>(child)];
    if (node.from == from && node.to == to) return child;
  }
  return -1;
}

int BookSquare(int square) {
  // The low three bits are the file and the high nibble is the row counted from the eighth rank:
  // 0x74 gives 4 + 8 * 0 = 4 (e1), 0x00 gives 56 (a8).
  return (square & 7) + 8 * (7 - (square >> 4));
}

int WeightClass(unsigned weight, unsigned largest) {
  // Without this test a largest weight of 0 would pass 0 >= 0 below and give class 3.
  if (weight == 0 || largest == 0) return 0;
  // weight / largest against 0.4, 0.2 and 0.1, in whole numbers.
  const std::uint64_t tenfold = 10ull * weight;
  // With a largest weight of 50, a weight of 20 gives 200 >= 200 and class 3, 15 gives class 2, 5
  // gives class 1 and 4 gives class 0. The 64-bit products cannot overflow.
  if (tenfold >= 4ull * largest) return 3;
  if (tenfold >= 2ull * largest) return 2;
  if (tenfold >= largest) return 1;
  return 0;
}

PolyglotBuildReport BuildFromPolyglot(BookTree& tree, const std::vector<PolyglotEntry>& entries,
                                      int maxPlies) {
  return PolyglotBuilder(tree, entries, maxPlies).Build();
}

EcoJoinReport JoinEcoLines(BookTree& tree, const std::vector<EcoLine>& lines) {
  EcoJoinReport report;
  SanResolver resolver;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const EcoLine& line = lines[i];
    const std::string where =
        "line " + std::to_string(line.sourceLine) + " (\"" + line.name + "\")";
    if (line.moves.empty()) {
      report.problems.push_back(where + ": no moves, so no node to name");
      continue;
    }
    std::string problem;
    // The whole line is resolved before the tree is touched, so a bad move late in a line leaves
    // no half branch behind. Empty lines were sorted out above, so an empty result means a
    // problem.
    const std::vector<MoveRecord> moves = resolver.Resolve(line, problem);
    if (moves.empty()) {
      report.problems.push_back(where + ": " + problem);
      continue;
    }
    int node = 0;
    for (const MoveRecord& move : moves) {
      const int from = BookSquare(move.from);
      const int to = BookSquare(move.to);
      int child = tree.FindChild(node, from, to);
      if (child < 0) {
        child = tree.AddChild(node, from, to, 0);
        // Whatever hangs below a joined node is joined too, because a new node starts without
        // children. BookMovesOnly relies on this when it drops a branch at its first joined node.
        tree.nodes[static_cast<std::size_t>(child)].joined = true;
        ++report.newNodes;
      }
      node = child;
    }
    // Taken after the last AddChild of this line, so the reference stays valid.
    BookNode& end = tree.nodes[static_cast<std::size_t>(node)];
    // The first line to end here keeps the node. The later one has added nothing, as its whole
    // path existed.
    if (end.ecoLine >= 0) {
      report.problems.push_back(
          where + ": the same moves as line " +
          std::to_string(lines[static_cast<std::size_t>(end.ecoLine)].sourceLine));
      continue;
    }
    end.ecoLine = static_cast<std::int32_t>(i);
    end.eco = line.code.substr(0, 3);
    ++report.joined;
  }
  return report;
}

void NameEcoLines(BookTree& tree, const std::vector<EcoLine>& lines) {
  const std::size_t count = tree.nodes.size();
  std::vector<std::string> family(count);
  std::vector<std::string> variation(count);
  for (std::size_t n = 0; n < count; ++n) {
    const int line = tree.nodes[n].ecoLine;
    if (line < 0) continue;
    family[n] = EcoFamily(lines[static_cast<std::size_t>(line)].name);
    variation[n] = EcoVariation(lines[static_cast<std::size_t>(line)].name);
  }
  // A named node is mixed when a line below it belongs to another family.
  std::vector<char> mixed(count, 0);
  // This pass must finish before any naming, because lines further down decide whether a node may
  // stand for its family. The climb visits all ancestors, not just the nearest named one, and
  // stops at the root.
  for (std::size_t n = 0; n < count; ++n) {
    if (tree.nodes[n].ecoLine < 0) continue;
    for (int up = tree.nodes[n].parent; up > 0;
         up = tree.nodes[static_cast<std::size_t>(up)].parent) {
      const std::size_t u = static_cast<std::size_t>(up);
      if (tree.nodes[u].ecoLine >= 0 && !BelongsToFamily(family[n], family[u])) mixed[u] = 1;
    }
  }
  // Pre-order, carrying whether a family node is above.
  std::vector<std::pair<int, bool>> stack{{0, false}};
  while (!stack.empty()) {
    const auto [index, underFamily] = stack.back();
    stack.pop_back();
    const std::size_t n = static_cast<std::size_t>(index);
    BookNode& node = tree.nodes[n];
    // Once set, the flag holds for the whole subtree, so no second family node can arise below the
    // first.
    bool familyBelow = underFamily;
    if (node.ecoLine >= 0) {
      const std::string& whole = lines[static_cast<std::size_t>(node.ecoLine)].name;
      if (underFamily) {
        // Below a family node "Sicilian", the line "Sicilian: Najdorf, 6.Bg5" is named "Najdorf,
        // 6.Bg5.".
        node.name = variation[n].empty() ? std::string() : variation[n] + ".";
      } else if (!mixed[n] && variation[n].empty() && !family[n].empty() &&
                 !family[n].ends_with('.')) {
        node.name = family[n];
        familyBelow = true;
      } else {
        // A line "King's Pawn" with a Sicilian line below it is mixed and becomes "King's Pawn.".
        node.name = whole + ".";
      }
    }
    // Pushed in reverse, so the first child is popped first.
    for (auto it = node.children.rbegin(); it != node.children.rend(); ++it)
      stack.emplace_back(*it, familyBelow);
  }
}

BookTree BookMovesOnly(const BookTree& tree) {
  BookTree copy;
  std::vector<std::pair<int, int>> stack{{0, 0}};  // (node in tree, node in copy)
  while (!stack.empty()) {
    const auto [from, into] = stack.back();
    stack.pop_back();
    const BookNode& node = tree.nodes[static_cast<std::size_t>(from)];
    std::vector<std::pair<int, int>> kept;
    for (int child : node.children) {
      const BookNode& source = tree.nodes[static_cast<std::size_t>(child)];
      // Nothing below is pushed either, so the whole branch goes.
      if (source.joined) continue;
      const int made = copy.AddChild(into, source.from, source.to, source.weightClass);
      BookNode& target = copy.nodes[static_cast<std::size_t>(made)];
      // Still an index into the original lines, although the node numbers of the copy differ from
      // those of the tree.
      target.ecoLine = source.ecoLine;
      target.eco = source.eco;
      target.name = source.name;
      kept.emplace_back(child, made);
    }
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
      stack.push_back(*it);
  }
  return copy;
}

std::string BookFileBytes(const BookTree& tree) {
  // Words and texts grow side by side because the texts follow all the words in the file, and the
  // header needs totals known only after the walk.
  std::string words;
  std::string texts;
  std::uint32_t index = 0;
  // Pre-order over every node but the initial position.
  std::vector<int> stack;
  const auto& top = tree.nodes.front().children;
  for (auto it = top.rbegin(); it != top.rend(); ++it)
    stack.push_back(*it);
  while (!stack.empty()) {
    const int n = stack.back();
    stack.pop_back();
    const BookNode& node = tree.nodes[static_cast<std::size_t>(n)];
    const auto& siblings = tree.nodes[static_cast<std::size_t>(node.parent)].children;
    const bool lastSibling = siblings.back() == n;
    const bool leaf = node.children.empty();
    // Bits 0-5 hold the from square, 6 the last sibling, 7 a leaf, 8-13 the to square and 14-15
    // the class. For e2-e4 (12 to 28) as an only child with moves below and class 3 this is 12 +
    // 64 + 7168 + 49152 = 0xDC4C. The two flags let a reader rebuild the tree from pre-order
    // alone.
    const std::uint32_t word = node.from | (lastSibling ? 1u << 6 : 0u) | (leaf ? 1u << 7 : 0u) |
                               static_cast<std::uint32_t>(node.to) << 8 |
                               static_cast<std::uint32_t>(node.weightClass) << 14;
    Put16(words, word);
    PutTextRecords(texts, index, kEcoRecord, node.eco);
    PutTextRecords(texts, index, kNameRecord, node.name);
    // Counts written nodes, not positions in tree.nodes, so the text records match the order of
    // the words.
    ++index;
    for (auto it = node.children.rbegin(); it != node.children.rend(); ++it)
      stack.push_back(*it);
  }
  std::string book = "BOO!";
  Put32(book, index);
  // A size that does not fit 16 bits is written as 0: "the rest of the file".
  Put32(book, texts.size() < 65536 ? static_cast<std::uint32_t>(texts.size()) : 0u);
  return book + words + texts;
}

}  // namespace qv::books
