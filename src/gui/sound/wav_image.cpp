/*
 * Converts WAV images to mono 16-bit PCM at the output rate, and writes the header for such PCM.
 * The reader first locates the format and data chunks, then picks a decoder by format tag and bit
 * depth, and hands the interleaved samples to one last stage that mixes the channels down and
 * resamples. Callers that already hold samples enter at that last stage. No state is kept between
 * calls, and the conversions clear their output first, so a failed one leaves it empty.
 */
#include "gui/sound/wav_image.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace qv {
namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatImaAdpcm = 0x11;
// Beyond this an image is taken for damaged: no clip of the program comes near.
constexpr std::size_t kMaxDecodedBytes = 64u << 20;

// How far each nibble moves the step index: magnitudes 0 to 3 lower it by one, larger ones raise
// it by up to 8. Both halves are alike because the sign bit does not matter here.
constexpr int kImaIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
// Indexed 0 to 88; each index is clamped to that range before it is used here.
constexpr int kImaStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

std::uint16_t ReadLe16(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

// Returns false so that a caller can set the reason and leave in one statement. error may be null.
bool Fail(std::string* error, const char* reason) {
  if (error != nullptr) *error = reason;
  return false;
}

// The running state of one channel: the last sample and the place in the step table. Each nibble
// builds on the one before, so nibbles must be decoded in stream order with one object per
// channel.
struct ImaChannel {
  int predictor = 0;
  int index = 0;

  // From predictor 0 and index 0, nibble 7 uses step 7: (15 * 7) >> 3 = 13, so the sample is 13
  // and the index becomes 8. Nibble 15 then uses step 16 and subtracts 30, giving -17. The step is
  // read before the index moves.
  std::int16_t Decode(int nibble) {
    const int step = kImaStepTable[index];
    // The difference multiplied out rather than summed from shifted steps, as
    // the common decoders do: (2 * magnitude + 1) * step / 8.
    const int diff = ((2 * (nibble & 7) + 1) * step) >> 3;
    predictor += (nibble & 8) ? -diff : diff;
    predictor = std::clamp(predictor, -32768, 32767);
    index = std::clamp(index + kImaIndexTable[nibble & 15], 0, 88);
    return static_cast<std::int16_t>(predictor);
  }
};

// Mono samples of the output rate from interleaved samples of any rate.
bool ToOutputFormat(const std::vector<std::int16_t>& samples, int channels, std::uint32_t rate,
                    PcmBuffer& out, std::string* error) {
  // Rounds down, so an incomplete last frame is dropped. The callers have already limited channels
  // and rate, which are divisors here.
  const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
  std::vector<std::int16_t> mono(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    int sum = 0;
    for (int c = 0; c < channels; ++c)
      sum += samples[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)];
    mono[i] = static_cast<std::int16_t>(sum / channels);
  }
  std::size_t count = frames;
  // Multiplied in 64 bits before dividing: 800 frames at 8000 Hz become 2205 samples.
  if (rate != static_cast<std::uint32_t>(kOutputRate))
    count = static_cast<std::size_t>(static_cast<std::uint64_t>(frames) * kOutputRate / rate);
  if (count * 2 > kMaxDecodedBytes) return Fail(error, "the sound is too long");
  out.assign(count * 2, 0);
  for (std::size_t i = 0; i < count; ++i) {
    std::int16_t value = 0;
    if (rate == static_cast<std::uint32_t>(kOutputRate)) {
      value = mono[i];
    } else {
      // Linear interpolation between the two source samples around the point.
      const std::uint64_t scaled = static_cast<std::uint64_t>(i) * rate;
      // At 11025 Hz, output sample 3 gives scaled 33075, so at is 1 and frac 11025: halfway
      // between source samples 1 and 2.
      const std::size_t at = static_cast<std::size_t>(scaled / kOutputRate);
      const std::int64_t frac = static_cast<std::int64_t>(scaled % kOutputRate);
      const std::int64_t a = mono[std::min(at, frames - 1)];
      // Past the last frame its sample is held. With no frames count is 0, so frames - 1 is never
      // evaluated here.
      const std::int64_t b = mono[std::min(at + 1, frames - 1)];
      value = static_cast<std::int16_t>(a + (b - a) * frac / kOutputRate);
    }
    // Made unsigned first, so a negative sample splits into its plain two's-complement bytes: -2
    // gives FE, then FF.
    const auto bits = static_cast<std::uint16_t>(value);
    out[i * 2] = static_cast<std::uint8_t>(bits & 0xFF);
    out[i * 2 + 1] = static_cast<std::uint8_t>(bits >> 8);
  }
  return true;
}

}  // namespace

