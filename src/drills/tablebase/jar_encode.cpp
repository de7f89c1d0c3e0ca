// The encoding side of the block codec (jar_codec.h), written apart from the
// decoder: its models and coder follow the format's rules on their own, so a
// block that comes back whole from SubDecode checks both sides.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "drills/tablebase/jar_codec.h"
#include "drills/tablebase/jar_message.h"

namespace qv::tb {

namespace {

// A coded form reached the size of the block: store the block instead.
struct TooLong {};
// A method that does not suit the block: code it with method 2 instead.
struct UseMethod2 {};
// A fault of the encoder itself; the block is not written.
struct EncodeBug {};

// The text must be set before the throw, because SubEncode answers an encoder fault with nothing
// but an empty vector.
[[noreturn]] void Bug(std::string message) {
  SetJarMessage(std::move(message));
  throw EncodeBug{};
}

// The method byte counts too, so the longest coded form that is kept has 32767 bytes.
constexpr std::size_t kStoredLimit = kJarBlockSize;

// Range encoder: carries run back into the bytes already written.
class RangeEncoder {
 public:
  // Coded has already put the method byte into out, so start_ is 1 and a carry cannot run back
  // into that byte.
  explicit RangeEncoder(std::vector<std::uint8_t>& out) : out_(out), start_(out.size()) {}

  // Narrows the range to the steps from cumulative to cumulative + count. The division rounds down
  // just as RangeDecoder::Frequency does, and both sides give up the remainder. At the start, a
  // total of 3 makes the step 0x55555500.
  void Put(std::uint32_t cumulative, std::uint32_t count, std::uint32_t total) {
    const std::uint32_t step = range_ / total;
    Add(step * cumulative);
    range_ = step * count;
    Normalise();
  }

  // Works like Put with count 1 and total 1 << bits. A value too wide for its field would point
  // outside the current range, so it ends the encoding instead.
  void Raw(int bits, std::uint32_t value) {
    if (bits > 16 || (value >> bits) != 0) {
      Bug("ArcodRaw: bits " + std::to_string(bits) + "  val " + std::to_string(value));
    }
    const std::uint32_t step = range_ >> bits;
    Add(value * step);
    range_ = step;
    Normalise();
  }

  // One byte is enough: the decoder reads three bytes 0xFF behind it, and the number so formed
  // lies at most 0xFFFFFF above low_, while Normalise leaves range_ at 0x1000000 or more. It
  // therefore falls inside the last interval.
  void Finish() { Emit(static_cast<std::uint8_t>(low_ >> 24)); }

 private:
  void Add(std::uint32_t amount) {
    const std::uint32_t before = low_;
    low_ += amount;
    // A sum smaller than before means low_ wrapped past 32 bits. The carry adds one to the last
    // byte written and moves one byte further back as long as a byte turns from 0xFF to 0.
    if (low_ >= before) return;
    for (std::size_t i = out_.size(); i > start_; --i) {
      if (++out_[i - 1] != 0) break;
    }
  }

  // Leaves the range at 2^24 or more. Totals here go no higher than 1 << 16, so the next step is
  // at least 256 and cannot become zero.
  void Normalise() {
    while (range_ < (1u << 24)) {
      Emit(static_cast<std::uint8_t>(low_ >> 24));
      low_ <<= 8;
      range_ <<= 8;
    }
  }

  void Emit(std::uint8_t byte) {
    out_.push_back(byte);
    // Ends the work at once, however deep inside a segment; SubEncode then drops the partial bytes
    // and stores the block.
    if (out_.size() >= kStoredLimit) throw TooLong{};
  }

