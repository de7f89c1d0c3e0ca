/*
 * Picks a chess move by iterative-deepening alpha-beta search, or proves a forced mate by a
 * separate yes/no search. Run orders the root moves and calls RootSearch for growing depths; that
 * descends through SearchNode into Quiesce, and scores come back negated at each ply. Helper
 * threads execute the same Run on their own positions and pass results through the shared hash
 * table. Prepare has to precede Run and SolveMate, as neither resets the clock, the stop flag or
 * the node count. Once stop_ is set, returned values mean nothing, so it is tested before a score
 * is used.
 */
#include "corvid/search.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <random>
#include <thread>

#include "corvid/time_budget.h"

namespace corvid {

namespace {

// Late-move reductions in plies, indexed by depth and move number; lookups cap both at 63. Row and
// column 0 stay zero.
int gReduction[64][64];

void InitReductions() {
  static bool done = false;
  if (done) return;
  // Starts at 1 because log(0) is not finite. Depth 10 and move 10 give 0.75 + 2.303 * 2.303 /
  // 2.25 = 3.1, cut to 3.
  for (int d = 1; d < 64; ++d)
    for (int m = 1; m < 64; ++m)
      gReduction[d][m] = int(0.75 + std::log(d) * std::log(m) / 2.25);
  done = true;
}

// Search scores count mate distance from the root, table entries from the stored node, since one
// position can be reached at different plies. A score of kMate - 7 found at ply 3 is stored as
// kMate - 4; FromTable at ply 5 turns it into kMate - 9.
int ToTable(int score, int ply) {
  if (score >= kMateBound) return score + ply;
  if (score <= -kMateBound) return score - ply;
  return score;
}
int FromTable(int score, int ply) {
  if (score >= kMateBound) return score - ply;
  if (score <= -kMateBound) return score + ply;
  return score;
}

const int kVictimValue[7] = {100, 320, 330, 500, 950, 0, 0};

// Gives each depth of the mate search its own keys, apart from the plain position keys of the
// normal search. MateSearch relies on this: it accepts a hit without comparing depths.
uint64_t MateSalt(int depth) {
  uint64_t z = 0xA5A5F00DCAFEULL * uint64_t(depth + 1);
  z = (z ^ (z >> 29)) * 0xBF58476D1CE4E5B9ULL;
  return z ^ (z >> 32) ^ 0x7F4A7C159E3779B9ULL;
}

// True with at most one knight or bishop on the whole board. One minor each counts as two and is
// still played on.
bool InsufficientMaterial(const Position& pos) {
  for (int c = 0; c < 2; ++c)
    if (pos.Pieces(c, kPawn) || pos.Pieces(c, kRook) || pos.Pieces(c, kQueen)) return false;
  int minors = 0;
  for (int c = 0; c < 2; ++c)
    minors += PopCount(pos.Pieces(c, kKnight) | pos.Pieces(c, kBishop));
  return minors <= 1;
}

}  // namespace

// Bits 0-31 hold the move, 32-47 the score, 48-55 the depth and 56-63 the flags. The casts through
// unsigned types stop a negative score or depth from sign-extending over the fields above it.
uint64_t HashTable::Pack(const Entry& e) {
  return uint64_t(e.move) | uint64_t(uint16_t(e.score)) << 32 | uint64_t(uint8_t(e.depth)) << 48 |
         uint64_t(e.flags) << 56;
}

HashTable::Entry HashTable::Unpack(uint64_t data) {
  Entry e;
  e.move = Move(data & 0xFFFFFFFFu);
  e.score = int16_t(uint16_t(data >> 32));
  e.depth = int8_t(uint8_t(data >> 48));
  e.flags = uint8_t(data >> 56);
  return e;
}

// Takes the largest power of two of buckets that fits, so that key & mask_ can serve as the index,
// but at least 64 even if that exceeds bytes. The old array is freed with its entries, so no
// search may be running.
void HashTable::Resize(size_t bytes) {
  size_t n = 1;
  while (n * 2 * sizeof(Bucket) <= bytes)
    n *= 2;
  if (n < 64) n = 64;
  table_ = std::make_unique<Bucket[]>(n);
  size_ = n;
  mask_ = n - 1;
}

void HashTable::Clear() {
  for (size_t i = 0; i < size_; ++i)
    for (Slot& slot : table_[i].slots) {
      slot.check.store(0, std::memory_order_relaxed);
      slot.data.store(0, std::memory_order_relaxed);
    }
}

// The check word holds key ^ data, so a slot half written by another thread fails the comparison
// instead of yielding a mixed entry; no lock is needed. On a false return, out may still have been
// overwritten.
bool HashTable::Probe(uint64_t key, Entry& out) const {
  if (size_ == 0) return false;
  for (const Slot& slot : table_[key & mask_].slots) {
    uint64_t data = slot.data.load(std::memory_order_relaxed);
    if ((slot.check.load(std::memory_order_relaxed) ^ data) != key) continue;
    out = Unpack(data);
    // An empty slot is all zero and would match key 0; its zero bound gives it away.
    if ((out.flags & 3) != 0) return true;
  }
  return false;
}

void HashTable::Store(uint64_t key, Move move, int score, int depth, Bound bound) {
  if (size_ == 0) return;
  Bucket& bucket = table_[key & mask_];
  uint8_t age = age_.load(std::memory_order_relaxed);
  // The position's own slot if it has one, else the one least worth keeping.
  Slot* target = nullptr;
  int leastWorth = INT_MAX;
  for (Slot& slot : bucket.slots) {
    uint64_t oldData = slot.data.load(std::memory_order_relaxed);
    Entry old = Unpack(oldData);
    if ((slot.check.load(std::memory_order_relaxed) ^ oldData) == key) {
      // A result without a best move keeps the older move, which is still useful for ordering.
      if (move == kNoMove) move = old.move;
      target = &slot;
      break;
    }
    // Each search of age costs an entry eight plies of depth: depth 20 from two searches ago is
    // worth 4. The mask handles the wrap of the six-bit age, so age 1 against 63 is a distance of
    // 2. Empty slots go first.
    int worth = (old.flags & 3) == 0 ? INT_MIN : old.depth - 8 * ((age - (old.flags >> 2)) & 63);
    if (worth < leastWorth) {
      leastWorth = worth;
      target = &slot;
    }
  }
  Entry e;
  e.move = move;
  e.score = int16_t(score);
  e.depth = int8_t(std::clamp(depth, -1, 127));
  e.flags = uint8_t((age << 2) | bound);
  uint64_t data = Pack(e);
  target->data.store(data, std::memory_order_relaxed);
  target->check.store(key ^ data, std::memory_order_relaxed);
}

// A helper of a multi-threaded search: a searcher on the main one's table, its
// own copy of the position and the thread it runs on.
struct Searcher::Helper {
  // A hash size of 0 leaves the helper's own table unallocated; its probes and stores go to the
  // shared one.
  Helper(HashTable& table, size_t maxCacheBytes, int id) : searcher(0, maxCacheBytes) {
    searcher.table_ = &table;
    searcher.helperId_ = id;
  }
  Searcher searcher;
  Position pos;
  std::thread thread;
};

Searcher::Searcher(size_t hashBytes, size_t maxCacheBytes) : maxCacheBytes_(maxCacheBytes) {
  InitReductions();
  // A limit of 0 means no cap. Halving keeps a power-of-two slot count a power of two, which
  // CachedEval's index mask depends on.
  if (maxCacheBytes > 0)
    while (evalCacheSlots_ > 1 && evalCacheSlots_ * sizeof(EvalSlot) > maxCacheBytes)
      evalCacheSlots_ /= 2;
  params_.hashBytes = hashBytes;
  if (hashBytes > 0) tt_.Resize(hashBytes);
}

// Defined here because destroying helpers_ needs the complete Helper type.
Searcher::~Searcher() = default;

// The count includes the calling thread, so 4 threads make three helpers with ids 1 to 3. Existing
// helpers are kept when the number grows. Not to be called during a search, since dropping a
// helper destroys its thread object.
void Searcher::SetThreads(int threads) {
  size_t helpers = size_t(std::clamp(threads, 1, kMaxThreads) - 1);
  helpers_.resize(std::min(helpers, helpers_.size()));
  while (helpers_.size() < helpers)
    helpers_.push_back(std::make_unique<Helper>(*table_, maxCacheBytes_, int(helpers_.size()) + 1));
}

uint64_t Searcher::TotalNodes() const {
  uint64_t n = nodes_.load();
  for (const auto& h : helpers_)
    n += h->searcher.nodes_.load();
  return n;
}

int64_t Searcher::ElapsedMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start_)
      .count();
}

