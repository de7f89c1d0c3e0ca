/*
 * Finds, game by game, the first ply at which a wanted position stands on the board, and spreads
 * that work over threads. A game passes cheap tests on its mapped header and signature before its
 * moves are replayed, and the replay itself gives up as soon as material or home pawns rule the
 * position out. The threaded run hands out chunks through one atomic counter, while the calling
 * thread takes the values in game order and helps judge in between. GameScan must be opened before
 * its other methods read the mappings.
 */
#include "database/engine/game_scan.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "database/engine/moves.h"
#include "platform/usable_cores.h"

namespace qv::db {

namespace {

// Byte offsets of the header fields a scan reads straight from the mapping.
constexpr std::size_t kMoveOffsetAt = 40;
constexpr std::size_t kPliesAt = 44;
constexpr std::size_t kWhiteFirstAt = 60;
constexpr std::size_t kHasStartAt = 64;
constexpr std::size_t kStartOffsetAt = 68;
constexpr std::size_t kFlagsAt = 76;

// A null flag means the run cannot be aborted. Relaxed order is enough, since no other data is
// read on the strength of the flag.
bool Aborted(const std::atomic<bool>* abort) {
  return abort != nullptr && abort->load(std::memory_order_relaxed);
}

}  // namespace

// ---------------------------------------------------------------------------
// WantedPosition

WantedPosition::WantedPosition(const PositionRecord& wanted)
    : wanted_(wanted), side_(wanted.side != 0 ? 1 : 0) {
  // Square q is on rank q / 8 counted from 0, so a white pawn on square 12 sets bit 12 of
  // homePawns_.
  for (int q = 0; q < 64; ++q) {
    const std::uint8_t piece = wanted.squares[std::size_t(q)];
    if (piece == kEmpty) continue;
    ++pieces_;
    if ((piece == kWhitePawn && q / 8 == 1) || (piece == kBlackPawn && q / 8 == 6))
      homePawns_ |= std::uint64_t(1) << q;
  }
}

// Replays the moves on its own copy of pos, keeping a running piece count so that most plies are
// dismissed without comparing boards.
std::int64_t WantedPosition::FirstPly(PositionRecord pos, std::uint8_t side,
                                      const std::uint8_t* moves, std::size_t plies) const {
  int pieces = 0;
  for (std::uint8_t piece : pos.squares)
    pieces += piece != kEmpty ? 1 : 0;
  // Clearing the lowest set bit each round visits just the home pawns. One missing at the start
  // can never return, so no move needs replaying.
  for (std::uint64_t home = homePawns_; home != 0; home &= home - 1) {
    const int q = std::countr_zero(home);
    if (pos.squares[std::size_t(q)] != wanted_.squares[std::size_t(q)]) return -1;
  }
  // The board is tested before each move and once after the last: with 2 plies, at 0, 1 and 2.
  for (std::size_t ply = 0;; ++ply) {
    if (pieces < pieces_) return -1;
    if (side == side_ && pieces == pieces_ && pos.squares == wanted_.squares)
      return std::int64_t(ply);
    // Must come before the load, as moves holds no word at index plies.
    if (ply == plies) return -1;
    const std::uint16_t word = LoadU16(moves + 2 * ply);
    const int from = MoveFrom(word);
    const int to = MoveTo(word);
    // A pawn the position keeps at home moves or is taken: never again.
    if (((homePawns_ >> from) | (homePawns_ >> to)) & 1) return -1;
    pieces -= DbPlayMoveCounting(pos, word, side == 1);
    side ^= 1;
  }
}

// ---------------------------------------------------------------------------
// GameScan

bool GameScan::Open(const Database& db) {
  // Zeroed first, so a failed open leaves no game to ask for.
  count_ = 0;
  static const auto kNoFile = std::make_shared<const MappedFile>();
  if (!db.IsOpen()) return false;
  headers_ = MapShared(db.FilePath(".dbh"));
  moves_ = MapShared(db.FilePath(".dbm"));
  starts_ = MapShared(db.FilePath(".dbp"));
  // Games with start positions are few; a missing file only fails them.
  if (!starts_) starts_ = kNoFile;
  if (!headers_ || !moves_) {
    headers_ = moves_ = kNoFile;
    return false;
  }
  signatures_.Load(db);
  // The division drops a header cut short at the end of the file, so each index below count_ has a
  // whole header in the mapping.
  count_ =
      std::uint32_t(std::min<std::uint64_t>(db.GameCount(), headers_->Size() / kGameHeaderSize));
  return true;
}

void GameScan::Header(std::uint32_t index, GameHeader& out) const {
  LoadGameHeader(headers_->Data() + std::size_t(index) * kGameHeaderSize, out);
}

std::uint16_t GameScan::MoveAt(const GameHeader& header, std::uint32_t ply) const {
  // Summed in 64 bits so that a large offset cannot wrap. Offset 100 and ply 3 give byte 106,
  // which needs a file of at least 108 bytes.
  const std::uint64_t at = std::uint64_t(header.moveOffset) + 2 * std::uint64_t(ply);
  if (ply >= header.plies || at + 2 > moves_->Size()) return 0;
  return LoadU16(moves_->Data() + at);
}

std::int32_t GameScan::FirstPly(std::uint32_t index, const WantedPosition& wanted,
                                const SignatureQuery& signature, bool includeDeleted) const {
  const std::uint8_t* h = headers_->Data() + std::size_t(index) * kGameHeaderSize;
  if (!includeDeleted && (LoadU32(h + kFlagsAt) & kGameDeleted) != 0) return kScanSkipped;
  const std::uint32_t moveOffset = LoadU32(h + kMoveOffsetAt);
  const std::uint32_t plies = LoadU32(h + kPliesAt);
  // Asked before the moves or start are touched, so a game ruled out here costs no replay.
  if (!signatures_.MayReach(index, moveOffset, plies, signature)) return kScanNotReached;
  const std::uint64_t length = 2 * std::uint64_t(plies);
  // The first test keeps the subtraction in the second from wrapping below zero.
  if (moveOffset > moves_->Size() || length > moves_->Size() - moveOffset) return kScanNotReached;
  PositionRecord start = InitialPositionRecord();
  if (LoadU32(h + kHasStartAt) != 0) {
    const std::uint64_t at = LoadU32(h + kStartOffsetAt);
    if (at > starts_->Size() || kPositionRecordSize > starts_->Size() - at) return kScanNotReached;
    LoadPosition(starts_->Data() + at, start);
  }
  const std::uint8_t side = LoadU32(h + kWhiteFirstAt) != 0 ? 1 : 0;
  const std::uint8_t* moves = moves_->Data() == nullptr ? nullptr : moves_->Data() + moveOffset;
  const std::int64_t ply = wanted.FirstPly(start, side, moves, plies);
  // Negative values are kept for the scan codes, so a ply too large for the result is capped
  // instead of turning negative.
  return ply < 0 ? kScanNotReached : std::int32_t(std::min<std::int64_t>(ply, INT32_MAX));
}

// ---------------------------------------------------------------------------
// Running a scan

unsigned ScanThreads(std::uint32_t count, unsigned threads) {
  if (threads != 0) return threads;
  if (count < kParallelScanGames) return 1;
  return UsableCores();
}

bool ScanInOrderOnThreads(std::uint32_t begin, std::uint32_t count, unsigned threads,
                          const std::atomic<bool>* abort,
                          const std::function<std::int32_t(std::uint32_t)>& evaluate,
                          const std::function<bool(std::uint32_t, std::int32_t)>& consume,
                          std::uint32_t chunk) {
  threads = std::min(threads, 256u);
  // Smaller chunks for a smaller database keep every thread busy to the end;
  // more threads than chunks would only wait.
  const std::uint32_t rest = count - begin;
  // Aims at eight chunks per thread, so threads must not be 0. With 10000 games, 4 threads and a
  // limit of 2048, 10000 / 32 gives chunks of 312, hence 33 chunks, the last of 16 games.
  chunk = std::clamp(rest / (threads * 8), std::min(chunk, 64u), chunk);
  // A chunk argument of 0 passes the clamp as 0 and would divide by zero below.
  chunk = std::max(chunk, 1u);
  const std::uint32_t chunks = rest / chunk + (rest % chunk != 0 ? 1 : 0);
  threads = std::min<unsigned>(threads, chunks);
  if (threads <= 1) {
    for (std::uint32_t i = begin; i < count; ++i) {
      if (Aborted(abort) || !consume(i, evaluate(i))) return false;
    }
    return true;
  }
  // Threads write separate elements without a lock; setting done under the mutex is what makes a
  // chunk's values visible to the consumer.
  std::vector<std::int32_t> values(rest);
  // Per chunk, once judged: the end of the games judged (short of the
  // chunk's end when the run was stopped meanwhile).
  std::vector<std::uint32_t> judged(chunks, 0);
  std::vector<char> done(chunks, 0);
  std::mutex mutex;
  std::condition_variable ready;
  std::atomic<std::uint32_t> next{0};
  std::atomic<bool> stop{false};

  // Judges the next chunk nobody has taken; false when none is left.
  auto work = [&]() {
    // Each chunk number is given out once; numbers past the end just tell a thread to finish.
    const std::uint32_t taken = next.fetch_add(1);
    if (taken >= chunks) return false;
    const std::uint32_t first = begin + taken * chunk;
    const auto end = std::uint32_t(std::min<std::uint64_t>(count, std::uint64_t(first) + chunk));
    std::uint32_t i = first;
    for (; i < end; ++i) {
      if (stop.load(std::memory_order_relaxed) || Aborted(abort)) break;
      values[i - begin] = evaluate(i);
    }
    {
      // A chunk is marked done even when broken off, so the consumer's wait ends after an abort
      // too.
      std::lock_guard<std::mutex> lock(mutex);
      judged[taken] = i;
      done[taken] = 1;
    }
    ready.notify_all();
    return !stop.load(std::memory_order_relaxed);
  };

  std::vector<std::thread> pool;
  pool.reserve(threads - 1);
  // Starts at 1 because the calling thread counts as one of the threads.
  for (unsigned t = 1; t < threads; ++t)
    pool.emplace_back([&] {
      while (work()) {
      }
    });

  bool complete = true;
  for (std::uint32_t c = 0; c < chunks && complete; ++c) {
    std::uint32_t end = 0;
    for (;;) {
      {
        // The lock is released before work() runs, which takes the same non-recursive mutex.
        std::unique_lock<std::mutex> lock(mutex);
        if (done[c]) {
          end = judged[c];
          break;
        }
      }
      // The caller's thread judges too while its next chunk is not in; when
      // every chunk has been taken it waits for the one it needs.
      if (!work()) {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate also covers a chunk finished just before the wait began.
        ready.wait(lock, [&] { return done[c] != 0; });
      }
    }
    const std::uint32_t first = begin + c * chunk;
    const auto last = std::uint32_t(std::min<std::uint64_t>(count, std::uint64_t(first) + chunk));
    for (std::uint32_t i = first; i < last; ++i) {
      // Testing end first keeps unjudged games from consume; their values are still 0, which would
      // read as reached at the start.
      if (i >= end || Aborted(abort) || !consume(i, values[i - begin])) {
        complete = false;
        break;
      }
    }
  }
  // Set before joining, so that after an early end the helpers stop within a game. The joins must
  // precede the return, as the helpers use this function's locals by reference.
  stop = true;
  for (std::thread& thread : pool)
    thread.join();
  return complete;
}

}  // namespace qv::db
