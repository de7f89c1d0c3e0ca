#include "key_template.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <queue>
#include <unordered_map>

#include "chess/move_text.h"
#include "chess/notation.h"
#include "database/engine/moves.h"
#include "platform/text_encoding.h"

namespace qv::dbkey {

namespace {

using Squares = std::array<std::uint8_t, 64>;

struct SquaresHash {
  std::size_t operator()(const Squares& s) const {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (std::uint8_t b : s)
      h = (h ^ b) * 0x100000001b3ull;
    return static_cast<std::size_t>(h);
  }
};

// One distinct placement met on the way, with the board it was first met on.
struct Place {
  Board88 board;
  int side = kWhite;
  std::vector<std::pair<MoveRecord, int>> next;  // moves of the ECO lines, to their places
  int line = -1;                                 // first ECO line that ends here
};

// One node of the key while it is being built.
struct Node {
  int place = -1;
  int parent = -1;
  MoveRecord move;  // from the parent's board
  // The position as the move from the parent leaves it: the same placement
  // as the place's, but its castling rights and en-passant square are this
  // way's.
  Board88 board;
  int side = kWhite;
  std::vector<int> children;
  double share = 1.0;  // how much of the book's play reaches the node
};

Squares SquaresOf(const Board88& board) {
  return PositionOfBoard(board, kWhite).squares;
}

class Builder {
 public:
  Builder(const std::vector<books::EcoLine>& lines, const std::vector<books::PolyglotEntry>& book,
          KeyTemplateReport& report)
      : lines_(lines), book_(book), report_(report) {}

  std::string Build() {
    Board88 start;
    SetInitialPosition(start);
    PlaceOf(start, kWhite);
    for (std::size_t i = 0; i < lines_.size(); ++i)
      AddLine(int(i));
    ClaimEcoPlaces();
    report_.ecoPositions = int(nodes_.size());
    // The lines alone must leave room in the key; they are never cut.
    if (nodes_.size() > db::kKeyNodeCount) return {};
    AddBookMoves();
    report_.bookPositions = int(nodes_.size()) - report_.ecoPositions;
    if (nodes_.size() < db::kKeyNodeCount) return {};
    return Write();
  }

 private:
  int PlaceOf(const Board88& board, int side) {
    const Squares squares = SquaresOf(board);
    auto it = placeIndex_.find(squares);
    if (it != placeIndex_.end()) return it->second;
    const int index = int(places_.size());
    places_.push_back({board, side, {}, -1});
    placeIndex_.emplace(squares, index);
    return index;
  }

  // Follows a line from the initial position; a move that is not legal on
  // the board its placement was first met on cuts the line there.
  void AddLine(int lineIndex) {
    const books::EcoLine& line = lines_[std::size_t(lineIndex)];
    int at = 0;
    for (std::size_t i = 0; i < line.moves.size(); ++i) {
      Place& place = places_[std::size_t(at)];
      Board88 board = place.board;
      const int side = place.side;
      MoveList legal;
      GenerateLegalMoves(board, legal, side);
      int index = FindMoveByText(line.moves[i], board, MovesOf(legal), kStyleAlgebraic);
      if (index >= legal.count)
        index = FindMoveByText(books::WithoutMoveMarks(line.moves[i]), board, MovesOf(legal),
                               kStyleAlgebraic);
      if (index >= legal.count) {
        report_.problems.push_back("line " + std::to_string(line.sourceLine) + ": move " +
                                   std::to_string(i + 1) + " \"" + line.moves[i] +
                                   "\" is not legal; the line ends before it");
        return;
      }
      MoveRecord move = legal[index];
      MakeMove(move, board);
      const int target = PlaceOf(board, OtherSide(side));
      auto& next = places_[std::size_t(at)].next;
      if (std::none_of(next.begin(), next.end(), [&](const auto& e) { return e.second == target; }))
        next.emplace_back(legal[index], target);
      at = target;
    }
    if (places_[std::size_t(at)].line < 0) places_[std::size_t(at)].line = lineIndex;
  }

  // Adds the node of a place reached by a move from parent (the root when
  // parent is -1); -1 when the move, found on the board the place was first
  // met on, is not legal on the parent's own board.
  int AddNode(int parent, int place, const MoveRecord& found, double share) {
    Node node;
    node.place = place;
    node.parent = parent;
    node.share = share;
    if (parent < 0) {
      SetInitialPosition(node.board);
    } else {
      const Node& from = nodes_[std::size_t(parent)];
      Board88 board = from.board;
      MoveList legal;
      GenerateLegalMoves(board, legal, from.side);
      const std::uint16_t at = FindMove(found, legal);
      if (at >= legal.count) return -1;
      node.move = legal[at];
      MoveRecord made = node.move;
      MakeMove(made, board);
      node.board = board;
      node.side = OtherSide(from.side);
    }
    const int index = int(nodes_.size());
    nodes_.push_back(std::move(node));
    nodeOfPlace_[place] = index;
    if (parent >= 0) nodes_[std::size_t(parent)].children.push_back(index);
    return index;
  }