// A maxNodes of 0 and a negative hardMs mean no limit. The node limit looks at this searcher's own
// count, not at the helpers'.
bool Searcher::CheckTime() {
  if (limits_.maxNodes && nodes_ >= limits_.maxNodes) return true;
  if (limits_.hardMs >= 0 && ElapsedMs() >= limits_.hardMs) return true;
  return false;
}

// Scores are from the side to move's view, so contempt changes sign with it: at contempt 50 a draw
// is -50 with our side to move and +50 with the opponent to move, the same verdict after negation.
int Searcher::DrawScore() const {
  int c = std::clamp(params_.contempt, -1000, 1000);
  return pos_->SideToMove() == ownColor_ ? -c : c;
}

std::string Searcher::StatusLine() const {
  int64_t cs = active_ ? ElapsedMs() / 10 : 0;
  char buf[96];
  // The fourth number is the root moves still to come: index 4 of 30 leaves 25.
  std::snprintf(buf, sizeof(buf), "stat01: %lld %llu %d %d %d", static_cast<long long>(cs),
                static_cast<unsigned long long>(TotalNodes()), depthNow_.load(),
                std::max(0, rootCount_.load() - rootIndex_.load() - 1), rootCount_.load());
  std::string s = buf;
  Move m = rootMoveNow_.load();
  if (m != kNoMove) s += ' ';
  s += MoveToText(m);
  return s;
}

// Puts the moves in bands: hash move, captures and queen promotions that don't lose material, two
// killers, quiet moves by history, losing captures, under-promotions. History stays within about
// 16384 either way, far from the neighbouring bands. Quiesce relies on the last two bands being
// negative.
void Searcher::ScoreMoves(MoveList& list, Move ttMove, int ply) {
  const Position& pos = *pos_;
  int us = pos.SideToMove();
  for (int i = 0; i < list.count; ++i) {
    Move m = list.moves[i];
    int victim = pos.PieceOn(ToSq(m));
    int s;
    if (m == ttMove) {
      s = 30000000;
    } else if (victim != kNoPiece || KindOf(m) == kMoveEnPassant || PromoOf(m)) {
      int v = victim != kNoPiece ? kVictimValue[TypeOf(victim)] : 100;
      if (PromoOf(m)) v += kVictimValue[PromoOf(m)];
      // The factor of 10 lets the victim decide; the attacker's type only breaks ties, so a pawn
      // taking a rook comes before a queen taking it.
      int mvvlva = v * 10 - TypeOf(pos.PieceOn(FromSq(m)));
      bool good = PromoOf(m) == kQueen || pos.See(m) >= 0;
      s = good ? 20000000 + mvvlva : -20000000 + mvvlva;
      if (PromoOf(m) && PromoOf(m) != kQueen) s = -30000000;
    } else if (m == killers_[ply][0]) {
      s = 15000000;
    } else if (m == killers_[ply][1]) {
      s = 14999000;
    } else {
      s = history_[us][FromSq(m)][ToSq(m)];
    }
    list.scores[i] = s;
  }
}

