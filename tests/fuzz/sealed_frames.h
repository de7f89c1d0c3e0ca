// Frames as a peer's sender writes them, for the entries that feed a game
// server or client: each frame of the input in turn gets its length, its
// check word and the sender's scrambling, as far as the input holds it.
#pragma once

#include <cstdint>
#include <cstring>

#include "net/frame_tables.h"
#include "net/server_message.h"
#include "net/simple_crypt.h"

namespace qv::fuzz {

inline void SealFrames(const std::uint8_t* in, int length, std::uint8_t* out, bool onStream,
                       CSimpleCrypt& crypt) {
  int done = 0;
  while (length - done >= kFrameHeaderSize) {
    int frame = (in[done] << 8) | in[done + 1];
    if (frame < kFrameHeaderSize) frame = kFrameHeaderSize;
    if (frame > length - done) frame = length - done;
    if (frame > kFrameMaxSize) frame = kFrameMaxSize;
    std::uint8_t* at = out + done;
    std::memcpy(at, in + done, static_cast<std::size_t>(frame));
    at[0] = static_cast<std::uint8_t>(frame >> 8);
    at[1] = static_cast<std::uint8_t>(frame);
    at[2] = at[3] = 0;
    const std::uint16_t check = FrameWordSum(at, frame) ^ ActiveFrameTables().check;
    at[2] = static_cast<std::uint8_t>(check >> 8);
    at[3] = static_cast<std::uint8_t>(check);
    crypt.Scramble(at + 2, frame - 2,
                   onStream ? CSimpleCrypt::kStreamMode : CSimpleCrypt::kDatagramMode);
    done += frame;
  }
  std::memcpy(out + done, in + done, static_cast<std::size_t>(length - done));
}

}  // namespace qv::fuzz