  // Breadth-first over the lines' moves: a placement becomes the child of the
  // first node, in that order, that reaches it, so it sits at its shallowest.
  void ClaimEcoPlaces() {
    nodeOfPlace_.assign(places_.size(), -1);
    AddNode(-1, 0, MoveRecord{}, 1.0);
    for (std::size_t n = 0; n < nodes_.size(); ++n) {
      const int place = nodes_[n].place;
      for (const auto& [move, target] : places_[std::size_t(place)].next) {
        if (nodeOfPlace_[std::size_t(target)] >= 0) continue;
        AddNode(int(n), target, move, nodes_[n].share * BookShare(int(n), move));
      }
    }
  }

  // The book's moves from a placement: legal ones with their weights.
  std::vector<std::pair<MoveRecord, unsigned>> BookMoves(int node) {
    const Node& p = nodes_[std::size_t(node)];
    const std::uint64_t key = books::PolyglotKey(p.board, p.side);
    auto first =
        std::lower_bound(book_.begin(), book_.end(), key,
                         [](const books::PolyglotEntry& e, std::uint64_t k) { return e.key < k; });
    std::vector<std::pair<MoveRecord, unsigned>> moves;
    if (first == book_.end() || first->key != key) return moves;
    Board88 board = p.board;
    MoveList legal;
    GenerateLegalMoves(board, legal, p.side);
    for (auto it = first; it != book_.end() && it->key == key; ++it) {
      MoveRecord move;
      if (books::PolyglotMoveToRecord(board, legal, p.side, it->move, move) !=
          books::PolyglotMoveResult::kFound)
        continue;
      moves.emplace_back(move, it->weight);
    }
    return moves;
  }

  // A move's part of the book's play at a placement; a move the book does
  // not play still leads on, as a seldom one.
  double BookShare(int node, const MoveRecord& move) {
    const auto moves = BookMoves(node);
    unsigned total = 0;
    unsigned mine = 0;
    for (const auto& [m, weight] : moves) {
      total += weight;
      if (MovesEqual(m, move)) mine = weight;
    }
    if (total == 0 || mine == 0) return 1.0 / 1024;
    return double(mine) / total;
  }

  struct Candidate {
    double share;
    int order;  // first offered first, among equal shares
    int parent;
    MoveRecord move;
    bool operator<(const Candidate& other) const {
      if (share != other.share) return share < other.share;
      return order > other.order;
    }
  };

  void OfferBookMoves(int node, std::priority_queue<Candidate>& queue, int& order) {
    const auto moves = BookMoves(node);
    unsigned total = 0;
    for (const auto& entry : moves)
      total += entry.second;
    if (total == 0) return;
    for (const auto& [move, weight] : moves) {
      if (weight == 0) continue;
      queue.push({nodes_[std::size_t(node)].share * weight / total, order++, node, move});
    }
  }

  void AddBookMoves() {
    std::priority_queue<Candidate> queue;
    int order = 0;
    for (std::size_t n = 0; n < nodes_.size(); ++n)
      OfferBookMoves(int(n), queue, order);
    while (nodes_.size() < db::kKeyNodeCount && !queue.empty()) {
      const Candidate c = queue.top();
      queue.pop();
      const Node& from = nodes_[std::size_t(c.parent)];
      Board88 board = from.board;
      MoveRecord move = c.move;
      MakeMove(move, board);
      const std::size_t before = places_.size();
      const int place = PlaceOf(board, OtherSide(from.side));
      if (places_.size() > before) nodeOfPlace_.push_back(-1);
      if (nodeOfPlace_[std::size_t(place)] >= 0) continue;
      const int node = AddNode(c.parent, place, c.move, c.share);
      if (node >= 0) OfferBookMoves(node, queue, order);
    }
  }