// One step of a selection sort, which saves sorting the rest when an early move cuts off. Scores
// are swapped along with moves, so scores[i] belongs to the returned move; callers read it.
static Move PickNext(MoveList& list, int i) {
  int best = i;
  for (int j = i + 1; j < list.count; ++j)
    if (list.scores[j] > list.scores[best]) best = j;
  std::swap(list.moves[i], list.moves[best]);
  std::swap(list.scores[i], list.scores[best]);
  return list.moves[i];
}

// Call it with the node's own position on the board, after UnmakeMove, because the table is
// indexed by the side to move.
void Searcher::UpdateHistory(Move m, int bonus, int ply) {
  int us = pos_->SideToMove();
  int& h = history_[us][FromSq(m)][ToSq(m)];
  // The pull back towards zero grows with h and holds it within 16384 as long as the bonus is no
  // larger than that. From 8000, a bonus of 100 adds 100 - 48 = 52.
  h += bonus - h * std::abs(bonus) / 16384;
  // The test keeps one move from filling both killer slots.
  if (bonus > 0 && killers_[ply][0] != m) {
    killers_[ply][1] = killers_[ply][0];
    killers_[ply][0] = m;
  }
}

// A new best move at this ply: it heads the line the next ply found.
void Searcher::UpdatePv(Move m, int ply) {
  // Both indices are absolute plies, and pvLen_ is an end index rather than a count: pvLen_[ply]
  // == ply is an empty line.
  pv_[ply][ply] = m;
  for (int j = ply + 1; j < pvLen_[ply + 1]; ++j)
    pv_[ply][j] = pv_[ply + 1][j];
  pvLen_[ply] = pvLen_[ply + 1];
}

// Plays out captures until the position is calm enough for the static score. In check it tries all
// evasions instead, since standing pat would ignore the threat. The result may lie outside alpha
// and beta.
int Searcher::Quiesce(int alpha, int beta, int ply) {
  Position& pos = *pos_;
  pvLen_[ply] = ply;
  ++nodes_;
  // Reading the clock is slow, so limits are looked at once in 1024 nodes and can be overrun by
  // that much.
  if ((nodes_ & 1023) == 0 && CheckTime()) stop_ = true;
  if (stop_) return 0;
  if (ply > seldepth_) seldepth_ = ply;
  if (pos.HalfmoveClock() >= 100 || InsufficientMaterial(pos)) return DrawScore();
  bool inCheck = pos.InCheck();
  if (ply >= kMaxPly) return inCheck ? 0 : CachedEval();
  Move ttMove = kNoMove;
  if (HashTable::Entry e; table_->Probe(pos.Key(), e)) {
    ttMove = e.move;
    int s = FromTable(e.score, ply);
    int bound = e.flags & 3;
    // No depth comparison is needed, as an entry from any deeper search is good enough here.
    if (bound == HashTable::kExact || (bound == HashTable::kLower && s >= beta) ||
        (bound == HashTable::kUpper && s <= alpha))
      return s;
  }
  int origAlpha = alpha;
  int bestScore;
  MoveList list;
  int standPat = 0;
  if (inCheck) {
    bestScore = -kMate + ply;
    pos.GenerateMoves(list);
  } else {
    standPat = CachedEval();
    // Captures are optional, so the side to move can count on at least the static score.
    if (standPat >= beta) return standPat;
    if (standPat > alpha) alpha = standPat;
    bestScore = standPat;
    pos.GenerateCaptures(list);
  }
  ScoreMoves(list, ttMove, std::min(ply, kMaxPly));
  Move bestMove = kNoMove;
  for (int i = 0; i < list.count; ++i) {
    Move m = PickNext(list, i);
    if (!inCheck) {
      // Moves come in falling order, so the first negative score ends the loop.
      if (list.scores[i] < 0) break;  // losing captures and under-promotions
      int victim = pos.PieceOn(ToSq(m));
      int gain = victim != kNoPiece ? kVictimValue[TypeOf(victim)] : 100;
      // Skips captures that can't reach alpha even with 200 to spare. With standPat 0 and alpha
      // 400, winning a pawn gives 300 and is skipped; a knight gives 520 and is tried.
      if (!PromoOf(m) && standPat + gain + 200 < alpha) continue;
    }
    // The generator's moves may leave the king in check; MakeMove then returns false and there is
    // nothing to unmake.
    if (!pos.MakeMove(m)) continue;
    int score = -Quiesce(-beta, -alpha, ply + 1);
    pos.UnmakeMove();
    if (stop_) return 0;
    if (score > bestScore) {
      bestScore = score;
      if (score > alpha) {
        alpha = score;
        bestMove = m;
        UpdatePv(m, ply);
        if (score >= beta) break;
      }
    }
  }
  // Compared with the original alpha, since standing pat or a capture may have raised alpha since.
  // A score not above it is only an upper bound.
  HashTable::Bound bound = bestScore >= beta       ? HashTable::kLower
                           : bestScore > origAlpha ? HashTable::kExact
                                                   : HashTable::kUpper;
  table_->Store(pos.Key(), bestMove, ToTable(bestScore, ply), 0, bound);
  return bestScore;
}

// One slot per index, with newer positions overwriting older ones. Run must have sized the cache
// first, and the size must be a power of two for the mask.
int Searcher::CachedEval() {
  uint64_t key = pos_->Key();
  EvalSlot& slot = evalCache_[key & (evalCache_.size() - 1)];
  if (slot.key == key) return slot.score;
  int score = eval_.Evaluate(*pos_);
  slot.key = key;
  slot.score = score;
  return score;
}

