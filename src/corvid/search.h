// The searcher: iterative deepening with principal variation search, a
// transposition table, quiescence, null move, late move reductions, killer
// and history ordering, check and singular extensions, multi-line analysis,
// and a separate forced-mate solver. Analysis may run on several threads: the
// helpers search the same position and share only the transposition table
// (lazy SMP); the moves and lines shown are the main searcher's.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "corvid/eval.h"
#include "corvid/position.h"

namespace corvid {

constexpr int kMate = 10000;
constexpr int kMateBound = 9100;  // |score| >= this is a mate score
constexpr int kInfinite = 30000;
constexpr int kMaxPly = 128;

// The table is made of 64-byte buckets of four slots; a position's key picks
// its bucket by its low bits and may stand in any of the four slots. A new
// position takes the slot worth least to keep: an empty one, else the one
// whose depth less eight plies for each search since it was written is
// lowest, so old entries make way before deep ones of the search under way.
// Threads read and write the table without a lock: each slot keeps its data
// word and the key xor that word, so a slot torn by two writers no longer
// matches its key and reads as empty.
class HashTable {
 public:
  struct Entry {
    Move move = kNoMove;
    int16_t score = 0;
    int8_t depth = 0;
    uint8_t flags = 0;  // bits 0-1 bound, bits 2-7 age
  };
  enum Bound : uint8_t { kNone = 0, kUpper = 1, kLower = 2, kExact = 3 };

  void Resize(size_t bytes);
  void Clear();
  void NewSearch() { age_ = uint8_t((age_ + 1) & 63); }
  bool Probe(uint64_t key, Entry& out) const;
  void Store(uint64_t key, Move move, int score, int depth, Bound bound);

 private:
  struct Slot {
    std::atomic<uint64_t> check{0};  // key ^ data
    std::atomic<uint64_t> data{0};
  };
  static constexpr int kSlotsPerBucket = 4;
  struct alignas(64) Bucket {
    Slot slots[kSlotsPerBucket];
  };
  static_assert(sizeof(Bucket) == 64);
  static uint64_t Pack(const Entry& e);
  static Entry Unpack(uint64_t data);
  std::unique_ptr<Bucket[]> table_;
  size_t size_ = 0;  // buckets, a power of two
  size_t mask_ = 0;
  std::atomic<uint8_t> age_{0};
};

struct SearchLimits {
  int maxDepth = 99;      // nominal depth cap (the personality's md)
  int64_t softMs = -1;    // stop before starting a new iteration after this; -1 none
  int64_t hardMs = -1;    // abort the search after this; -1 none
  uint64_t maxNodes = 0;  // 0 none
  int multiPv = 1;        // lines reported
  bool infinite = false;  // analysis: run until stopped
};

struct SearchResult {
  Move best = kNoMove;
  Move ponder = kNoMove;
  int score = 0;
  int depth = 0;
};

class Searcher {
 public:
  using Output = std::function<void(const std::string&)>;

  // hashBytes sizes the hash table; a nonzero maxCacheBytes keeps the
  // evaluation cache within it too.
  explicit Searcher(size_t hashBytes = Params().hashBytes, size_t maxCacheBytes = 0);
  ~Searcher();
  void SetParams(const Params& params) { params_ = params; }
  const Params& GetParams() const { return params_; }
  HashTable& Table() { return tt_; }
  // Threads for the searches that follow (1 .. kMaxThreads); set only while
  // no search runs. A weakened search always runs on one.
  void SetThreads(int threads);
  static constexpr int kMaxThreads = 64;
  void SetNoiseSeed(uint64_t seed) { noiseSeed_ = seed; }
  void SetPost(bool post) { post_ = post; }

  // Searches pos for the side to move; ownColor is the side the engine plays.
  // A position that is no chess position (Position::IsChessPosition) gets no
  // search and no move, from Run and SolveMate alike.
  SearchResult Run(Position& pos, const SearchLimits& limits, int ownColor, const Output& out);
  // Looks for a forced mate of the side to move, deepening two plies at a time;
  // maxNodes (0 none) bounds it like timeMs.
  SearchResult SolveMate(Position& pos, int maxMoves, int64_t timeMs, const Output& out,
                         uint64_t maxNodes = 0);

  // Called before the search thread starts, so that a stop or a status request
  // that arrives before the thread runs is not lost.
  void Prepare();
  void Stop() { stop_ = true; }
  bool Stopping() const { return stop_; }
  bool Active() const { return active_; }
  std::string StatusLine() const;  // "stat01: ..." for the current search

 private:
  struct RootMove {
    Move move;
    int score;
    int prevScore;
    std::vector<Move> pv;
  };
  int SearchNode(int depth, int alpha, int beta, int ply, bool allowNull, Move excluded,
                 bool cutNode);
  int Quiesce(int alpha, int beta, int ply);
  int RootSearch(int depth, int alpha, int beta, int pvIdx);
  void ScoreMoves(MoveList& list, Move ttMove, int ply);
  bool CheckTime();
  int DrawScore() const;
  void ReportLine(int depth, int pvIdx, const Output& out);
  void UpdateHistory(Move m, int depth, int ply);
  void UpdatePv(Move m, int ply);
  bool MateSearch(int depth, int ply, bool attacker);
  void CollectMatePv(int depth, std::vector<Move>& pv);
  int64_t ElapsedMs() const;
  uint64_t TotalNodes() const;  // this searcher's and its helpers'
  struct Helper;
  int CachedEval();  // static evaluation through a small cache keyed by the position

  Params params_;
  Evaluator eval_;
  HashTable tt_;
  HashTable* table_ = &tt_;  // a helper's points at the main searcher's
  std::vector<std::unique_ptr<Helper>> helpers_;
  int helperId_ = 0;  // 0: the main searcher
  size_t maxCacheBytes_ = 0;
  Position* pos_ = nullptr;
  int ownColor_ = kWhite;
  uint64_t noiseSeed_ = 0;
  std::atomic<bool> post_{true};
  SearchLimits limits_;
  std::chrono::steady_clock::time_point start_;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> nodes_{0};
  std::atomic<int> depthNow_{0};
  std::atomic<int> rootIndex_{0};
  std::atomic<int> rootCount_{0};
  std::atomic<uint32_t> rootMoveNow_{0};
  std::atomic<bool> active_{false};
  int seldepth_ = 0;
  int lmrScale_ = 100;
  Move killers_[kMaxPly + 2][2] = {};
  int history_[2][64][64] = {};
  Move pv_[kMaxPly + 2][kMaxPly + 2] = {};
  int pvLen_[kMaxPly + 2] = {};
  std::vector<RootMove> root_;
  struct EvalSlot {
    uint64_t key = 0;
    int score = 0;
  };
  std::vector<EvalSlot> evalCache_;
  size_t evalCacheSlots_ = size_t{1} << 16;  // a power of two
  int rootDepth_ = 0;
  bool solving_ = false;
};

}  // namespace corvid