  std::string Write() {
    // The most played moves first, as the key page lists them; the lines'
    // order where the book does not tell them apart.
    for (Node& node : nodes_)
      std::stable_sort(node.children.begin(), node.children.end(), [this](int a, int b) {
        return nodes_[std::size_t(a)].share > nodes_[std::size_t(b)].share;
      });
    // Breadth-first numbering: the children of each node follow one another.
    std::vector<int> order{0};
    for (std::size_t i = 0; i < order.size(); ++i)
      for (int child : nodes_[std::size_t(order[i])].children)
        order.push_back(child);
    std::vector<std::uint32_t> number(nodes_.size());
    for (std::size_t i = 0; i < order.size(); ++i)
      number[std::size_t(order[i])] = std::uint32_t(i);

    // Subtree sizes, leaves first (the reverse of breadth-first order).
    std::vector<std::uint32_t> below(nodes_.size(), 0);
    for (std::size_t i = order.size(); i-- > 1;) {
      const int n = order[i];
      below[std::size_t(nodes_[std::size_t(n)].parent)] += below[std::size_t(n)] + 1;
    }

    std::string bytes(db::kTemplateSize, '\0');
    auto* out = reinterpret_cast<std::uint8_t*>(bytes.data());
    // A node without a line of its own belongs to the opening of its parent.
    std::vector<int> lineOf(nodes_.size(), -1);
    for (std::size_t i = 0; i < order.size(); ++i) {
      const Node& node = nodes_[std::size_t(order[i])];
      const Place& place = places_[std::size_t(node.place)];
      int line = place.line;
      if (line < 0 && node.parent >= 0) line = lineOf[std::size_t(node.parent)];
      lineOf[std::size_t(order[i])] = line;

      db::KeyNode record;
      record.id = std::uint32_t(i);
      if (line >= 0) {
        const books::EcoLine& eco = lines_[std::size_t(line)];
        record.eco = eco.code.substr(0, 3);
        record.name = FitFileText(books::EcoFamily(eco.name), db::kKeyTextWidth - 1);
        record.remark = FitFileText(books::EcoVariation(eco.name), db::kKeyTextWidth - 1);
        record.name = ToFileText(record.name);
        record.remark = ToFileText(record.remark);
      }
      record.allSubkeys = below[std::size_t(order[i])];
      record.childCount = std::uint32_t(node.children.size());
      record.parent = node.parent >= 0 ? number[std::size_t(node.parent)] : 0;
      record.firstChild = node.children.empty() ? 0 : number[std::size_t(node.children[0])];
      db::StoreKeyNode(out + i * db::kKeyNodeSize, record);

      if (node.parent >= 0) {
        const Node& parent = nodes_[std::size_t(node.parent)];
        db::StoreKeyMove(out + db::kTemplateMoveOffset + i * db::kKeyMoveSize,
                         KeyMoveOf(parent.board, node.move, parent.side));
      }
      db::StorePosition(out + db::kTemplatePositionOffset + i * db::kPositionRecordSize,
                        PositionOfBoard(node.board, node.side));
    }
    return bytes;
  }

  const std::vector<books::EcoLine>& lines_;
  const std::vector<books::PolyglotEntry>& book_;
  KeyTemplateReport& report_;
  std::vector<Place> places_;
  std::unordered_map<Squares, int, SquaresHash> placeIndex_;
  std::vector<Node> nodes_;
  std::vector<int> nodeOfPlace_;
};

// Key move pieces: 0 pawn, 1 knight, 2 bishop, 3 rook, 4 queen, 5 king, from
// the board's kinds (king 0, queen 1, rook 2, bishop 3, knight 4, pawn 5).
constexpr std::uint16_t kKeyPiece[6] = {5, 4, 3, 2, 1, 0};

}  // namespace

db::PositionRecord PositionOfBoard(const Board88& board, int side) {
  db::PositionRecord record;
  db::DbEncodePosition(board, record);
  record.side = side == kWhite ? 1 : 0;
  return record;
}

db::KeyMove KeyMoveOf(const Board88& board, const MoveRecord& move, int side) {
  const int from = db::SquareFrom88(move.from);
  const int to = db::SquareFrom88(move.to);
  const int kind = KindOf(board[move.from]);
  const bool promotion = (move.flags & kMovePromotion) != 0;
  const int pieceKind = promotion ? (move.flags & kPromotionKindMask) : kind;
  const bool capture = (move.flags & (kMoveCapture | kMoveEnPassant)) != 0;
  db::KeyMove out;
  out.word = std::uint16_t(from | (to << 6) | (capture ? 0x1000 : 0) |
                           (kKeyPiece[std::min(pieceKind, 5)] << 13));

  Board88 work = board;
  MoveList legal;
  GenerateLegalMoves(work, legal, side);
  if (move.flags & kMoveKingCastle) {
    out.flags = 0 << 2;
  } else if (move.flags & kMoveQueenCastle) {
    out.flags = 1 << 2;
  } else if (move.flags & kMoveEnPassant) {
    out.flags = 2 << 2;
  } else if (promotion) {
    out.flags = 3 << 2;
  } else {
    // Which part of the from-square tells this move from another piece of the
    // same kind going to the same square: SAN's choice.
    int detail = 0;
    if (kind != kPawn) {
      bool other = false;
      bool sameFile = false;
      bool sameRank = false;
      for (const MoveRecord& m : legal) {
        if (m.to != move.to || m.from == move.from || board[m.from] != board[move.from]) continue;
        other = true;
        sameFile = sameFile || FileOf(m.from) == FileOf(move.from);
        sameRank = sameRank || RowOf(m.from) == RowOf(move.from);
      }
      if (other) detail = !sameFile ? 1 : !sameRank ? 2 : 3;
    }
    out.flags = std::uint8_t(1 | (detail << 2));
  }

  MoveRecord made = move;
  MakeMove(made, work);
  const int opponent = OtherSide(side);
  MoveList replies;
  GenerateLegalMoves(work, replies, opponent);
  const bool check = IsInCheck(work, opponent);
  int state = 0;
  if (replies.count == 0) {
    state = check ? 3 : 4;
  } else if (check) {
    state = 1;
  }
  out.flags = std::uint8_t(out.flags | (state << 4));
  return out;
}

std::string BuildKeyTemplate(const std::vector<books::EcoLine>& lines,
                             const std::vector<books::PolyglotEntry>& book,
                             KeyTemplateReport& report) {
  return Builder(lines, book, report).Build();
}

}  // namespace qv::dbkey