// cutNode marks a node off the principal line expected to fail high: the
// null-window search of a later move, or a cut node's grandchild.
int Searcher::SearchNode(int depth, int alpha, int beta, int ply, bool allowNull, Move excluded,
                         bool cutNode) {
  Position& pos = *pos_;
  bool pvNode = beta - alpha > 1;
  pvLen_[ply] = ply;
  if (stop_) return 0;
  // Comes before the table probe: an entry knows nothing of the moves that led here, so it can't
  // show a repetition or the move counter.
  if (pos.HalfmoveClock() >= 100 || pos.IsRepetition() || InsufficientMaterial(pos))
    return DrawScore();
  // Clamps the window to the scores still possible: mated here at worst, mating with the next move
  // at best. At ply 6 the best is kMate - 7, so with alpha already at kMate - 5 the node returns
  // at once.
  alpha = std::max(alpha, -kMate + ply);
  beta = std::min(beta, kMate - ply - 1);
  if (alpha >= beta) return alpha;
  bool inCheck = pos.InCheck();
  // The ply limit keeps long series of checks from extending without end; at root depth 5 it is
  // ply 18.
  if (inCheck && ply < 2 * rootDepth_ + 8) ++depth;
  // Leaves before the node is counted, because Quiesce counts it itself.
  if (depth <= 0) return Quiesce(alpha, beta, ply);
  if (ply >= kMaxPly) return CachedEval();
  ++nodes_;
  if ((nodes_ & 1023) == 0 && CheckTime()) stop_ = true;
  if (stop_) return 0;
  if (ply > seldepth_) seldepth_ = ply;

  // A search that leaves one move out (the singular test below) neither takes
  // nor leaves a table entry: the entry is the full node's.
  Move ttMove = kNoMove;
  int ttScore = 0, ttDepth = -1, ttBound = HashTable::kNone;
  if (HashTable::Entry e; excluded == kNoMove && table_->Probe(pos.Key(), e)) {
    ttMove = e.move;
    ttScore = FromTable(e.score, ply);
    ttDepth = e.depth;
    ttBound = e.flags & 3;
    // Nodes with an open window are searched anyway, so that their principal line gets filled in.
    if (!pvNode && e.depth >= depth &&
        (ttBound == HashTable::kExact || (ttBound == HashTable::kLower && ttScore >= beta) ||
         (ttBound == HashTable::kUpper && ttScore <= alpha)))
      return ttScore;
  }

  int sel = params_.selectivity;
  int staticEval = inCheck ? -kInfinite : CachedEval();
  if (!pvNode && !inCheck && sel > 0 && excluded == kNoMove) {
    // Reverse futility: far above beta at low depth.
    int rfpDepth = 3 + sel / 2;
    // Higher selectivity narrows the margin and lets the test reach deeper. At selectivity 6 it is
    // 85 a ply, so depth 3 needs a static score 255 above beta.
    int margin = 85 * depth * 24 / (18 + sel);
    if (depth <= rfpDepth && staticEval - margin >= beta && std::abs(beta) < kMateBound)
      return staticEval;
    // Razoring: far below alpha near the leaves, only a capture could help.
    if (depth <= 2 && staticEval + 200 + 150 * depth < alpha) {
      // The static score is not taken on its own; a null-window capture search has to confirm the
      // failure.
      int q = Quiesce(alpha, alpha + 1, ply);
      if (stop_) return 0;
      if (q <= alpha) return q;
    }
    // Null move.
    if (allowNull && depth >= 2 && staticEval >= beta && pos.HasNonPawnMaterial(pos.SideToMove())) {
      // Depth 8, selectivity 6 and a static score 450 above beta give r = 2 + 2 + 2 = 6, leaving a
      // search of depth 1.
      int r = 2 + depth / (sel >= 3 ? 4 : 6) + std::min(3, (staticEval - beta) / 200) +
              (sel >= 10 ? 1 : 0);
      pos.MakeNullMove();
      int score = -SearchNode(depth - 1 - r, -beta, -beta + 1, ply + 1, false, kNoMove, !cutNode);
      pos.UnmakeNullMove();
      if (stop_) return 0;
      if (score >= beta) {
        // A mate found after passing is not proven for real play, so only beta is claimed.
        if (score >= kMateBound) score = beta;
        // Deep cutoffs are checked by a reduced search without the null move,
        // which catches the zugzwang positions where passing is best.
        if (depth < 10) return score;
        int verified = SearchNode(depth - 1 - r, beta - 1, beta, ply, false, kNoMove, false);
        if (stop_) return 0;
        if (verified >= beta) return score;
      }
    }
  }
  // Internal reduction when a deep node has no hash move.
  if (ttMove == kNoMove && depth >= 6 && sel > 0) --depth;

  // Singular extension: when every other move falls well short of the hash
  // move's score, the hash move is searched one ply deeper. When even the
  // others reach beta, the node fails high without the full search; when they
  // come close and the hash move's score is above beta anyway, the hash move
  // is searched one ply shallower.
  int singularExtension = 0;
  // The hash score must be exact or a lower bound and come from a nearly as deep search, or
  // falling short of it would mean little. The ply limit bounds how far extensions can add up.
  if (depth >= 7 && excluded == kNoMove && ttMove != kNoMove && sel > 0 &&
      ttBound != HashTable::kUpper && ttDepth >= depth - 3 && std::abs(ttScore) < kMateBound &&
      ply < 2 * rootDepth_) {
    // At depth 8 with a hash score of 50, the others are searched to depth 3 against 50 - 12 = 38.
    int singularBeta = ttScore - 3 * depth / 2;
    int score =
        SearchNode((depth - 1) / 2, singularBeta - 1, singularBeta, ply, false, ttMove, cutNode);
    if (stop_) return 0;
    // The inner search ran at this same ply and may have left its own line here.
    pvLen_[ply] = ply;
    if (score < singularBeta)
      singularExtension = 1;
    else if (singularBeta >= beta)
      return singularBeta;
    else if (ttScore >= beta)
      singularExtension = -1;
  }

  MoveList list;
  pos.GenerateMoves(list);
  ScoreMoves(list, ttMove, ply);
  int legal = 0, quiets = 0;
  int bestScore = -kInfinite;
  Move bestMove = kNoMove;
  int origAlpha = alpha;
  Move triedQuiets[64];
  int triedCount = 0;
  // Depth 3 at selectivity 6 allows 12 * 8 / 8 + 2 = 14 quiet moves. Without selectivity the limit
  // is out of reach.
  int lmpLimit = sel > 0 ? (3 + depth * depth) * 8 / (2 + sel) + 2 : 1000;
  for (int i = 0; i < list.count; ++i) {
    Move m = PickNext(list, i);
    if (m == excluded) continue;
    bool quiet = pos.PieceOn(ToSq(m)) == kNoPiece && KindOf(m) != kMoveEnPassant && !PromoOf(m);
    // Moves that lose material by exchange are not worth a look near the leaves.
    if (!pvNode && !inCheck && sel > 0 && depth <= 5 && legal > 0 && bestScore > -kMateBound &&
        m != ttMove && pos.See(m) < (quiet ? -60 : -100) * depth)
      continue;
    if (!pos.MakeMove(m)) continue;
    ++legal;
    // The move is already made, so this asks about the opponent's king.
    bool givesCheck = pos.InCheck();
    if (quiet) ++quiets;
    // Needs a searched move that doesn't get mated, so skipping can't turn a playable position
    // into a loss. Skipped moves are already in legal, which keeps the node from passing for mate
    // or stalemate.
    if (!pvNode && !inCheck && quiet && !givesCheck && sel > 0 && bestScore > -kMateBound &&
        m != killers_[ply][0]) {
      if (depth <= 4 && quiets > lmpLimit) {
        pos.UnmakeMove();
        continue;
      }
      if (depth <= 3 && staticEval + 100 + 90 * depth <= alpha) {
        pos.UnmakeMove();
        continue;
      }
    }
    int newDepth = depth - 1 + (m == ttMove ? singularExtension : 0);
    int score;
    // The first legal move gets the full window; later ones only have to be shown no better than
    // alpha.
    if (legal == 1) {
      score = -SearchNode(newDepth, -beta, -alpha, ply + 1, true, kNoMove, !pvNode && !cutNode);
    } else {
      int r = 0;
      if (depth >= 3 && quiet && !givesCheck && !inCheck && lmrScale_ > 0) {
        r = gReduction[std::min(depth, 63)][std::min(legal, 63)] * lmrScale_ / 100;
        if (pvNode) --r;
        if (m == killers_[ply][0] || m == killers_[ply][1]) --r;
        if (cutNode) ++r;
        // The side to move has flipped with the move, hence the ^ 1 to reach the mover's table.
        int h = history_[pos.SideToMove() ^ 1][FromSq(m)][ToSq(m)];
        r -= h / 6000;
        // Leaves at least one ply of normal search. Depth 10, move 10 at scale 100 starts from 3;
        // a cut node makes it 4, and a history of 12000 brings it to 2.
        r = std::clamp(r, 0, newDepth - 1);
      }
      score = -SearchNode(newDepth - r, -alpha - 1, -alpha, ply + 1, true, kNoMove, true);
      // A reduced search that beats alpha is repeated at full depth before it is believed.
      if (score > alpha && r > 0)
        score = -SearchNode(newDepth, -alpha - 1, -alpha, ply + 1, true, kNoMove, !cutNode);
      // Possible only with an open window, where the null-window result is just a bound and the
      // real score is needed.
      if (score > alpha && score < beta)
        score = -SearchNode(newDepth, -beta, -alpha, ply + 1, true, kNoMove, false);
    }
    pos.UnmakeMove();
    if (stop_) return 0;
    if (score > bestScore) {
      bestScore = score;
      if (score > alpha) {
        alpha = score;
        bestMove = m;
        UpdatePv(m, ply);
        if (score >= beta) {
          if (quiet) {
            UpdateHistory(m, depth * depth, ply);
            // Quiet moves searched before the cutoff lose what the cutting move gains. That move
            // is not in the list yet, as it is added only after this block.
            for (int k = 0; k < triedCount; ++k)
              UpdateHistory(triedQuiets[k], -depth * depth, ply);
          }
          break;
        }
      }
    }
    if (quiet && triedCount < 64) triedQuiets[triedCount++] = m;
  }
  if (legal == 0) {
    if (excluded != kNoMove) return alpha;  // the left-out move was the only one
    return inCheck ? -kMate + ply : DrawScore();
  }
  if (excluded != kNoMove) return bestScore;
  HashTable::Bound bound = bestScore >= beta       ? HashTable::kLower
                           : bestScore > origAlpha ? HashTable::kExact
                                                   : HashTable::kUpper;
  table_->Store(pos.Key(), bestMove, ToTable(bestScore, ply), depth, bound);
  return bestScore;
}