  std::vector<std::uint8_t>& out_;
  std::size_t start_;
  std::uint32_t low_ = 0;
  std::uint32_t range_ = 0xFFFFFF00u;
};

// 10^6 x log2(i) for i = 1..1023: the cost parse's price of a symbol.
const std::array<std::int64_t, 1024>& LogTable() {
  // A function-local static is initialised once even when several threads arrive together, so
  // blocks can be coded in parallel. The models that are priced keep their totals at 1000 or less,
  // inside the table.
  static const std::array<std::int64_t, 1024> table = [] {
    std::array<std::int64_t, 1024> t{};
    for (int i = 1; i < 1024; ++i)
      t[i] = std::llround(1e6 * std::log2(static_cast<double>(i)));
    return t;
  }();
  return table;
}

// The price is log2(total / count) in millionths of a bit: a symbol with count 1 of total 4 costs
// 2000000, which is two bits.
std::int64_t Bits(int total, int count) {
  const auto& log2 = LogTable();
  return log2[static_cast<std::size_t>(total)] - log2[static_cast<std::size_t>(count)];
}

// Counts of N symbols, each starting at 1, grown by the step and halved past
// the limit (0: never).
template <int N>
class SymbolCounts {
 public:
  // Step and limit have to equal those of the decoder's model for the same field, or the two
  // sides' counts drift apart after the first symbol.
  SymbolCounts(int step, int limit) : step_(step), limit_(limit) { counts_.fill(1); }

  void Encode(RangeEncoder& coder, int symbol) {
    int below = 0;
    for (int s = 0; s < symbol; ++s)
      below += counts_[s];
    coder.Put(static_cast<std::uint32_t>(below), static_cast<std::uint32_t>(counts_[symbol]),
              static_cast<std::uint32_t>(total_));
    // The counts change only after the symbol is coded, since the decoder can adapt only once it
    // knows the symbol. With step 3 and limit 420 the halving comes when the total reaches 423.
    counts_[symbol] += step_;
    total_ += step_;
    if (limit_ != 0 && total_ > limit_) {
      total_ = 0;
      for (int& count : counts_) {
        // Rounding up keeps a count of 1 at 1, so no symbol loses its interval.
        count = (count + 1) / 2;
        total_ += count;
      }
    }
  }

  // Use this only on models with a limit: the row deltas can bring their total to 8 + 3 x 512 =
  // 1544, beyond LogTable.
  std::int64_t Cost(int symbol) const { return Bits(total_, counts_[symbol]); }

 private:
  std::array<int, N> counts_{};
  int total_ = N;
  int step_;
  int limit_;
};

// Literals of a segment: the bytes seen so far as a tree of counts, and the
// ordered list of bytes never seen.
class Literals {
 public:
  Literals() {
    for (int i = 0; i < 256; ++i) {
      newBytes_[i] = i;
      indexOf_[i] = i;
    }
  }

  // Once true this stays true for the segment, because halving rounds up and leaves a count of 1
  // standing.
  bool Seen(std::uint8_t byte) const { return counts_[256 + byte] > 0; }

  // The byte must have been seen, or its interval would be empty. On the way down, left gathers
  // the counts of all smaller bytes: with 0x41 seen twice and 0x42 once, coding 0x42 puts
  // cumulative 2, count 1, total 3.
  void EncodeSeen(RangeEncoder& coder, std::uint8_t byte) {
    int node = 1;
    int left = 0;
    for (int bit = 7; bit >= 0; --bit) {
      const int goRight = (byte >> bit) & 1;
      if (goRight) left += counts_[2 * node];
      node = 2 * node + goRight;
    }
    coder.Put(static_cast<std::uint32_t>(left), static_cast<std::uint32_t>(counts_[node]),
              static_cast<std::uint32_t>(counts_[1]));
    Tally(byte);
  }

  // Every unseen byte is equally likely, so only its place in the list is coded. The list order is
  // part of the format: if byte 0 comes first, 255 moves to index 0 and is coded as index 0 from
  // then on.
  void EncodeNew(RangeEncoder& coder, std::uint8_t byte) {
    coder.Put(static_cast<std::uint32_t>(indexOf_[byte]), 1, static_cast<std::uint32_t>(newCount_));
    // The last byte of the list takes the coded byte's place.
    const int slot = indexOf_[byte];
    const int moved = newBytes_[newCount_ - 1];
    newBytes_[slot] = moved;
    indexOf_[moved] = slot;
    --newCount_;
    Tally(byte);
  }

