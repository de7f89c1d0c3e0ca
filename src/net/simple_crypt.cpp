#include "net/simple_crypt.h"

#include "net/frame_tables.h"

namespace qv {
namespace {

// Each byte takes the one before it (already changed), then the low nibbles
// move one place towards the end, the last one wrapping to the front.
void ChainForward(std::uint8_t* data, int length) {
  if (length <= 0) return;
  for (int i = 1; i < length; ++i)
    data[i] ^= data[i - 1];
  std::uint8_t kept = data[length - 1] & 0x0F;
  for (int i = length - 1; i >= 1; --i) {
    data[i] = static_cast<std::uint8_t>((data[i] & 0xF0) | (data[i - 1] & 0x0F));
  }
  data[0] = static_cast<std::uint8_t>((data[0] & 0xF0) | kept);
}

void ChainBackward(std::uint8_t* data, int length) {
  if (length <= 0) return;
  std::uint8_t kept = data[0] & 0x0F;
  for (int i = 0; i + 1 < length; ++i) {
    data[i] = static_cast<std::uint8_t>((data[i] & 0xF0) | (data[i + 1] & 0x0F));
  }
  data[length - 1] = static_cast<std::uint8_t>((data[length - 1] & 0xF0) | kept);
  for (int i = length - 1; i >= 1; --i)
    data[i] ^= data[i - 1];
}

}  // namespace

const FrameTables& CSimpleCrypt::Tables() const {
  return tables_ != nullptr ? *tables_ : ActiveFrameTables();
}

void CSimpleCrypt::Reset() {
  positionA_ = {};
  positionB_ = {};
  savedA_ = {};
  orderPosition_ = 0;
}

void CSimpleCrypt::XorKeys(std::uint8_t* data, int length, bool withB) {
  const FrameTables& tables = Tables();
  for (int i = 0; i < length; ++i) {
    std::uint8_t mask = 0;
    for (std::size_t t = 0; t < 4; ++t) {
      mask ^= tables.keyA[t][static_cast<std::size_t>(positionA_[t])];
      if (++positionA_[t] >= kFrameKeyASizes[t]) positionA_[t] = 0;
      if (withB) {
        mask ^= tables.keyB[t][static_cast<std::size_t>(positionB_[t])];
        if (++positionB_[t] >= kFrameKeyBSizes[t]) positionB_[t] = 0;
      }
    }
    data[i] ^= mask;
  }
}

void CSimpleCrypt::Permute(std::uint8_t* data, int length, bool inverse) {
  const FrameTables& tables = Tables();
  for (int start = 0; start < length; start += 8) {
    const FramePermutation& p = tables.BlockPermutation(orderPosition_);
    if (++orderPosition_ >= kFrameBlockCount) orderPosition_ = 0;
    int block = length - start < 8 ? length - start : 8;
    std::uint8_t* in = data + start;
    std::uint8_t out[8] = {};
    if (block == 8) {
      for (std::size_t k = 0; k < 8; ++k) {
        if (inverse) {
          out[k] = in[p[k]];
        } else {
          out[p[k]] = in[k];
        }
      }
    } else {
      // A short last block: the places of the permutation that lie inside
      // it, in permutation order, take the bytes in order.
      int next = 0;
      for (std::size_t k = 0; k < 8; ++k) {
        if (p[k] >= block) continue;
        if (inverse) {
          out[next] = in[p[k]];
        } else {
          out[p[k]] = in[next];
        }
        ++next;
      }
    }
    for (int k = 0; k < block; ++k)
      in[k] = out[k];
  }
}

void CSimpleCrypt::Scramble(std::uint8_t* data, int length, int mode) {
  if (data == nullptr || length <= 0) return;
  if (mode == kStreamMode) {
    ChainForward(data, length);
    Permute(data, length, false);
    XorKeys(data, length, true);
  } else {
    savedA_ = positionA_;
    ChainForward(data, length);
    XorKeys(data, length, false);
    positionA_ = savedA_;
  }
}

void CSimpleCrypt::Unscramble(std::uint8_t* data, int length, int mode) {
  if (data == nullptr || length <= 0) return;
  if (mode == kStreamMode) {
    XorKeys(data, length, true);
    Permute(data, length, true);
    ChainBackward(data, length);
  } else {
    savedA_ = positionA_;
    XorKeys(data, length, false);
    ChainBackward(data, length);
    positionA_ = savedA_;
  }
}

}  // namespace qv