// Searches the root moves from pvIdx on; those before it are lines already settled at this depth.
// Root moves are known to be legal, so MakeMove's result is not checked.
int Searcher::RootSearch(int depth, int alpha, int beta, int pvIdx) {
  Position& pos = *pos_;
  int bestScore = -kInfinite;
  for (size_t i = size_t(pvIdx); i < root_.size(); ++i) {
    RootMove& rm = root_[i];
    rootIndex_ = int(i);
    rootMoveNow_ = rm.move;
    pos.MakeMove(rm.move);
    int score;
    if (i == size_t(pvIdx)) {
      score = -SearchNode(depth - 1, -beta, -alpha, 1, true, kNoMove, false);
    } else {
      int r = 0;
      bool quiet = pos.CapturedPieceOfLast() == kNoPiece && !PromoOf(rm.move);
      if (depth >= 4 && quiet && !pos.InCheck() && lmrScale_ > 0 && i >= 4)
        r = std::clamp(gReduction[std::min(depth, 63)][std::min(int(i), 63)] * lmrScale_ / 100 - 1,
                       0, depth - 2);
      score = -SearchNode(depth - 1 - r, -alpha - 1, -alpha, 1, true, kNoMove, true);
      if (score > alpha && r > 0)
        score = -SearchNode(depth - 1, -alpha - 1, -alpha, 1, true, kNoMove, true);
      if (score > alpha && score < beta)
        score = -SearchNode(depth - 1, -beta, -alpha, 1, true, kNoMove, false);
    }
    pos.UnmakeMove();
    // Scores already written to root_ stay, and Run may use them from an unfinished iteration.
    if (stop_) return bestScore;
    if (score > bestScore) bestScore = score;
    // The first move gets a score and a line even when it fails low. Others that don't beat alpha
    // have only a bound, so they get -kInfinite and the stable sort leaves them in their old
    // order.
    if (score > alpha || i == size_t(pvIdx)) {
      rm.score = score;
      rm.pv.assign(1, rm.move);
      for (int j = 1; j < pvLen_[1]; ++j)
        rm.pv.push_back(pv_[1][j]);
      if (score > alpha) alpha = score;
      if (score >= beta) return score;
    } else {
      rm.score = -kInfinite;
    }
  }
  return bestScore;
}