  std::int64_t SeenCost(std::uint8_t byte) const { return Bits(counts_[1], counts_[256 + byte]); }
  // LiteralCost asks this only for an unseen byte, so newCount_ is at least 1 here.
  std::int64_t NewCost() const { return Bits(newCount_, 1); }

 private:
  // Adds one to the leaf and to each node above it, which makes counts_[1] the total for the next
  // EncodeSeen.
  void Tally(std::uint8_t byte) {
    int node = 256 + byte;
    while (node > 0) {
      counts_[node] += 1;
      node /= 2;
    }
    if (counts_[1] > 1000) {
      for (int leaf = 256; leaf < 512; ++leaf)
        counts_[leaf] = (counts_[leaf] + 1) / 2;
      // Inner nodes are summed anew, children before parents, because halving them directly would
      // not match the rounded leaves: two leaves of 1 stay 1 each, so their parent must stay 2.
      for (int inner = 255; inner > 0; --inner) {
        counts_[inner] = counts_[2 * inner] + counts_[2 * inner + 1];
      }
    }
  }

  std::array<int, 512> counts_{};
  std::array<int, 256> newBytes_{};
  std::array<int, 256> indexOf_{};
  int newCount_ = 256;
};

// Length 0 stands for no match; from is the earlier position in the segment, not a distance.
struct Match {
  int length = 0;
  int from = 0;
};

// One LZ segment over `size` bytes of data.
class SegmentEncoder {
 public:
  SegmentEncoder(RangeEncoder& coder, const std::uint8_t* data, int size)
      : coder_(coder), data_(data), size_(size) {
    // In heads_ and chain_, -1 ends a chain. Positions stay below 32768, so they fit the 16-bit
    // entries.
    heads_.fill(-1);
    chain_.assign(static_cast<std::size_t>(std::max(size, 1)), -1);
  }

  void FastParse() {
    int at = 0;
    while (at < size_) {
      Match match = Longest(at, 12);
      // A three-byte match from more than 1024 bytes back is dropped in favour of literals.
      if (match.length == 3 && at - match.from > 1024) match.length = 0;
      if (match.length >= 3 && at + 1 < size_) {
        // Lazy step: a longer match one byte on is worth a literal now.
        if (Longest(at + 1, 12).length > match.length) match.length = 0;
      }
      if (match.length >= 3) {
        PutMatch(at, match);
        at += match.length;
      } else {
        PutLiteral(data_[at]);
        ++at;
      }
    }
  }

  // Keeps the matches at the next three positions. They are priced again after each literal, since
  // the models have changed by then, but only the newly reached position has to be searched.
  void CostParse() {
    int at = 0;
    std::optional<Match> ahead[3];
    bool known = false;
    while (at < size_) {
      if (!known) {
        for (int i = 0; i < 3; ++i)
          ahead[i] = Search(at + i);
        known = true;
      }
      if (ahead[0] && MatchPays(at, *ahead[0], ahead[1], ahead[2])) {
        PutMatch(at, *ahead[0]);
        at += ahead[0]->length;
        // The jump leaves all three looked-up positions behind, so the window is filled again.
        known = false;
        continue;
      }
      PutLiteral(data_[at]);
      ++at;
      ahead[0] = ahead[1];
      ahead[1] = ahead[2];
      ahead[2] = Search(at + 2);
    }
  }

 private:
  // Reads three bytes, so callers first check that they exist. The result is below 16384, the size
  // of heads_, as the highest term is 255 << 6 = 16320.
  static int Hash(const std::uint8_t* p) { return p[0] ^ (p[1] << 3) ^ (p[2] << 6); }