bool SamplesToOutputFormat(const std::vector<std::int16_t>& samples, int channels,
                           std::uint32_t rate, PcmBuffer& out) {
  out.clear();
  // The same limits as in ReadWavImage; they keep zero out of the divisions by channels and rate.
  if (channels < 1 || channels > 2 || rate < 1000 || rate > 192000) return false;
  return ToOutputFormat(samples, channels, rate, out, nullptr);
}

std::uint32_t ReadLe32(const std::uint8_t* bytes) {
  // Each byte is widened before the shift, since shifting a high byte by 24 as an int would reach
  // the sign bit.
  return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
         (static_cast<std::uint32_t>(bytes[2]) << 16) |
         (static_cast<std::uint32_t>(bytes[3]) << 24);
}

void WriteLe32(std::uint8_t* bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void WriteWavHeader(std::uint8_t header[kWavHeaderSize], std::uint32_t dataSize) {
  std::memcpy(header, "RIFF", 4);
  WriteLe32(header + 4, dataSize + 36);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  WriteLe32(header + 16, 16);
  // These bytes do not follow kOutputRate: a change of the output format has to be made here as
  // well.
  const std::uint8_t format[16] = {1, 0, 1, 0, 0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 16, 0};
  std::memcpy(header + 20, format, sizeof format);
  std::memcpy(header + 36, "data", 4);
  WriteLe32(header + 40, dataSize);
}

// True does not promise a whole header, as four bytes are enough; a caller must check the length
// before it reads fields.
bool IsWavImage(const std::uint8_t* data, std::size_t size) {
  return data != nullptr && size >= 4 && std::memcmp(data, "RIFF", 4) == 0;
}

// A mono block of 256 bytes gives 505 samples: one from the 4-byte header and two from each of the
// 252 bytes after it.
bool DecodeImaAdpcm(const std::uint8_t* data, std::size_t size, int channels, int blockAlign,
                    std::vector<std::int16_t>& samples) {
  samples.clear();
  // A block at least as long as its headers also keeps the loop advancing and bodyBytes from
  // wrapping below zero.
  if (channels < 1 || channels > 2 || blockAlign < 4 * channels) return false;
  const auto block = static_cast<std::size_t>(blockAlign);
  const auto headerBytes = static_cast<std::size_t>(4 * channels);
  for (std::size_t start = 0; start + headerBytes <= size; start += block) {
    const std::uint8_t* p = data + start;
    const std::size_t length = std::min(block, size - start);
    // Reloaded from every block's header, so damage in one block does not carry into the next.
    ImaChannel state[2];
    for (int c = 0; c < channels; ++c) {
      const std::uint8_t* h = p + 4 * c;
      state[c].predictor = static_cast<std::int16_t>(ReadLe16(h));
      // The byte may hold up to 255, and Decode looks up the step before it clamps the index, so
      // the limit is needed here.
      state[c].index = std::min<int>(h[2], 88);
      // The header's sample is the block's first sample of the channel.
      samples.push_back(static_cast<std::int16_t>(state[c].predictor));
    }
    const std::uint8_t* body = p + headerBytes;
    const std::size_t bodyBytes = length - headerBytes;
    if (channels == 1) {
      for (std::size_t i = 0; i < bodyBytes; ++i) {
        // The low nibble comes first in time; swapping the two would change every later sample of
        // the block.
        samples.push_back(state[0].Decode(body[i] & 0x0F));
        samples.push_back(state[0].Decode(body[i] >> 4));
      }
      continue;
    }
    // Two channels: four bytes (eight samples) of the left, then of the right.
    for (std::size_t group = 0; group + 8 <= bodyBytes; group += 8) {
      // Held back so that the two sides can be stored as left and right pairs. Fewer than 8 bytes
      // at the end of a block are dropped.
      std::int16_t left[8];
      std::int16_t right[8];
      for (int i = 0; i < 4; ++i) {
        left[2 * i] = state[0].Decode(body[group + i] & 0x0F);
        left[2 * i + 1] = state[0].Decode(body[group + i] >> 4);
        right[2 * i] = state[1].Decode(body[group + 4 + i] & 0x0F);
        right[2 * i + 1] = state[1].Decode(body[group + 4 + i] >> 4);
      }
      for (int i = 0; i < 8; ++i) {
        samples.push_back(left[i]);
        samples.push_back(right[i]);
      }
    }
  }
  return true;
}

bool ReadWavImage(const std::uint8_t* data, std::size_t size, PcmBuffer& out, std::string* error) {
  out.clear();
  if (data == nullptr || size < 12 || std::memcmp(data, "RIFF", 4) != 0 ||
      std::memcmp(data + 8, "WAVE", 4) != 0)
    return Fail(error, "not a WAV image");
  // The RIFF size may claim more than there is (a file cut short): the
  // chunks are read up to what is really there.
  const std::size_t end =
      std::min<std::size_t>(size, 8 + static_cast<std::size_t>(ReadLe32(data + 4)));
  // Chunks start after "RIFF", the size and "WAVE". A RIFF size of 0 makes end 8, so no chunk is
  // read and the image is refused.
  std::size_t at = 12;
  const std::uint8_t* format = nullptr;
  std::size_t formatSize = 0;
  const std::uint8_t* sound = nullptr;
  std::size_t soundSize = 0;
  while (at + 8 <= end) {
    const std::uint8_t* chunk = data + at;
    const std::uint32_t declared = ReadLe32(chunk + 4);
    const std::size_t available = end - at - 8;
    const std::size_t length = std::min<std::size_t>(declared, available);
    // The first chunk of each kind counts. Decoding waits until the walk is over, so the two may
    // come in either order.
    if (std::memcmp(chunk, "fmt ", 4) == 0 && format == nullptr) {
      format = chunk + 8;
      formatSize = length;
    } else if (std::memcmp(chunk, "data", 4) == 0 && sound == nullptr) {
      sound = chunk + 8;
      soundSize = length;
    }
    // The shortened length is already stored, so a data chunk that was cut off still plays as far
    // as its bytes go.
    if (declared > available) break;
    // Chunks are padded to an even length.
    at += 8 + static_cast<std::size_t>(declared) + (declared & 1);
  }
  // The fields read below take up the first 16 bytes of the chunk.
  if (format == nullptr || formatSize < 16) return Fail(error, "no format chunk");
  if (sound == nullptr) return Fail(error, "no data chunk");
  const std::uint16_t tag = ReadLe16(format);
  const int channels = ReadLe16(format + 2);
  const std::uint32_t rate = ReadLe32(format + 4);
  const int blockAlign = ReadLe16(format + 12);
  const int bits = ReadLe16(format + 14);
  if (channels < 1 || channels > 2) return Fail(error, "only mono and stereo sounds play");
  if (rate < 1000 || rate > 192000) return Fail(error, "unusable sample rate");

  std::vector<std::int16_t> samples;
  if (tag == kFormatPcm && bits == 16) {
    // Whole frames only: 7 bytes of stereo give 3 samples, hence 1 frame.
    const std::size_t count = soundSize / 2 / static_cast<std::size_t>(channels);
    samples.resize(count * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < samples.size(); ++i)
      samples[i] = static_cast<std::int16_t>(ReadLe16(sound + 2 * i));
  } else if (tag == kFormatPcm && bits == 8) {
    // One byte per sample, spread over the 16-bit range: 0 becomes -32768, 128 becomes 0 and 255
    // becomes 32512.
    const std::size_t count = soundSize / static_cast<std::size_t>(channels);
    samples.resize(count * static_cast<std::size_t>(channels));
    // Eight-bit PCM is unsigned around 128.
    for (std::size_t i = 0; i < samples.size(); ++i)
      samples[i] = static_cast<std::int16_t>((sound[i] - 128) * 256);
  } else if (tag == kFormatImaAdpcm && bits == 4) {
    // Each ADPCM byte becomes two 16-bit samples, four bytes, so the size is limited before
    // anything is decoded.
    if (soundSize * 4 > kMaxDecodedBytes) return Fail(error, "the sound is too long");
    if (!DecodeImaAdpcm(sound, soundSize, channels, blockAlign, samples))
      return Fail(error, "damaged ADPCM format");
  } else {
    return Fail(error, "only PCM and IMA ADPCM sounds play");
  }
  return ToOutputFormat(samples, channels, rate, out, error);
}

}  // namespace qv