void Searcher::ReportLine(int depth, int lines, const Output& out) {
  if (!post_) return;
  int64_t cs = ElapsedMs() / 10;
  for (int i = 0; i < lines && size_t(i) < root_.size(); ++i) {
    const RootMove& rm = root_[i];
    int score = rm.score == -kInfinite ? rm.prevScore : rm.score;
    // The first number packs two depths: depth 12 with a deepest ply of 20 prints 20012.
    std::string line = std::to_string(std::max(seldepth_, depth) * 1000 + depth) + " " +
                       std::to_string(score) + " " + std::to_string(cs) + " " +
                       std::to_string(TotalNodes());
    for (Move m : rm.pv) {
      line += ' ';
      line += MoveToText(m);
    }
    out(line);
  }
}

// Kept apart from Run so that a Stop arriving after this call but before Run starts is not lost.
void Searcher::Prepare() {
  start_ = std::chrono::steady_clock::now();
  stop_ = false;
  nodes_ = 0;
  for (auto& h : helpers_)
    h->searcher.nodes_ = 0;
  depthNow_ = 0;
  rootIndex_ = 0;
  rootCount_ = 0;
  rootMoveNow_ = kNoMove;
  active_ = true;
}

SearchResult Searcher::Run(Position& pos, const SearchLimits& limitsIn, int ownColor,
                           const Output& out) {
  pos_ = &pos;
  limits_ = limitsIn;
  ownColor_ = ownColor;
  seldepth_ = 0;
  eval_.Configure(params_, ownColor, noiseSeed_);
  if (evalCache_.empty()) evalCache_.resize(evalCacheSlots_);
  // The evaluator may have just been configured differently, so old scores can't be reused.
  std::fill(evalCache_.begin(), evalCache_.end(), EvalSlot{});
  // Only the main searcher advances the age; helpers doing so would age the shared entries several
  // times per search.
  if (helperId_ == 0) table_->NewSearch();
  // Selectivity 6 gives 100 percent of the reduction table; 15 and above are capped at 250.
  lmrScale_ = std::clamp(params_.selectivity * 100 / 6, 0, 250);
  for (auto& k : killers_)
    k[0] = k[1] = kNoMove;
  // Keeps a quarter of the earlier learning as a hint that new results soon outweigh.
  for (auto& side : history_)
    for (auto& from : side)
      for (int& h : from)
        h /= 4;

  SearchResult result;
  // The move generator needs both kings, and a side that could take the other
  // king has no chess move to look for: such a position gets no search.
  if (!pos.IsChessPosition()) {
    active_ = false;
    return result;
  }
  MoveList legal;
  pos.GenerateLegal(legal);
  root_.clear();
  for (int i = 0; i < legal.count; ++i)
    root_.push_back({legal.moves[i], -kInfinite, 0, {}});
  rootCount_ = int(root_.size());
  if (root_.empty()) {
    active_ = false;
    return result;
  }
  // Order the first iteration by the hash move and a quick capture estimate.
  Move ttMove = kNoMove;
  if (HashTable::Entry e; table_->Probe(pos.Key(), e)) ttMove = e.move;
  ScoreMoves(legal, ttMove, 0);
  // prevScore is borrowed for the first ordering and set back to zero below, because later code
  // reads it as a search score.
  for (auto& rm : root_)
    for (int i = 0; i < legal.count; ++i)
      if (legal.moves[i] == rm.move) rm.prevScore = legal.scores[i];
  std::stable_sort(root_.begin(), root_.end(),
                   [](const RootMove& a, const RootMove& b) { return a.prevScore > b.prevScore; });
  for (auto& rm : root_)
    rm.prevScore = 0;

  int strength = std::clamp(params_.strength, 0, 100);
  bool weakened = strength < 100 && !limits_.infinite;
  int maxDepth = std::clamp(limits_.maxDepth, 1, kMaxPly - 8);
  int multiPv = std::clamp(limits_.multiPv, 1, int(root_.size()));
  int reportLines = multiPv;
  if (weakened) {
    // Strength 50 gives depth 1 + 7 = 8 and about 40600 nodes; strength 0 gives depth 1 and 400
    // nodes.
    maxDepth = std::min(maxDepth, 1 + strength * 15 / 100);
    uint64_t nodeCap = uint64_t(400.0 * std::pow(2.0, strength / 7.5));
    if (!limits_.maxNodes || limits_.maxNodes > nodeCap) limits_.maxNodes = nodeCap;
    multiPv = std::min(4, int(root_.size()));
  }

  // Helpers search the same root on threads of their own until this search
  // ends; half of them start one ply deeper, so that the threads spread over
  // the depths and fill the shared table with different parts of the tree.
  bool helped = helperId_ == 0 && !weakened && !helpers_.empty();
  if (helped) {
    SearchLimits helperLimits;
    helperLimits.infinite = true;
    helperLimits.maxDepth = maxDepth;
    for (auto& h : helpers_) {
      h->searcher.SetParams(params_);
      h->searcher.SetNoiseSeed(noiseSeed_);
      h->searcher.SetPost(false);
      // Done on this thread before the helper's starts; otherwise its reset could wipe out the
      // Stop sent at the end.
      h->searcher.Prepare();
      h->pos = pos;
      h->thread = std::thread([helper = h.get(), helperLimits, own = ownColor_] {
        helper->searcher.Run(helper->pos, helperLimits, own, [](const std::string&) {});
      });
    }
  }

  Move lastBest = kNoMove;
  int stableIterations = 0;
  int bestScore = 0;  // the last finished iteration's
  for (int depth = 1 + (helperId_ & 1); depth <= maxDepth; ++depth) {
    rootDepth_ = depth;
    depthNow_ = depth;
    for (auto& rm : root_)
      rm.prevScore = rm.score == -kInfinite ? rm.prevScore : rm.score;
    for (int pvIdx = 0; pvIdx < multiPv; ++pvIdx) {
      int alpha = -kInfinite, beta = kInfinite;
      int delta = 20;
      int prev = root_[pvIdx].prevScore;
      // Starts with a narrow window around the last score, such as 10 to 50 for a score of 30.
      // Mate scores jump too much for this, and several lines are searched with the full window.
      if (depth >= 5 && multiPv == 1 && std::abs(prev) < kMateBound) {
        alpha = prev - delta;
        beta = prev + delta;
      }
      while (true) {
        // RootSearch can return early, so scores from an earlier try would otherwise be sorted as
        // if new.
        for (size_t i = size_t(pvIdx); i < root_.size(); ++i)
          root_[i].score = -kInfinite;
        int score = RootSearch(depth, alpha, beta, pvIdx);
        std::stable_sort(root_.begin() + pvIdx, root_.end(),
                         [](const RootMove& a, const RootMove& b) { return a.score > b.score; });
        if (stop_) break;
        if (score <= alpha && alpha > -kInfinite) {
          // From a window of 10 to 50, a score of 5 gives a new one of -15 to 30.
          beta = (alpha + beta) / 2;
          alpha = std::max(score - delta, -kInfinite);
        } else if (score >= beta && beta < kInfinite) {
          beta = std::min(score + delta, kInfinite);
        } else {
          break;
        }
        delta += delta;
        // Doubling from 20, the step passes 600 after the fifth miss, and the window then opens
        // fully.
        if (delta > 600) {
          alpha = -kInfinite;
          beta = kInfinite;
        }
      }
      if (stop_) break;
    }
    // After a stop in the first iteration there is no finished one to return to, so its partial
    // result goes through below.
    if (stop_ && depth > 1) {
      // A move that beat the finished iteration's best counts; otherwise keep the old order.
      if (root_[0].score == -kInfinite) {
        for (auto& rm : root_)
          rm.score = rm.prevScore;
      }
      break;
    }
    result.depth = depth;
    ReportLine(depth, weakened ? 1 : reportLines, out);
    if (root_[0].move == lastBest)
      ++stableIterations;
    else
      stableIterations = 0;
    lastBest = root_[0].move;
    const int lastScore = bestScore;
    bestScore = root_[0].score;
    // Skips the early exits below; such a search ends by Stop or at maxDepth.
    if (limits_.infinite) continue;
    if (stop_) break;
    if (root_.size() == 1 && depth >= 2) break;
    int64_t elapsed = ElapsedMs();
    if (limits_.softMs >= 0) {
      // A best move that has held for several iterations needs no more time;
      // one that just changed, or a score that fell since the last
      // iteration, earns more, up to the budget's stretch.
      double factor = stableIterations >= 3 ? 0.5 : stableIterations == 0 ? 1.2 : 0.8;
      // Positive when the score fell. With a best move that just changed and a drop of 60, the
      // factor is 1.2 * 1.6 = 1.92 before the cap.
      int drop = lastScore - root_[0].score;
      if (depth > 4 && drop > 15) factor *= drop > 50 ? 1.6 : 1.3;
      factor = std::min(factor, kMaxSoftStretch);
      if (elapsed > int64_t(double(limits_.softMs) * factor)) break;
    }
    // kMate minus the score is the mate's length in plies. A mate in 5 plies ends the search once
    // depth 15 is done, which leaves room for a shorter one to turn up.
    if (std::abs(root_[0].score) >= kMateBound &&
        depth > 2 * (kMate - std::abs(root_[0].score)) + 4)
      break;
    if (limits_.maxNodes && nodes_ >= limits_.maxNodes) break;
  }

  if (helped) {
    for (auto& h : helpers_) {
      // Helpers have no time limit and have to be told to stop; joining them all makes their
      // positions and counters free for the next search.
      h->searcher.Stop();
      h->thread.join();
    }
  }

  size_t pick = 0;
  if (weakened && root_.size() > 1) {
    // Choose among the best lines: the weaker the play, the larger the random push.
    static thread_local std::mt19937_64 rng(std::random_device{}());
    int lines = std::min(multiPv, int(root_.size()));
    int top = root_[0].score;
    int worst = root_[lines - 1].score;
    if (worst == -kInfinite) worst = top - 200;
    // Runs from 200 at strength 0 to 42 at strength 99, so the modulo below never sees zero.
    int weakness = 200 - strength * 8 / 5;
    int delta = std::min(top - worst, 120 + (100 - strength) * 3);
    int bestValue = -kInfinite * 4;
    for (int i = 0; i < lines; ++i) {
      if (root_[i].score == -kInfinite) continue;
      int push =
          (weakness * (top - root_[i].score) - delta * int(rng() % uint64_t(weakness))) / 128;
      int value = root_[i].score - push;
      if (value > bestValue) {
        bestValue = value;
        pick = size_t(i);
      }
    }
  }
  result.best = root_[pick].move;
  result.score = root_[pick].score == -kInfinite ? root_[pick].prevScore : root_[pick].score;
  if (root_[pick].pv.size() > 1) result.ponder = root_[pick].pv[1];
  active_ = false;
  return result;
}