  // Chains hold every position before `at` that has three bytes.
  void InsertBefore(int at) {
    while (inserted_ < at) {
      if (inserted_ + 2 < size_) {
        const int h = Hash(data_ + inserted_);
        // Each new position points to the former head, so a chain runs from the nearest position
        // to the farthest.
        chain_[static_cast<std::size_t>(inserted_)] = heads_[h];
        heads_[h] = static_cast<std::int16_t>(inserted_);
      }
      ++inserted_;
    }
  }

  // The longest earlier match at `at` within the step budget, the nearest on
  // equal lengths.
  Match Longest(int at, int steps) {
    // Calls must not go back to a position already inserted, or it would be found as its own
    // match. Both parsers keep to this: they look at most two bytes ahead, and a match moves them
    // on by at least three.
    Match best;
    // 146 is the longest length the format can express.
    const int limit = std::min(146, size_ - at);
    if (limit < 3) return best;
    InsertBefore(at);
    int candidate = heads_[Hash(data_ + at)];
    for (int step = 0; step < steps && candidate >= 0; ++step) {
      int length = 0;
      // The earlier copy may run on past `at`; the decoder copies byte by byte and so rebuilds
      // such an overlap.
      while (length < limit && data_[candidate + length] == data_[at + length])
        ++length;
      if (length > best.length) {
        best.length = length;
        best.from = candidate;
        if (length == limit) break;
      }
      candidate = chain_[static_cast<std::size_t>(candidate)];
    }
    // Different bytes can share a hash, so a candidate may agree in fewer than three bytes.
    if (best.length < 3) best.length = 0;
    return best;
  }

  std::optional<Match> Search(int at) {
    if (at >= size_) return std::nullopt;
    const Match match = Longest(at, 120);
    if (match.length < 3) return std::nullopt;
    return match;
  }

  // Lengths 3 to 17 have symbols 0 to 14, and 146 has symbol 15. From 18 on, eight lengths share a
  // symbol and three raw bits tell them apart: 18 to 25 give 16, and 138 to 145 give 31.
  static int LengthSymbol(int length) {
    if (length == 146) return 15;
    if (length <= 17) return length - 3;
    return 16 + ((length - 18) >> 3);
  }

  // The symbol is the number of significant bits. Distance 5 gives 3, and PutMatch adds the two
  // raw bits of 5 - 4 = 1.
  static int DistanceSymbol(int distance) {
    int symbol = 0;
    while (distance >> symbol)
      ++symbol;
    return symbol;
  }

  std::int64_t LiteralCost(std::uint8_t byte) const {
    if (literals_.Seen(byte)) return kinds_.Cost(1) + literals_.SeenCost(byte);
    return kinds_.Cost(0) + literals_.NewCost();
  }

  // Raw bits cost exactly 1000000 each: three for a long length, and one fewer than the symbol for
  // a distance.
  std::int64_t MatchCost(int at, const Match& match) const {
    const int lengthSymbol = LengthSymbol(match.length);
    const int distanceSymbol = DistanceSymbol(at - match.from - 1);
    std::int64_t cost =
        kinds_.Cost(2) + lengths_.Cost(lengthSymbol) + distances_.Cost(distanceSymbol);
    if (lengthSymbol >= 16) cost += 3'000'000;
    if (distanceSymbol > 1) cost += 1'000'000 * (distanceSymbol - 1);
    return cost;
  }

