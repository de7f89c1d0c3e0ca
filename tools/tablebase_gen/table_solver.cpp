#include "table_solver.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>

#include "drills/tablebase/vaze_index.h"

namespace qv::tbgen {

namespace {

using tb::VazePosition;

constexpr char kKindLetters[] = "KQRBNP";
enum Kind : int { kKing, kQueen, kRook, kBishop, kKnight, kPawn };
constexpr int kWhite = 0;
constexpr int kBlack = 1;
constexpr int kMaxMen = 6;
// Values: 0 not decided (a draw once the class is done), 255 no position,
// else plies to mate + 1; odd plies mean the side to move wins.
constexpr std::uint8_t kNoPosition = 255;
// Counter mark of a position that cannot lose (a move to a draw or a win
// leaves the class, or it has no move at all).
constexpr std::uint8_t kCannotLose = 255;

int KindOfLetter(char letter) {
  for (int k = 0; k < 6; ++k)
    if (kKindLetters[k] == letter) return k;
  return -1;
}

int Rank(int s) {
  return s >> 3;
}
int File(int s) {
  return s & 7;
}
std::uint64_t Bit(int s) {
  return std::uint64_t{1} << s;
}

// Square sets and rays of the 8 x 8 board, a1 = 0.
struct Geometry {
  std::uint64_t king[64] = {};
  std::uint64_t knight[64] = {};
  std::uint64_t pawnAttacks[2][64] = {};
  std::uint64_t between[64][64] = {};
  std::uint8_t line[64][64] = {};  // 1 rank or file, 2 diagonal, 0 none
  // Rays: 0-3 rank and file, 4-7 diagonals; -1 ends a ray.
  std::int8_t ray[64][8][8] = {};
};

const Geometry& Geo() {
  static const Geometry geometry = [] {
    Geometry g;
    static constexpr int kDirs[8][2] = {{1, 0}, {-1, 0}, {0, 1},  {0, -1},
                                        {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    static constexpr int kJumps[8][2] = {{1, 2},   {2, 1},   {2, -1}, {1, -2},
                                         {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    for (int s = 0; s < 64; ++s) {
      const int r = Rank(s);
      const int f = File(s);
      for (int d = 0; d < 8; ++d) {
        const int kr = r + kDirs[d][0];
        const int kf = f + kDirs[d][1];
        if (kr >= 0 && kr < 8 && kf >= 0 && kf < 8) g.king[s] |= Bit(kr * 8 + kf);
        const int nr = r + kJumps[d][0];
        const int nf = f + kJumps[d][1];
        if (nr >= 0 && nr < 8 && nf >= 0 && nf < 8) g.knight[s] |= Bit(nr * 8 + nf);
        int n = 0;
        std::uint64_t passed = 0;
        for (int rr = r + kDirs[d][0], ff = f + kDirs[d][1]; rr >= 0 && rr < 8 && ff >= 0 && ff < 8;
             rr += kDirs[d][0], ff += kDirs[d][1]) {
          const int t = rr * 8 + ff;
          g.ray[s][d][n++] = static_cast<std::int8_t>(t);
          g.line[s][t] = d < 4 ? 1 : 2;
          g.between[s][t] = passed;
          passed |= Bit(t);
        }
        for (; n < 8; ++n)
          g.ray[s][d][n] = -1;
      }
      if (r < 7) {
        if (f > 0) g.pawnAttacks[kWhite][s] |= Bit(s + 7);
        if (f < 7) g.pawnAttacks[kWhite][s] |= Bit(s + 9);
      }
      if (r > 0) {
        if (f > 0) g.pawnAttacks[kBlack][s] |= Bit(s - 9);
        if (f < 7) g.pawnAttacks[kBlack][s] |= Bit(s - 7);
      }
    }
    return g;
  }();
  return geometry;
}

// The men of a class in index order: White king, White men, Black king,
// Black men.
struct Layout {
  int men = 0;
  int kind[kMaxMen] = {};
  int colour[kMaxMen] = {};
  int king[2] = {};
  std::uint64_t size = 0;  // 2 * 64^men
};

Layout MakeLayout(const MaterialClass& material) {
  Layout layout;
  auto add = [&](int kind, int colour) {
    if (layout.men >= kMaxMen) throw std::runtime_error("too many men in " + material.Name());
    layout.kind[layout.men] = kind;
    layout.colour[layout.men] = colour;
    ++layout.men;
  };
  layout.king[kWhite] = 0;
  add(kKing, kWhite);
  for (char c : material.white)
    add(KindOfLetter(c), kWhite);
  layout.king[kBlack] = layout.men;
  add(kKing, kBlack);
  for (char c : material.black)
    add(KindOfLetter(c), kBlack);
  layout.size = 2;
  for (int i = 0; i < layout.men; ++i)
    layout.size *= 64;
  return layout;
}

// A decoded position: real squares; the pawn that has just stepped two
// squares and may be taken en passant is `ep` (its index), else -1.
struct Pos {
  int side = kWhite;
  int sq[kMaxMen] = {};
  bool gone[kMaxMen] = {};
  int ep = -1;
  std::uint64_t occ = 0;
  std::uint64_t byColour[2] = {};
};

void Occupy(const Layout& l, Pos& p) {
  p.occ = 0;
  p.byColour[0] = p.byColour[1] = 0;
  for (int i = 0; i < l.men; ++i) {
    if (p.gone[i]) continue;
    p.occ |= Bit(p.sq[i]);
    p.byColour[l.colour[i]] |= Bit(p.sq[i]);
  }
}

// An en-passant pawn is indexed on its file's first rank, where no pawn
// stands, as the probe does: White's from rank 4, Black's from rank 5.
int VirtualSquare(int colour, int real) {
  return colour == kWhite ? real - 24 : real - 32;
}
int RealSquare(int colour, int virt) {
  return colour == kWhite ? virt + 24 : virt + 32;
}

std::uint64_t Encode(const Layout& l, const Pos& p) {
  std::uint64_t index = static_cast<std::uint64_t>(p.side);
  for (int i = 0; i < l.men; ++i)
    index = index * 64 +
            static_cast<std::uint64_t>(i == p.ep ? VirtualSquare(l.colour[i], p.sq[i]) : p.sq[i]);
  return index;
}

bool Attacks(const Layout& l, const Pos& p, int i, int target) {
  const Geometry& g = Geo();
  const int s = p.sq[i];
  switch (l.kind[i]) {
    case kKing:
      return (g.king[s] & Bit(target)) != 0;
    case kKnight:
      return (g.knight[s] & Bit(target)) != 0;
    case kPawn:
      return (g.pawnAttacks[l.colour[i]][s] & Bit(target)) != 0;
    default: {
      const int line = g.line[s][target];
      if (line == 0) return false;
      if (l.kind[i] == kRook && line != 1) return false;
      if (l.kind[i] == kBishop && line != 2) return false;
      return (g.between[s][target] & p.occ) == 0;
    }
  }
}

bool Attacked(const Layout& l, const Pos& p, int target, int byColour) {
  for (int i = 0; i < l.men; ++i)
    if (!p.gone[i] && l.colour[i] == byColour && Attacks(l, p, i, target)) return true;
  return false;
}

int PieceAt(const Layout& l, const Pos& p, int square) {
  for (int i = 0; i < l.men; ++i)
    if (!p.gone[i] && p.sq[i] == square) return i;
  return -1;
}

// A pawn of `colour` beside `square` on its rank.
bool PawnBeside(const Layout& l, const Pos& p, int square, int colour) {
  for (int i = 0; i < l.men; ++i) {
    if (p.gone[i] || l.colour[i] != colour || l.kind[i] != kPawn) continue;
    if (Rank(p.sq[i]) == Rank(square) && (p.sq[i] == square - 1 || p.sq[i] == square + 1))
      return true;
  }
  return false;
}

// The position of a plain index; false when no legal position has it.
bool Decode(const Layout& l, std::uint64_t index, Pos& p) {
  p.side = static_cast<int>(index >> (6 * l.men));
  p.ep = -1;
  for (int i = l.men - 1; i >= 0; --i) {
    p.sq[i] = static_cast<int>(index & 63);
    p.gone[i] = false;
    index >>= 6;
  }
  for (int i = 0; i < l.men; ++i) {
    if (l.kind[i] != kPawn) continue;
    const int rank = Rank(p.sq[i]);
    if (rank == 7) return false;
    if (rank == 0) {
      if (l.colour[i] == p.side || p.ep >= 0) return false;
      p.ep = i;
      p.sq[i] = RealSquare(l.colour[i], p.sq[i]);
    }
  }
  std::uint64_t seen = 0;
  for (int i = 0; i < l.men; ++i) {
    if ((seen & Bit(p.sq[i])) != 0) return false;
    seen |= Bit(p.sq[i]);
  }
  Occupy(l, p);
  if (p.ep >= 0) {
    const int colour = l.colour[p.ep];
    const int t = p.sq[p.ep];
    const int passed = colour == kWhite ? t - 8 : t + 8;
    const int origin = colour == kWhite ? t - 16 : t + 16;
    if ((p.occ & (Bit(passed) | Bit(origin))) != 0) return false;
    if (!PawnBeside(l, p, t, p.side)) return false;
  }
  // The side that has just moved cannot be in check.
  return !Attacked(l, p, p.sq[l.king[1 - p.side]], p.side);
}

// One legal move's outcome: a position of the same class (its index) or of
// another class (captured man and promotion kind set).
struct Move {
  int piece = 0;
  int from = 0;
  int to = 0;
  int captured = -1;
  int promotion = -1;
  Pos child;
};

// Calls visit(move) for every legal move of the side to move.
template <class Visit>
void ForEachMove(const Layout& l, const Pos& p, Visit&& visit) {
  const Geometry& g = Geo();
  const int us = p.side;
  const int them = 1 - us;
  auto tryMove = [&](int piece, int to, int captured, int promotion, bool doubleStep,
                     bool enPassant) {
    Move m;
    m.piece = piece;
    m.from = p.sq[piece];
    m.to = to;
    m.captured = captured;
    m.promotion = promotion;
    m.child = p;
    Pos& c = m.child;
    c.ep = -1;
    c.sq[piece] = to;
    if (captured >= 0) c.gone[captured] = true;
    Occupy(l, c);
    const int king = piece == l.king[us] ? to : c.sq[l.king[us]];
    if (Attacked(l, c, king, them)) return;
    if (doubleStep && PawnBeside(l, c, to, them)) c.ep = piece;
    c.side = them;
    (void)enPassant;
    visit(m);
  };
  for (int i = 0; i < l.men; ++i) {
    if (l.colour[i] != us || p.gone[i]) continue;
    const int s = p.sq[i];
    switch (l.kind[i]) {
      case kKing:
      case kKnight: {
        std::uint64_t targets = (l.kind[i] == kKing ? g.king[s] : g.knight[s]) & ~p.byColour[us];
        while (targets != 0) {
          const int t = __builtin_ctzll(targets);
          targets &= targets - 1;
          tryMove(i, t, (p.occ & Bit(t)) != 0 ? PieceAt(l, p, t) : -1, -1, false, false);
        }
        break;
      }
      case kPawn: {
        const int forward = us == kWhite ? 8 : -8;
        const int lastRank = us == kWhite ? 7 : 0;
        const int startRank = us == kWhite ? 1 : 6;
        auto pawnTo = [&](int t, int captured) {
          if (Rank(t) == lastRank) {
            for (int k = kQueen; k <= kKnight; ++k)
              tryMove(i, t, captured, k, false, false);
          } else {
            tryMove(i, t, captured, -1, false, false);
          }
        };
        const int one = s + forward;
        if ((p.occ & Bit(one)) == 0) {
          pawnTo(one, -1);
          const int two = one + forward;
          if (Rank(s) == startRank && (p.occ & Bit(two)) == 0) tryMove(i, two, -1, -1, true, false);
        }
        std::uint64_t captures = g.pawnAttacks[us][s] & p.byColour[them];
        while (captures != 0) {
          const int t = __builtin_ctzll(captures);
          captures &= captures - 1;
          pawnTo(t, PieceAt(l, p, t));
        }
        if (p.ep >= 0) {
          const int e = p.sq[p.ep];
          if (Rank(e) == Rank(s) && (e == s - 1 || e == s + 1))
            tryMove(i, e + forward, p.ep, -1, false, true);
        }
        break;
      }
      default: {
        const int first = l.kind[i] == kBishop ? 4 : 0;
        const int last = l.kind[i] == kRook ? 4 : 8;
        for (int d = first; d < last; ++d) {
          for (int n = 0; n < 8; ++n) {
            const int t = g.ray[s][d][n];
            if (t < 0) break;
            if ((p.occ & Bit(t)) == 0) {
              tryMove(i, t, -1, -1, false, false);
              continue;
            }
            if ((p.byColour[them] & Bit(t)) != 0) tryMove(i, t, PieceAt(l, p, t), -1, false, false);
            break;
          }
        }
      }
    }
  }
}

// Calls visit(index) for every position of the class whose side to move has
// a move within the class (no capture, no promotion) to p. Exactly one call
// per such move: the counters of the solver rely on it.
template <class Visit>
void ForEachPredecessor(const Layout& l, const Pos& p, const std::vector<std::uint8_t>& values,
                        Visit&& visit) {
  const Geometry& g = Geo();
  const int mover = 1 - p.side;  // the side that has just moved
  auto emit = [&](Pos q) {
    q.side = mover;
    q.ep = -1;
    Occupy(l, q);
    const std::uint64_t index = Encode(l, q);
    if (values[index] == kNoPosition) return;
    visit(index);
    // The same position with the other side's pawn just arrived by a double
    // step is a position of its own with the same moves within the class.
    const int epRank = p.side == kWhite ? 3 : 4;
    for (int j = 0; j < l.men; ++j) {
      if (l.colour[j] != p.side || l.kind[j] != kPawn || Rank(q.sq[j]) != epRank) continue;
      q.ep = j;
      const std::uint64_t withEp = Encode(l, q);
      q.ep = -1;
      if (values[withEp] != kNoPosition) visit(withEp);
    }
  };
  if (p.ep >= 0) {
    Pos q = p;
    q.sq[p.ep] = l.colour[p.ep] == kWhite ? p.sq[p.ep] - 16 : p.sq[p.ep] + 16;
    emit(q);
    return;
  }
  for (int i = 0; i < l.men; ++i) {
    if (l.colour[i] != mover) continue;
    const int t = p.sq[i];
    auto back = [&](int from) {
      Pos q = p;
      q.sq[i] = from;
      emit(q);
    };
    switch (l.kind[i]) {
      case kKing:
      case kKnight: {
        std::uint64_t origins = (l.kind[i] == kKing ? g.king[t] : g.knight[t]) & ~p.occ;
        while (origins != 0) {
          const int f = __builtin_ctzll(origins);
          origins &= origins - 1;
          back(f);
        }
        break;
      }
      case kPawn: {
        const int backward = mover == kWhite ? -8 : 8;
        const int secondRank =
            mover == kWhite ? 2 : 5;  // a single step from here came from rank 2/7 or later
        const int doubleRank = mover == kWhite ? 3 : 4;
        const int one = t + backward;
        const bool singleOk = mover == kWhite ? Rank(t) >= secondRank : Rank(t) <= secondRank;
        if (singleOk && (p.occ & Bit(one)) == 0) {
          back(one);
          const int two = one + backward;
          if (Rank(t) == doubleRank && (p.occ & Bit(two)) == 0 && !PawnBeside(l, p, t, p.side))
            back(two);
        }
        break;
      }
      default: {
        const int first = l.kind[i] == kBishop ? 4 : 0;
        const int last = l.kind[i] == kRook ? 4 : 8;
        for (int d = first; d < last; ++d) {
          for (int n = 0; n < 8; ++n) {
            const int f = g.ray[t][d][n];
            if (f < 0 || (p.occ & Bit(f)) != 0) break;
            back(f);
          }
        }
      }
    }
  }
}

std::string SortedLetters(std::string letters) {
  static constexpr char kOrder[] = "QRBNP";
  std::sort(letters.begin(), letters.end(), [](char a, char b) {
    return std::string_view(kOrder).find(a) < std::string_view(kOrder).find(b);
  });
  return letters;
}

// Letters of the man of a move's child after a promotion.
char ChildLetter(const Layout& l, const Move& m, int i) {
  if (i == m.piece && m.promotion >= 0) return kKindLetters[m.promotion];
  return kKindLetters[l.kind[i]];
}

}  // namespace

int MaterialClass::Pawns() const {
  return static_cast<int>(std::count(white.begin(), white.end(), 'P') +
                          std::count(black.begin(), black.end(), 'P'));
}

std::vector<MaterialClass> ClassesOfMen(int men) {
  static const std::string kLetters = "QRBNP";
  // Every multiset of `count` letters in Q R B N P order.
  std::vector<std::vector<std::string>> sets(men + 1);
  sets[0].push_back("");
  for (int count = 1; count <= men; ++count)
    for (const std::string& shorter : sets[count - 1])
      for (char c : kLetters)
        if (shorter.empty() || kLetters.find(c) >= kLetters.find(shorter.back()))
          sets[count].push_back(shorter + c);
  std::vector<MaterialClass> classes;
  const int others = men - 2;
  if (others < 1) return classes;
  for (int w = others; w * 2 >= others; --w) {
    const int b = others - w;
    for (const std::string& white : sets[w])
      for (const std::string& black : sets[b]) {
        // The colour swap of a class is the same class: keep one of the two.
        if (w == b && black < white) continue;
        classes.push_back({white, black});
      }
  }
  return classes;
}

struct SolvedClasses::Solved {
  MaterialClass material;
  Layout layout;
  std::vector<std::uint8_t> values;
};

SolvedClasses::SolvedClasses() = default;
SolvedClasses::~SolvedClasses() = default;

void SolvedClasses::Add(const MaterialClass& material, std::vector<std::uint8_t> values) {
  auto solved = std::make_unique<Solved>();
  solved->material = material;
  solved->layout = MakeLayout(material);
  solved->values = std::move(values);
  classes_[material.Name()] = std::move(solved);
}

bool SolvedClasses::Has(const MaterialClass& material) const {
  return classes_.count(material.Name()) != 0 ||
         classes_.count(MaterialClass{material.black, material.white}.Name()) != 0;
}

SolvedClasses::Route SolvedClasses::RouteOf(const std::vector<Man>& white,
                                            const std::vector<Man>& black) const {
  std::string w;
  std::string b;
  for (const Man& m : white)
    if (m.letter != 'K') w += m.letter;
  for (const Man& m : black)
    if (m.letter != 'K') b += m.letter;
  Route route;
  if (w.empty() && b.empty()) return route;
  w = SortedLetters(w);
  b = SortedLetters(b);
  auto found = classes_.find(MaterialClass{w, b}.Name());
  if (found == classes_.end()) {
    found = classes_.find(MaterialClass{b, w}.Name());
    route.flip = true;
  }
  if (found == classes_.end())
    throw std::runtime_error("class K" + w + "K" + b + " is needed before it is made");
  const Solved& solved = *found->second;
  const Layout& l = solved.layout;
  route.values = solved.values.data();
  route.men = l.men;
  bool used[2][kMaxMen] = {};
  for (int i = 0; i < l.men; ++i) {
    // The solved class's White men are the caller's Black men when flipped.
    const int side = route.flip ? 1 - l.colour[i] : l.colour[i];
    const std::vector<Man>& men = side == kWhite ? white : black;
    int k = 0;
    while (k < static_cast<int>(men.size()) &&
           (used[side][k] || men[k].letter != kKindLetters[l.kind[i]]))
      ++k;
    if (k == static_cast<int>(men.size())) throw std::runtime_error("men do not fit their class");
    used[side][k] = true;
    route.source[i] = men[k].square;
  }
  return route;
}

int SolvedClasses::Value(const std::vector<Man>& white, const std::vector<Man>& black,
                         int side) const {
  std::vector<Man> whiteIds = white;
  std::vector<Man> blackIds = black;
  int squares[2 * kMaxMen] = {};
  int n = 0;
  for (Man& m : whiteIds) {
    squares[n] = m.square;
    m.square = n++;
  }
  for (Man& m : blackIds) {
    squares[n] = m.square;
    m.square = n++;
  }
  const Route route = RouteOf(whiteIds, blackIds);
  if (route.values == nullptr) return 0;
  std::uint64_t index = static_cast<std::uint64_t>(route.flip ? 1 - side : side);
  for (int i = 0; i < route.men; ++i) {
    const int s = squares[route.source[i]];
    index = index * 64 + static_cast<std::uint64_t>(route.flip ? s ^ 56 : s);
  }
  return route.values[index];
}

std::vector<std::uint8_t> SolveClass(const MaterialClass& material, const SolvedClasses& solved,
                                     std::vector<TableImage>& tables, SolveReport& report) {
  const Layout l = MakeLayout(material);
  std::vector<std::uint8_t> values(l.size, 0);
  std::vector<std::uint8_t> counts(l.size, 0);
  // A win that leaves the class (plies + 1), or, for a position that cannot
  // leave it to a draw or a win, the longest loss leaving it (plies + 1).
  std::vector<std::uint8_t> exits(l.size, 0);
  int lastLevel = 0;

  // Every position: its moves within the class, and what the moves out of
  // it (captures, promotions) give, from the smaller classes.
  std::vector<SolvedClasses::Man> whiteMen;
  std::vector<SolvedClasses::Man> blackMen;
  constexpr int kRoutes = (kMaxMen + 1) * (kMaxMen + 1) * 6;
  std::vector<SolvedClasses::Route> routes(kRoutes);
  std::vector<bool> routeMade(kRoutes, false);
  for (std::uint64_t index = 0; index < l.size; ++index) {
    Pos p;
    if (!Decode(l, index, p)) {
      values[index] = kNoPosition;
      continue;
    }
    ++report.positions;
    int inClass = 0;
    int bestWin = 1000;
    int longestLoss = -1;
    bool drawOut = false;
    bool anyMove = false;
    ForEachMove(l, p, [&](const Move& m) {
      anyMove = true;
      if (m.captured < 0 && m.promotion < 0) {
        ++inClass;
        return;
      }
      // Which class the move leads into, worked out once per kind of exit.
      const int key =
          ((m.captured + 1) * (kMaxMen + 1) + (m.promotion >= 0 ? m.piece + 1 : 0)) * 6 +
          (m.promotion >= 0 ? m.promotion : 0);
      SolvedClasses::Route& route = routes[key];
      if (!routeMade[key]) {
        whiteMen.clear();
        blackMen.clear();
        for (int i = 0; i < l.men; ++i) {
          if (m.child.gone[i]) continue;
          SolvedClasses::Man man{ChildLetter(l, m, i), i};
          (l.colour[i] == kWhite ? whiteMen : blackMen).push_back(man);
        }
        route = solved.RouteOf(whiteMen, blackMen);
        routeMade[key] = true;
      }
      int v = 0;
      if (route.values != nullptr) {
        std::uint64_t child =
            static_cast<std::uint64_t>(route.flip ? 1 - m.child.side : m.child.side);
        for (int j = 0; j < route.men; ++j) {
          const int s = m.child.sq[route.source[j]];
          child = child * 64 + static_cast<std::uint64_t>(route.flip ? s ^ 56 : s);
        }
        v = route.values[child];
      }
      if (v == 0) {
        drawOut = true;
      } else if (((v - 1) & 1) != 0) {
        longestLoss = std::max(longestLoss, v);  // the opponent wins in v - 1 plies
      } else {
        bestWin = std::min(bestWin, v);  // the opponent is mated in v - 1 plies
      }
    });
    if (!anyMove) {
      values[index] = Attacked(l, p, p.sq[l.king[p.side]], 1 - p.side) ? 1 : 0;
      counts[index] = kCannotLose;
    } else if (bestWin < 1000) {
      counts[index] = kCannotLose;
      exits[index] = static_cast<std::uint8_t>(bestWin + 1);
      lastLevel = std::max(lastLevel, bestWin);
    } else if (drawOut) {
      counts[index] = kCannotLose;
    } else {
      counts[index] = static_cast<std::uint8_t>(inClass);
      if (longestLoss >= 0) exits[index] = static_cast<std::uint8_t>(longestLoss + 1);
      if (inClass == 0) {
        values[index] = exits[index];
        lastLevel = std::max(lastLevel, longestLoss);
      }
    }
  }

  // Level by level: the positions decided at n plies decide their
  // predecessors, a loss making a win in n + 1, a win taking away one of the
  // moves that could still save them.
  for (int n = 0; n <= lastLevel + 1 && n < 250; ++n) {
    const std::uint8_t mark = static_cast<std::uint8_t>(n + 1);
    for (std::uint64_t index = 0; index < l.size; ++index) {
      std::uint8_t v = values[index];
      if (v == 0 && (n & 1) != 0 && counts[index] == kCannotLose && exits[index] == mark) {
        values[index] = v = mark;
      }
      if (v != mark) continue;
      report.longestWin = std::max(report.longestWin, (n & 1) != 0 ? n : 0);
      Pos p;
      Decode(l, index, p);
      ForEachPredecessor(l, p, values, [&](std::uint64_t q) {
        if (values[q] != 0) return;
        if ((n & 1) == 0) {
          values[q] = static_cast<std::uint8_t>(n + 2);
          lastLevel = std::max(lastLevel, n + 1);
          return;
        }
        if (counts[q] == kCannotLose) return;
        if (--counts[q] != 0) return;
        const int loss = std::max(n + 1, exits[q] != 0 ? exits[q] - 1 : 0);
        values[q] = static_cast<std::uint8_t>(loss + 1);
        lastLevel = std::max(lastLevel, loss);
      });
    }
  }
  counts = {};
  exits = {};

  // The tables: for each side with material, "does it win, in how many of
  // its own moves", with that side as the upper-case side.
  for (int upper = kWhite; upper <= kBlack; ++upper) {
    const std::string& upperMen = upper == kWhite ? material.white : material.black;
    if (upperMen.empty()) continue;
    if (upper == kBlack && material.black == material.white) continue;
    TableImage images[2];  // [0] upper side to move, [1] lower side to move
    std::vector<std::uint8_t> written[2];
    for (int t = 0; t < 2; ++t) {
      VazePosition probe;
      int k = 0;
      probe.pieces[k++] = 'K';
      for (char c : upperMen)
        probe.pieces[k++] = c;
      probe.pieces[k++] = 'k';
      for (char c : upper == kWhite ? material.black : material.white)
        probe.pieces[k++] = static_cast<char>(c - 'A' + 'a');
      probe.upperToMove = t == 0 ? 1 : 0;
      images[t].signature = tb::VazeSignature(probe);
      images[t].name = tb::TablebaseFileName(images[t].signature);
      const std::uint64_t size = tb::VazeTableSize(images[t].signature, l.men);
      images[t].bytes.assign(size, 255);
      written[t].assign(size, 0);
    }
    for (std::uint64_t index = 0; index < l.size; ++index) {
      const std::uint8_t v = values[index];
      if (v == kNoPosition) continue;
      Pos p;
      Decode(l, index, p);
      VazePosition probe;
      for (int i = 0; i < l.men; ++i) {
        const char letter = kKindLetters[l.kind[i]];
        probe.pieces[i] = l.colour[i] == kWhite ? letter : static_cast<char>(letter - 'A' + 'a');
        probe.squares[i] = static_cast<std::uint8_t>(p.sq[i]);
      }
      probe.upperToMove = p.side == kWhite ? 1 : 0;
      if (p.ep >= 0) probe.enPassant = l.colour[p.ep] == kWhite ? p.sq[p.ep] - 8 : p.sq[p.ep] + 8;
      if (upper == kBlack) probe = tb::VazeSwapColours(probe);
      tb::VazeIndex(probe);
      const int t = probe.upperToMove != 0 ? 0 : 1;
      const int plies = v - 1;
      std::uint8_t byte = 255;
      if (v != 0) {
        const bool moverWins = (plies & 1) != 0;
        if (t == 0 && moverWins) byte = static_cast<std::uint8_t>((plies + 1) / 2);
        if (t == 1 && !moverWins) byte = static_cast<std::uint8_t>(plies / 2);
      }
      TableImage& image = images[t];
      if (written[t][probe.offset] != 0 && image.bytes[probe.offset] != byte) ++report.mismatches;
      written[t][probe.offset] = 1;
      image.bytes[probe.offset] = byte;
    }
    for (TableImage& image : images)
      tables.push_back(std::move(image));
  }
  return values;
}

}  // namespace qv::tbgen