// Tells whether the attacker can force mate within depth plies. Attacker nodes need one move that
// works, defender nodes need all replies to fail. False is also the answer after a stop, so it
// proves nothing then.
bool Searcher::MateSearch(int depth, int ply, bool attacker) {
  Position& pos = *pos_;
  ++nodes_;
  if ((nodes_ & 1023) == 0 && CheckTime()) stop_ = true;
  if (stop_) return false;
  if (ply > seldepth_) seldepth_ = ply;
  MoveList list;
  pos.GenerateMoves(list);
  if (!attacker) {
    // Defender: mated when no move escapes; every reply must lose.
    bool any = false;
    bool inCheck = pos.InCheck();
    for (int i = 0; i < list.count; ++i) {
      if (!pos.MakeMove(list.moves[i])) continue;
      any = true;
      bool lost = depth > 0 && MateSearch(depth - 1, ply + 1, true);
      pos.UnmakeMove();
      if (!lost) {
        // Try this refutation first next time at this ply.
        killers_[std::min(ply, kMaxPly)][0] = list.moves[i];
        return false;
      }
    }
    // With no legal move, check tells mate from stalemate, and stalemate is no success.
    return any ? true : inCheck;
  }
  if (depth <= 0) return false;
  uint64_t key = pos.Key() ^ MateSalt(depth);
  // The score field is used as a plain yes or no here, without mate-distance conversion.
  if (HashTable::Entry e; table_->Probe(key, e)) return e.score != 0;
  // Attacker: order checks first, then captures.
  for (int i = 0; i < list.count; ++i) {
    Move m = list.moves[i];
    int s = pos.PieceOn(ToSq(m)) != kNoPiece ? 1000 : 0;
    if (pos.GivesCheck(m)) s += 5000;
    list.scores[i] = s;
  }
  bool found = false;
  for (int i = 0; i < list.count && !found; ++i) {
    Move m = PickNext(list, i);
    if (depth == 1 && list.scores[i] < 5000) break;  // only a check can mate at once
    if (!pos.MakeMove(m)) continue;
    if (MateSearch(depth - 1, ply + 1, false)) found = true;
    pos.UnmakeMove();
    if (found) {
      if (!stop_) table_->Store(key, m, 1, depth, HashTable::kExact);
      return true;
    }
  }
  // A failure seen after a stop is unproven, and storing it would hide a mate from later searches.
  if (!stop_) table_->Store(key, kNoMove, 0, depth, HashTable::kExact);
  return false;
}

