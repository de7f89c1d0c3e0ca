// The decoding side of the block codec (jar_codec.h). Every size read from a
// coded block is checked against the buffer it fills before anything is
// written, so a damaged block fails its read and never reaches outside the
// block or the decoder's own buffers.
#include <array>
#include <bit>
#include <cstring>
#include <string>

#include "drills/tablebase/jar_codec.h"
#include "drills/tablebase/jar_message.h"

namespace qv::tb {

namespace {

// Leaves the decoding of one block; SubDecode turns it into its false answer.
struct DecodeFailure {};

[[noreturn]] void Fail(const char* message) {
  SetJarMessage(message);
  throw DecodeFailure{};
}

// Carry-less range decoder, bytes most significant first. Behind the payload
// the stream reads as three bytes 0xFF (the encoder ends with the one byte that
// settles the last interval); a stream that asks for more is corrupt.
class RangeDecoder {
 public:
  explicit RangeDecoder(std::span<const std::uint8_t> payload) : payload_(payload) {
    for (int i = 0; i < 4; ++i)
      code_ = (code_ << 8) | NextByte();
  }

  // The frequency of the next symbol against a total; the same step serves
  // the Update that follows.
  std::uint32_t Frequency(std::uint32_t total) {
    step_ = range_ / total;
    return (code_ - low_) / step_;
  }

  void Update(std::uint32_t cumulative, std::uint32_t count) {
    low_ += step_ * cumulative;
    range_ = step_ * count;
    Normalise();
  }

  // A field of n equally likely bits (n <= 16).
  std::uint32_t Raw(int bits) {
    const std::uint32_t step = range_ >> bits;
    const std::uint32_t value = (code_ - low_) / step;
    if (value >> bits) Fail("SubDecode: raw field out of range");
    low_ += step * value;
    range_ = step;
    Normalise();
    return value;
  }

 private:
  std::uint8_t NextByte() {
    if (at_ < payload_.size()) return payload_[at_++];
    if (at_ < payload_.size() + 3) {
      ++at_;
      return 0xFF;
    }
    Fail("SubDecode: read past the coded block");
  }

  void Normalise() {
    while (range_ < (1u << 24)) {
      low_ <<= 8;
      range_ <<= 8;
      code_ = (code_ << 8) | NextByte();
    }
  }

  std::span<const std::uint8_t> payload_;
  std::size_t at_ = 0;
  std::uint32_t low_ = 0;
  std::uint32_t range_ = 0xFFFFFF00u;
  std::uint32_t code_ = 0;
  std::uint32_t step_ = 1;
};

// An adaptive model of N symbols: every count starts at 1 and grows by the
// step; past the limit (0: never) all counts are halved, rounding up.
template <int N>
class CountedModel {
 public:
  CountedModel(int step, int limit) : step_(step), limit_(limit) { Reset(); }

  void Reset() {
    counts_.fill(1);
    total_ = N;
  }

  int Decode(RangeDecoder& coder, const char* beyondModel) {
    const std::uint32_t target = coder.Frequency(static_cast<std::uint32_t>(total_));
    std::uint32_t below = 0;
    for (int symbol = 0; symbol < N; ++symbol) {
      const auto count = static_cast<std::uint32_t>(counts_[symbol]);
      if (target < below + count) {
        coder.Update(below, count);
        Adapt(symbol);
        return symbol;
      }
      below += count;
    }
    Fail(beyondModel);
  }

 private:
  void Adapt(int symbol) {
    counts_[symbol] += step_;
    total_ += step_;
    if (limit_ == 0 || total_ <= limit_) return;
    total_ = 0;
    for (int& count : counts_) {
      count = (count + 1) >> 1;
      total_ += count;
    }
  }

  std::array<int, N> counts_{};
  int total_ = N;
  int step_;
  int limit_;
};

// The bytes of one segment coded as literals: a tree of 256 leaves over the
// bytes already seen, and the list of the bytes not seen yet.
class LiteralModel {
 public:
  void Reset() {
    tree_.fill(0);
    for (int i = 0; i < 256; ++i) {
      unseen_[i] = static_cast<std::uint8_t>(i);
      place_[i] = static_cast<std::uint8_t>(i);
    }
    unseenCount_ = 256;
  }