  // The match at `at` is written when, per byte, it costs no more than a
  // literal followed by the match one or two bytes on, and no more than the
  // literals it covers.
  bool MatchPays(int at, const Match& m0, const std::optional<Match>& m1,
                 const std::optional<Match>& m2) const {
    // All prices use the models as they stand, without adapting them. If this match costs 12000000
    // for 4 bytes and a literal of 5000000 plus the next match of 13000000 covers 6, both come to
    // 3000000 per byte, and the tie keeps the match.
    const std::int64_t cost0 = MatchCost(at, m0);
    const std::int64_t perByte = cost0 / m0.length;
    const std::int64_t literal0 = LiteralCost(data_[at]);
    if (m1) {
      const std::int64_t alternative = (literal0 + MatchCost(at + 1, *m1)) / (m1->length + 1);
      if (perByte > alternative) return false;
    }
    if (m2) {
      // A match two bytes on proves that the byte at + 1 exists.
      const std::int64_t literal1 = LiteralCost(data_[at + 1]);
      const std::int64_t alternative =
          (literal0 + literal1 + MatchCost(at + 2, *m2)) / (m2->length + 2);
      if (perByte > alternative) return false;
    }
    std::int64_t covered = 0;
    for (int i = 0; i < m0.length; ++i)
      covered += LiteralCost(data_[at + i]);
    return covered >= cost0;
  }

  void PutLiteral(std::uint8_t byte) {
    if (literals_.Seen(byte)) {
      kinds_.Encode(coder_, 1);
      literals_.EncodeSeen(coder_, byte);
    } else {
      kinds_.Encode(coder_, 0);
      literals_.EncodeNew(coder_, byte);
    }
  }

  // The order of kind, length and distance, each with its raw bits directly behind its symbol, is
  // the order DecodeSegment reads. Distance 0 means the byte just before.
  void PutMatch(int at, const Match& match) {
    const int distance = at - match.from - 1;
    if (match.length < 3 || match.length > 146) Bug("LenPut: BUG");
    if (distance < 0 || distance > 65535) Bug("PosPut: back oor");
    kinds_.Encode(coder_, 2);
    const int lengthSymbol = LengthSymbol(match.length);
    lengths_.Encode(coder_, lengthSymbol);
    // Length 20 has symbol 16 and raw value 18 & 7 = 2, which the decoder turns back into 8 x 16 -
    // 110 + 2 = 20.
    if (lengthSymbol >= 16) coder_.Raw(3, static_cast<std::uint32_t>((match.length - 2) & 7));
    const int distanceSymbol = DistanceSymbol(distance);
    distances_.Encode(coder_, distanceSymbol);
    if (distanceSymbol > 1) {
      const int bits = distanceSymbol - 1;
      coder_.Raw(bits, static_cast<std::uint32_t>(distance - (1 << bits)));
    }
  }