// Rebuilds the mating line by asking MateSearch again at each step, mostly answered from the
// table. The position is put back before returning; a stop leaves pv shorter or empty.
void Searcher::CollectMatePv(int depth, std::vector<Move>& pv) {
  Position& pos = *pos_;
  int made = 0;
  bool attacker = true;
  while (depth > 0) {
    MoveList list;
    pos.GenerateLegal(list);
    if (list.count == 0) break;
    Move chosen = kNoMove;
    if (attacker) {
      for (int i = 0; i < list.count && chosen == kNoMove; ++i) {
        pos.MakeMove(list.moves[i]);
        if (MateSearch(depth - 1, 1, false)) chosen = list.moves[i];
        pos.UnmakeMove();
      }
    } else {
      // The defence that lasts longest.
      int longest = -1;
      for (int i = 0; i < list.count; ++i) {
        pos.MakeMove(list.moves[i]);
        // Finds the fewest plies the attacker needs after this reply, in odd steps because the
        // attacker moves first and last.
        int need = 1;
        while (need < depth && !MateSearch(need, 1, true))
          need += 2;
        pos.UnmakeMove();
        if (need > longest) {
          longest = need;
          chosen = list.moves[i];
        }
      }
      // With the decrement below, the attacker gets exactly the plies the longest defence takes.
      // In a mate in 2 the depth runs 3, 2, 1, 0 and gives three moves.
      depth = longest + 1;
    }
    if (chosen == kNoMove || stop_) break;
    pos.MakeMove(chosen);
    ++made;
    pv.push_back(chosen);
    --depth;
    attacker = !attacker;
  }
  while (made--)
    pos.UnmakeMove();
}

SearchResult Searcher::SolveMate(Position& pos, int maxMoves, int64_t timeMs, const Output& out,
                                 uint64_t maxNodes) {
  pos_ = &pos;
  limits_ = SearchLimits{};
  limits_.hardMs = timeMs;
  limits_.maxNodes = maxNodes;
  seldepth_ = 0;
  solving_ = true;
  tt_.NewSearch();
  SearchResult result;
  MoveList legal;
  if (pos.IsChessPosition()) pos.GenerateLegal(legal);
  rootCount_ = legal.count;
  rootIndex_ = 0;
  if (legal.count > 0) {
    // Tries 1, 3, 5 and so on plies, so the first mate found is the shortest.
    for (int moves = 1; moves <= maxMoves; ++moves) {
      int plies = 2 * moves - 1;
      depthNow_ = plies;
      rootMoveNow_ = legal.moves[0];
      out(std::to_string(plies * 1000 + plies) + " 0 " + std::to_string(ElapsedMs() / 10) + " " +
          std::to_string(nodes_.load()) + " " + MoveToText(legal.moves[0]));
      bool found = MateSearch(plies, 0, true);
      if (stop_) break;
      if (found) {
        std::vector<Move> pv;
        CollectMatePv(plies, pv);
        if (pv.empty()) break;
        result.best = pv[0];
        // Matches the normal search's scale: a mate in 2 takes 3 plies and scores kMate - 3.
        result.score = kMate - plies;
        result.depth = plies;
        std::string line = std::to_string(plies * 1000 + plies) + " " +
                           std::to_string(result.score) + " " + std::to_string(ElapsedMs() / 10) +
                           " " + std::to_string(nodes_.load());
        for (Move m : pv) {
          line += ' ';
          line += MoveToText(m);
        }
        out(line);
        break;
      }
    }
  }
  solving_ = false;
  active_ = false;
  return result;
}

}  // namespace corvid
