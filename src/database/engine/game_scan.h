// The position searches' walk over the games: the headers, moves, start
// positions and signatures of a database mapped read-only (no copy per game,
// nothing shared between threads but the bytes), the games judged on as
// many threads as asked, and the answers handed to the caller in game order
// on the caller's own thread, so that a collector sees the games exactly as
// a walk on one thread would show them, progress and stop included.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "database/engine/database.h"
#include "database/engine/game_signatures.h"
#include "database/engine/records.h"
#include "platform/mapped_file.h"

namespace qv::db {

// A position the searches look for, with what rules it out of a game early:
// pieces never come back (a promotion keeps the count), and a pawn that has
// left its home square, or was taken there, never stands there again.
class WantedPosition {
 public:
  explicit WantedPosition(const PositionRecord& wanted);

  // The first ply (from 0, the start) at which a game from pos with side to
  // move (1 White) stands on the position with the wanted side to move; -1
  // when it never does. moves holds plies little-endian move words.
  std::int64_t FirstPly(PositionRecord pos, std::uint8_t side, const std::uint8_t* moves,
                        std::size_t plies) const;

 private:
  PositionRecord wanted_;
  std::uint8_t side_;
  int pieces_ = 0;
  std::uint64_t homePawns_ = 0;  // squares whose pawns the position keeps at home
};

// What a scan answers per game: the ply at which it reaches the position,
// or one of these.
inline constexpr std::int32_t kScanNotReached = -1;
inline constexpr std::int32_t kScanSkipped = -2;  // deleted, and deleted games not asked for

// Below this many games a search with the automatic thread count runs on
// the caller's thread alone.
inline constexpr std::uint32_t kParallelScanGames = 16384;
// Above it, the caller's thread judges this many games first, and the rest
// go to every core only when at that pace they would take longer than
// kScanAloneSeconds.
inline constexpr std::uint32_t kScanProbeGames = 8192;
inline constexpr double kScanAloneSeconds = 0.004;

class GameScan {
 public:
  // Maps the files of an open database; false when its headers or moves
  // cannot be mapped. A missing or damaged signature file only means every
  // game is replayed.
  bool Open(const Database& db);
  // The games whose headers the mapping holds (at most the database's count).
  std::uint32_t Count() const { return count_; }

  // The header of game index (from 0), which must be below Count().
  void Header(std::uint32_t index, GameHeader& out) const;
  // The move word at ply of a game, 0 when the moves file does not hold it.
  std::uint16_t MoveAt(const GameHeader& header, std::uint32_t ply) const;

  // Where game index first stands on the position: its ply, kScanNotReached,
  // or kScanSkipped. A game whose moves or start the files do not hold is
  // not reached. Safe to call from several threads at once.
  std::int32_t FirstPly(std::uint32_t index, const WantedPosition& wanted,
                        const SignatureQuery& signature, bool includeDeleted) const;

 private:
  // Shared with the scans before and after of the same files (MapShared);
  // never null once opened.
  std::shared_ptr<const MappedFile> headers_, moves_, starts_;
  SignatureIndex signatures_;
  std::uint32_t count_ = 0;
};

// The threads a scan of count games asks for when asked for threads (0: all
// the cores for a large database, one thread for a small one); a run never
// uses more threads than it has chunks.
unsigned ScanThreads(std::uint32_t count, unsigned threads);

// Games a thread takes at a time: enough to keep the hand-over rare, few
// enough for the first answers (and the progress) to come soon.
inline constexpr std::uint32_t kScanChunk = 2048;

// Runs evaluate(index) for the games 0..count-1 on threads threads (0: as
// ScanThreads and the pace of the first games say), at most chunk games at a
// time (fewer for a small database), and consume(index, value) for each in
// index order on the calling thread; consume answering false, or abort set,
// ends the run (the threads stop within a game). True when every game was
// consumed.
// The games from begin on, on threads threads (at least 2; fewer when there
// are fewer chunks): ScanInOrder's part on several threads.
bool ScanInOrderOnThreads(std::uint32_t begin, std::uint32_t count, unsigned threads,
                          const std::atomic<bool>* abort,
                          const std::function<std::int32_t(std::uint32_t)>& evaluate,
                          const std::function<bool(std::uint32_t, std::int32_t)>& consume,
                          std::uint32_t chunk);

// Whether a run on the caller's thread alone stays short: the first probe
// games took seconds, and count games are to be judged in all.
inline bool ScanStaysShort(double seconds, std::uint32_t probe, std::uint32_t count) {
  return probe == 0 || seconds / probe * double(count - probe) < kScanAloneSeconds;
}

// A template, so that a walk on the caller's thread (most walks: a quick
// one, or a small database) calls evaluate and consume directly.
template <typename Evaluate, typename Consume>
bool ScanInOrder(std::uint32_t count, unsigned threads, const std::atomic<bool>* abort,
                 Evaluate&& evaluate, Consume&& consume, std::uint32_t chunk = kScanChunk) {
  auto aborted = [abort] { return abort != nullptr && abort->load(std::memory_order_relaxed); };
  const bool automatic = threads == 0;
  threads = ScanThreads(count, threads);
  std::uint32_t begin = 0;
  if (automatic && threads > 1) {
    // A quick scan ends before helper threads would have started (on a busy
    // machine, long before): the caller's thread judges the first games
    // alone, and calls the helpers only when the rest would take long.
    const auto start = std::chrono::steady_clock::now();
    const std::uint32_t probe = std::min(count, kScanProbeGames);
    for (; begin < probe; ++begin) {
      if (aborted() || !consume(begin, evaluate(begin))) return false;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (ScanStaysShort(seconds, probe, count)) threads = 1;
  }
  if (threads <= 1 || count - begin <= 1) {
    for (std::uint32_t i = begin; i < count; ++i) {
      if (aborted() || !consume(i, evaluate(i))) return false;
    }
    return true;
  }
  return ScanInOrderOnThreads(begin, count, threads, abort, evaluate, consume, chunk);
}

}  // namespace qv::db