  std::uint8_t DecodeNew(RangeDecoder& coder) {
    if (unseenCount_ == 0) Fail("RepDecode: no byte left unseen");
    const std::uint32_t index = coder.Frequency(static_cast<std::uint32_t>(unseenCount_));
    if (index >= static_cast<std::uint32_t>(unseenCount_)) Fail("RepDecode: new byte beyond list");
    coder.Update(index, 1);
    const std::uint8_t byte = unseen_[index];
    --unseenCount_;
    const std::uint8_t last = unseen_[unseenCount_];
    unseen_[place_[byte]] = last;
    place_[last] = place_[byte];
    Count(byte);
    return byte;
  }

  std::uint8_t DecodeSeen(RangeDecoder& coder) {
    const int root = tree_[1];
    if (root == 0) Fail("RepDecode: no byte seen yet");
    const std::uint32_t target = coder.Frequency(static_cast<std::uint32_t>(root));
    if (target >= static_cast<std::uint32_t>(root)) Fail("RepDecode: seen byte beyond tree");
    // The way down is the way Count would go back up: each node on it is
    // counted as the descent leaves it.
    std::uint32_t rest = target;
    int node = 1;
    ++tree_[1];
    for (int level = 0; level < 8; ++level) {
      node *= 2;
      const auto left = static_cast<std::uint32_t>(tree_[node]);
      if (rest >= left) {
        rest -= left;
        node += 1;
      }
      ++tree_[node];
    }
    coder.Update(target - rest, static_cast<std::uint32_t>(tree_[node] - 1));
    HalveWhenFull();
    return static_cast<std::uint8_t>(node - 256);
  }

 private:
  void Count(std::uint8_t byte) {
    for (int node = 256 + byte; node >= 1; node >>= 1)
      ++tree_[node];
    HalveWhenFull();
  }

  void HalveWhenFull() {
    if (tree_[1] <= 1000) return;
    for (int leaf = 511; leaf >= 256; --leaf)
      tree_[leaf] = (tree_[leaf] + 1) >> 1;
    for (int node = 255; node >= 1; --node)
      tree_[node] = tree_[2 * node] + tree_[2 * node + 1];
  }