  RangeEncoder& coder_;
  const std::uint8_t* data_;
  int size_;
  // The first position not yet entered in the chains.
  int inserted_ = 0;
  std::array<std::int16_t, 16384> heads_{};
  std::vector<std::int16_t> chain_;
  SymbolCounts<3> kinds_{3, 420};
  SymbolCounts<32> lengths_{3, 940};
  SymbolCounts<17> distances_{3, 400};
  Literals literals_;
};

// Each segment starts with fresh models and chains, while the range coder runs on across segments.
// An empty segment writes nothing.
void PutSegment(RangeEncoder& coder, const std::uint8_t* data, int size, bool costParse) {
  SegmentEncoder segment(coder, data, size);
  if (costParse) {
    segment.CostParse();
  } else {
    segment.FastParse();
  }
}

// The run-length form: runs of three or more, and every byte 0xE0..0xEF (which
// would otherwise read as a run code), as a code and the byte.
std::vector<std::uint8_t> RunLengthForm(const std::uint8_t* data, int size) {
  std::vector<std::uint8_t> form;
  int at = 0;
  while (at < size) {
    const std::uint8_t value = data[at];
    int run = 1;
    while (at + run < size && data[at + run] == value)
      ++run;
    at += run;
    const bool special = value >= 0xE0 && value <= 0xEF;
    while (run > 0) {
      if (run >= 31) {
        // The longest run one code can hold is 31 + 255 = 286. A run of 300 becomes 0xEF 0xFF for
        // 286 and 0xED for the other 14.
        const int take = std::min(run, 286);
        form.insert(form.end(), {0xEF, static_cast<std::uint8_t>(take - 31), value});
        run -= take;
      } else if (run >= 3 || special) {
        // Short codes stop at 15, giving 0xEE, since 0xEF is the long code. A run of 20 becomes
        // 0xEE for 15 and 0xE4 for 5; a single 0xE3 becomes 0xE0 0xE3.
        const int take = std::min(run, 15);
        form.insert(form.end(), {static_cast<std::uint8_t>(0xDF + take), value});
        run -= take;
      } else {
        form.push_back(value);
        --run;
      }
    }
  }
  return form;
}

void EncodeRunLength(RangeEncoder& coder, const std::uint8_t* block, bool costParse) {
  const std::vector<std::uint8_t> form = RunLengthForm(block, kJarBlockSize);
  // Bytes 0xE0 to 0xEF can double in size, so the form may outgrow the block.
  if (form.size() >= static_cast<std::size_t>(kJarBlockSize)) throw UseMethod2{};
  coder.Raw(16, static_cast<std::uint32_t>(form.size()));
  PutSegment(coder, form.data(), static_cast<int>(form.size()), costParse);
}

void EncodeFrequentBytes(RangeEncoder& coder, const std::uint8_t* block, bool costParse) {
  std::array<int, 256> frequency{};
  for (int i = 0; i < kJarBlockSize; ++i)
    ++frequency[block[i]];
  std::array<int, 256> byValue{};
  for (int i = 0; i < 256; ++i)
    byValue[i] = i;
  // The stable sort puts the lower byte value first among equal counts.
  std::stable_sort(byValue.begin(), byValue.end(),
                   [&](int a, int b) { return frequency[a] > frequency[b]; });
  const int f1 = frequency[byValue[0]];
  const int f2 = frequency[byValue[1]];
  const int f3 = frequency[byValue[2]];
  constexpr int kL = kJarBlockSize;
  int k = 0;
  std::array<int, 4> symbols{-1, -1, -1, -1};
  // Three symbols are taken when the second and third together exceed 5120 bytes and all three
  // exceed 12288; otherwise a single symbol needs more than 10240.
  if (f2 + f3 > 5 * kL / 32 && f1 + f2 + f3 > 12 * kL / 32) {
    k = 3;
    symbols[3] = byValue[0];
    symbols[2] = byValue[1];
    symbols[1] = byValue[2];
  } else if (f1 > 10 * kL / 32) {
    k = 1;
    symbols[1] = byValue[0];
  } else {
    throw UseMethod2{};
  }
  const int bits = k == 1 ? 1 : 2;
  std::vector<std::uint8_t> others;
  std::vector<std::uint8_t> flags(static_cast<std::size_t>(kL * bits / 8), 0);
  for (int i = 0; i < kL; ++i) {
    int field = 0;
    for (int f = 1; f <= k; ++f) {
      if (symbols[f] == block[i]) field = f;
    }
    if (field == 0) others.push_back(block[i]);
    // Fields fill each flag byte from its low bits up. With two bits per field, byte 5 of the
    // block lands in flag byte 1 at shift 2.
    const int shift = (i * bits) % 8;
    flags[static_cast<std::size_t>(i * bits / 8)] |= static_cast<std::uint8_t>(field << shift);
  }
  const std::vector<std::uint8_t> flagForm =
      RunLengthForm(flags.data(), static_cast<int>(flags.size()));
  coder.Raw(2, static_cast<std::uint32_t>(k));
  for (int f = 1; f <= k; ++f)
    coder.Raw(8, static_cast<std::uint32_t>(symbols[f]));
  // Both sizes go ahead of both segments, because the decoder checks them before it decodes
  // either.
  coder.Raw(16, static_cast<std::uint32_t>(others.size()));
  coder.Raw(16, static_cast<std::uint32_t>(flagForm.size()));
  PutSegment(coder, others.data(), static_cast<int>(others.size()), costParse);
  PutSegment(coder, flagForm.data(), static_cast<int>(flagForm.size()), costParse);
}

// Swaps row and column inside each of the eight 4096-byte squares; the decoder undoes it as it
// writes the rows. In square 1, the cell at row 2, column 3 moves from 4227 to 4290.
std::array<std::uint8_t, kJarBlockSize> Transposed(const std::uint8_t* block) {
  std::array<std::uint8_t, kJarBlockSize> out{};
  for (int q = 0; q < 8; ++q) {
    for (int row = 0; row < 64; ++row) {
      for (int column = 0; column < 64; ++column) {
        out[4096 * q + 64 * column + row] = block[4096 * q + 64 * row + column];
      }
    }
  }
  return out;
}

// The rows worth listing, each next one the closest to the last one taken.
std::vector<int> OrdBestRow(const std::uint8_t* rows) {
  std::vector<int> candidates;
  for (int row = 0; row < 512; ++row) {
    const std::uint8_t* r = rows + 64 * row;
    // A row of 0xFF alone is left out, since the decoder fills the block with 0xFF before it
    // places the listed rows.
    if (std::any_of(r, r + 64, [](std::uint8_t b) { return b != 0xFF; })) {
      candidates.push_back(row);
    }
  }
  std::vector<int> order;
  if (candidates.empty()) return order;
  std::vector<bool> taken(candidates.size(), false);
  std::size_t last = 0;
  taken[0] = true;
  order.push_back(candidates[0]);
  for (std::size_t n = 1; n < candidates.size(); ++n) {
    const std::uint8_t* lastRow = rows + 64 * candidates[last];
    // Two rows differ in at most 64 cells, so 65 lets the first free candidate in.
    int bestDiff = 65;
    std::size_t best = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
      if (taken[i]) continue;
      const std::uint8_t* r = rows + 64 * candidates[i];
      int diff = 0;
      for (int c = 0; c < 64; ++c)
        diff += r[c] != lastRow[c];
      // Candidates ascend, so the strict test keeps the lowest row on ties.
      if (diff < bestDiff) {
        bestDiff = diff;
        best = i;
      }
    }
    taken[best] = true;
    last = best;
    order.push_back(candidates[best]);
  }
  return order;
}

void EncodeRows(int method, RangeEncoder& coder, const std::uint8_t* block, bool costParse) {
  std::array<std::uint8_t, kJarBlockSize> flipped{};
  const std::uint8_t* rows = block;
  if (method >= 7) {
    flipped = Transposed(block);
    rows = flipped.data();
  }
  const std::vector<int> order = OrdBestRow(rows);
  const int count = static_cast<int>(order.size());
  std::vector<std::uint8_t> values;
  std::vector<std::uint8_t> mask(static_cast<std::size_t>(8 * count), 0);
  for (int column = 0; column < 64; ++column) {
    // Every column starts from 0xFF, as the decoder's running row does, so a 0xFF in the first
    // listed row counts as a repeat.
    int above = 0xFF;
    for (int i = 0; i < count; ++i) {
      const std::uint8_t cell = rows[64 * order[static_cast<std::size_t>(i)] + column];
      if (cell == above) {
        // Column order: one bit stream down the columns; row order: eight
        // bytes per listed row.
        const int bit = method == 5 || method == 7 ? column * count + i : 64 * i + column;
        // With 10 listed rows, column 2 of listed row 3 is bit 23 in column order and bit 194 in
        // row order. The values run down the columns in both cases.
        mask[static_cast<std::size_t>(bit / 8)] |= static_cast<std::uint8_t>(1u << (bit % 8));
      } else {
        values.push_back(cell);
      }
      above = cell;
    }
  }
  // The decoder places values and mask one behind the other in a single buffer of 32768 bytes.
  if (values.size() + mask.size() > static_cast<std::size_t>(kJarBlockSize)) throw UseMethod2{};
  coder.Raw(10, static_cast<std::uint32_t>(count));
  SymbolCounts<8> deltas(1, 0);
  int previous = 0;
  for (const int row : order) {
    // The difference wraps at 512 to stay non-negative and goes out as three octal digits, lowest
    // first. Row 5 after row 200 gives 317, sent as 5, 7, 4.
    const int delta = (row - previous + 512) % 512;
    deltas.Encode(coder, delta & 7);
    deltas.Encode(coder, (delta >> 3) & 7);
    deltas.Encode(coder, (delta >> 6) & 7);
    previous = row;
  }
  coder.Raw(16, static_cast<std::uint32_t>(values.size()));
  PutSegment(coder, values.data(), static_cast<int>(values.size()), costParse);
  PutSegment(coder, mask.data(), static_cast<int>(mask.size()), costParse);
}

std::vector<std::uint8_t> Stored(const std::uint8_t* block) {
  std::vector<std::uint8_t> out;
  out.reserve(kJarMaxCodedLength);
  out.push_back(1);
  out.insert(out.end(), block, block + kJarBlockSize);
  return out;
}

std::vector<std::uint8_t> Coded(const std::uint8_t* block, int method, bool costParse) {
  std::vector<std::uint8_t> out;
  out.reserve(kJarBlockSize + 8);
  // The method byte has to be in place before the coder is built, which takes the current size as
  // the limit for carries.
  out.push_back(static_cast<std::uint8_t>(method));
  RangeEncoder coder(out);
  switch (method) {
    case 2:
      PutSegment(coder, block, kJarBlockSize, costParse);
      break;
    case 3:
      EncodeRunLength(coder, block, costParse);
      break;
    case 4:
      EncodeFrequentBytes(coder, block, costParse);
      break;
    default:
      EncodeRows(method, coder, block, costParse);
      break;
  }
  coder.Finish();
  return out;
}

}  // namespace

std::vector<std::uint8_t> SubEncode(const std::uint8_t* block, int method, bool costParse) {
  if (method < 1 || method > 8) {
    SetJarMessage("SubEncode: bad code " + std::to_string(method));
    return {};
  }
  if (method == 1) return Stored(block);
  try {
    // The inner try lets the fallback to method 2 run under the outer handlers, so a fallback that
    // grows too long is stored as well.
    try {
      return Coded(block, method, costParse);
    } catch (const UseMethod2&) {
      return Coded(block, 2, costParse);
    }
  } catch (const TooLong&) {
    return Stored(block);
  } catch (const EncodeBug&) {
    return {};
  }
}

std::vector<std::uint8_t> EncodeBlock(const std::uint8_t* block, unsigned methodFlags) {
  if (methodFlags & kJarBestOf) {
    int bestMethod = 4;
    std::size_t bestSize = 0;
    for (int method = 4; method <= 8; ++method) {
      // A trial that falls back counts with the size of its fallback, and on equal sizes the lower
      // method stays. The other method flags have no effect in this branch.
      const std::size_t size = SubEncode(block, method, false).size();
      if (method == 4 || size < bestSize) {
        bestMethod = method;
        bestSize = size;
      }
    }
    return SubEncode(block, bestMethod, true);
  }
  int method = 4;
  // The order here decides when several flags are set, as the last match wins: the flags for 3 and
  // 2 together give method 2.
  constexpr std::pair<unsigned, int> kChoices[] = {{kJarMethod3, 3}, {kJarMethod2, 2},
                                                   {kJarMethod5, 5}, {kJarMethod6, 6},
                                                   {kJarMethod7, 7}, {kJarMethod8, 8}};
  for (const auto& [flag, choice] : kChoices) {
    if (methodFlags & flag) method = choice;
  }
  return SubEncode(block, method, (methodFlags & kJarCostParse) != 0);
}

}  // namespace qv::tb