  std::array<int, 512> tree_{};
  std::array<std::uint8_t, 256> unseen_{};
  std::array<std::uint8_t, 256> place_{};
  int unseenCount_ = 256;
};

// One LZ segment: exactly `size` bytes into out, with fresh models. A match
// must start inside the segment and end at its end or before.
void DecodeSegment(RangeDecoder& coder, std::uint8_t* out, int size) {
  CountedModel<3> kinds(3, 420);
  CountedModel<32> lengths(3, 940);
  CountedModel<17> distances(3, 400);
  LiteralModel literals;
  literals.Reset();
  int at = 0;
  while (at < size) {
    const int kind = kinds.Decode(coder, "RepDecode: BUG");
    if (kind == 0) {
      out[at++] = literals.DecodeNew(coder);
      continue;
    }
    if (kind == 1) {
      out[at++] = literals.DecodeSeen(coder);
      continue;
    }
    const int lengthSymbol = lengths.Decode(coder, "LenGet: BUG");
    int length = 0;
    if (lengthSymbol < 15) {
      length = lengthSymbol + 3;
    } else if (lengthSymbol == 15) {
      length = 146;
    } else {
      length = 8 * lengthSymbol - 110 + static_cast<int>(coder.Raw(3));
    }
    const int distanceSymbol = distances.Decode(coder, "PosGet: BUG");
    int distance = distanceSymbol;
    if (distanceSymbol > 1) {
      distance = (1 << (distanceSymbol - 1)) + static_cast<int>(coder.Raw(distanceSymbol - 1));
    }
    if (distance + 1 > at) Fail("RepDecode: match before the segment");
    if (length > size - at) Fail("RepDecode: BUG");
    // Byte by byte: an overlapping match repeats its pattern.
    for (int i = 0; i < length; ++i, ++at)
      out[at] = out[at - distance - 1];
  }
}

// Expands the run-length form into exactly `size` bytes.
void ExpandRle(const std::uint8_t* in, int inSize, std::uint8_t* out, int size) {
  int at = 0;
  int i = 0;
  while (i < inSize) {
    const std::uint8_t c = in[i++];
    int run = 1;
    std::uint8_t value = c;
    if (c >= 0xE0 && c <= 0xEF) {
      if (c == 0xEF) {
        if (i >= inSize) Fail("ExpandRle: size BUG");
        run = in[i++] + 31;
      } else {
        run = c - 0xDF;
      }
      if (i >= inSize) Fail("ExpandRle: size BUG");
      value = in[i++];
    }
    if (run > size - at) Fail("ExpandRle: size BUG");
    std::memset(out + at, value, static_cast<std::size_t>(run));
    at += run;
  }
  if (at != size) Fail("ExpandRle: size BUG");
}

struct Buffers {
  std::array<std::uint8_t, kJarBlockSize> temporary;
  std::array<std::uint8_t, kJarBlockSize> work;
  std::array<std::uint8_t, 8192> flags;
};

void DecodeRunLength(RangeDecoder& coder, Buffers& buffers, std::uint8_t* block) {
  const int size = static_cast<int>(coder.Raw(16));
  if (size > kJarBlockSize) Fail("SubDecode: run-length form too long");
  DecodeSegment(coder, buffers.temporary.data(), size);
  ExpandRle(buffers.temporary.data(), size, block, kJarBlockSize);
}

void DecodeFrequentBytes(RangeDecoder& coder, Buffers& buffers, std::uint8_t* block) {
  const int k = static_cast<int>(coder.Raw(2));
  if (k == 0) Fail("SubDecode: no frequent byte");
  std::array<std::uint8_t, 4> symbols{};
  for (int i = 1; i <= k; ++i)
    symbols[i] = static_cast<std::uint8_t>(coder.Raw(8));
  const int others = static_cast<int>(coder.Raw(16));
  const int flagForm = static_cast<int>(coder.Raw(16));
  if (others > kJarBlockSize || flagForm > kJarBlockSize) Fail("SubDecode: segment too long");
  DecodeSegment(coder, buffers.work.data(), others);
  DecodeSegment(coder, buffers.temporary.data(), flagForm);
  const int bitsPerByte = k == 1 ? 1 : 2;
  const int flagBytes = kJarBlockSize * bitsPerByte / 8;
  ExpandRle(buffers.temporary.data(), flagForm, buffers.flags.data(), flagBytes);
  const unsigned fieldMask = k == 1 ? 1u : 3u;
  int nextOther = 0;
  int at = 0;
  for (int i = 0; i < flagBytes; ++i) {
    unsigned flags = buffers.flags[i];
    for (int field = 0; field < 8 / bitsPerByte; ++field, flags >>= bitsPerByte) {
      const unsigned f = flags & fieldMask;
      if (f != 0) {
        if (static_cast<int>(f) > k) Fail("SubDecode: flag beyond the frequent bytes");
        block[at++] = symbols[f];
      } else {
        if (nextOther >= others) Fail("SubDecode: too few other bytes");
        block[at++] = buffers.work[nextOther++];
      }
    }
  }
  if (nextOther != others) Fail("SubDecode: other bytes left over");
}

void DecodeRows(int method, RangeDecoder& coder, Buffers& buffers, std::uint8_t* block) {
  const int rowCount = static_cast<int>(coder.Raw(10));
  if (rowCount > 512) Fail("SubDecode: more rows than the block");
  std::array<int, 512> rows{};
  std::array<bool, 512> listed{};
  CountedModel<8> deltas(1, 0);
  int previous = 0;
  for (int i = 0; i < rowCount; ++i) {
    const int s0 = deltas.Decode(coder, "SubDecode: BUG");
    const int s1 = deltas.Decode(coder, "SubDecode: BUG");
    const int s2 = deltas.Decode(coder, "SubDecode: BUG");
    const int row = (previous + s0 + 8 * s1 + 64 * s2) % 512;
    if (listed[row]) Fail("SubDecode: row listed twice");
    listed[row] = true;
    rows[i] = row;
    previous = row;
  }
  const int valueCount = static_cast<int>(coder.Raw(16));
  const int maskBytes = 8 * rowCount;
  if (valueCount > kJarBlockSize - maskBytes) Fail("SubDecode: row segments too long");
  std::uint8_t* values = buffers.temporary.data();
  std::uint8_t* mask = values + valueCount;
  DecodeSegment(coder, values, valueCount);
  DecodeSegment(coder, mask, maskBytes);

  // A set mask bit marks a cell that repeats the previous listed row's cell;
  // the others take the next value byte. The mask is rowCount 64-bit words;
  // fresh[i] gets bit c when cell (listed row i, column c) takes a value.
  // Repeats are the rule, so the work follows the fresh cells.
  const auto maskWord = [mask](int k) {
    std::uint64_t word = 0;
    for (int b = 7; b >= 0; --b)
      word = (word << 8) | mask[8 * k + b];
    return word;
  };
  std::array<std::uint64_t, 512> fresh{};
  if (method == 6 || method == 8) {
    for (int i = 0; i < rowCount; ++i)
      fresh[i] = ~maskWord(i);
  } else {
    // Column by column: bit 64k + j is listed row (64k + j) % rowCount of
    // column (64k + j) / rowCount.
    int column = 0;
    int columnStart = 0;
    for (int k = 0; k < rowCount; ++k) {
      for (std::uint64_t word = ~maskWord(k); word != 0; word &= word - 1) {
        const int bit = 64 * k + std::countr_zero(word);
        while (bit >= columnStart + rowCount) {
          columnStart += rowCount;
          ++column;
        }
        fresh[bit - columnStart] |= std::uint64_t{1} << column;
      }
    }
  }
  // The value bytes run column by column, each column down the listed rows:
  // where each column's first value lies. The counts must agree before any
  // cell is filled.
  std::array<int, 64> next{};
  for (int i = 0; i < rowCount; ++i) {
    for (std::uint64_t word = fresh[i]; word != 0; word &= word - 1)
      ++next[std::countr_zero(word)];
  }
  int newCells = 0;
  for (int& start : next) {
    const int count = start;
    start = newCells;
    newCells += count;
  }
  if (newCells > valueCount) Fail("SubDecode: too few value bytes");
  if (newCells < valueCount) Fail("SubDecode: value bytes left over");

  // Row after listed row: the previous row's cells with the fresh ones
  // replaced. Methods 7 and 8 store each 64 x 64 square transposed, so there
  // a row becomes a column of its square.
  std::memset(block, 0xFF, kJarBlockSize);
  std::array<std::uint8_t, 64> cells;
  cells.fill(0xFF);
  for (int i = 0; i < rowCount; ++i) {
    for (std::uint64_t word = fresh[i]; word != 0; word &= word - 1) {
      const int column = std::countr_zero(word);
      cells[column] = values[next[column]++];
    }
    const int row = rows[i];
    if (method <= 6) {
      std::memcpy(block + 64 * row, cells.data(), cells.size());
    } else {
      std::uint8_t* out = block + 4096 * (row >> 6) + (row & 63);
      for (int column = 0; column < 64; ++column)
        out[64 * column] = cells[column];
    }
  }
}

void Decode(std::span<const std::uint8_t> coded, std::uint8_t* block) {
  if (coded.empty() || coded.size() > static_cast<std::size_t>(kJarMaxCodedLength)) {
    Fail("SubDecode: coded length out of range");
  }
  const int method = coded[0];
  const std::span<const std::uint8_t> payload = coded.subspan(1);
  if (method == 1) {
    if (payload.size() != static_cast<std::size_t>(kJarBlockSize)) Fail("SubDecode: short block");
    std::memcpy(block, payload.data(), kJarBlockSize);
    return;
  }
  if (method < 1 || method > 8) Fail("SubDecode: BUG");
  RangeDecoder coder(payload);
  // One set per thread, kept between blocks: 72 KB is too much for every call's stack.
  static thread_local Buffers buffers;
  switch (method) {
    case 2:
      DecodeSegment(coder, block, kJarBlockSize);
      break;
    case 3:
      DecodeRunLength(coder, buffers, block);
      break;
    case 4:
      DecodeFrequentBytes(coder, buffers, block);
      break;
    default:
      DecodeRows(method, coder, buffers, block);
      break;
  }
}

}  // namespace

bool SubDecode(std::span<const std::uint8_t> coded, std::uint8_t* block) {
  try {
    Decode(coded, block);
    return true;
  } catch (const DecodeFailure&) {
    std::memset(block, 0, kJarBlockSize);
    return false;
  }
}

}  // namespace qv::tb
