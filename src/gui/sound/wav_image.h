// WAV images: the 44-byte header the program writes before its PCM, and the
// reader that turns a WAV image from outside (a clip of an archive, a sound
// file, a stream file) into PCM of the output format. The reader walks the
// RIFF chunks and takes PCM (8- or 16-bit) and IMA ADPCM, mono or stereo, at
// any common rate; stereo is mixed down and other rates resampled to 22050 Hz.
// Every length and offset is checked against the bytes given: a damaged or
// foreign image is refused, never read past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gui/sound/sound_output.h"

namespace qv {

inline constexpr std::size_t kWavHeaderSize = 44;

// The header of an image of dataSize PCM bytes in the output format: "RIFF",
// dataSize + 36, "WAVE", "fmt " 16, format tag 1, 1 channel, 22050 Hz, 44100
// bytes per second, block alignment 2, 16 bits, "data", dataSize.
void WriteWavHeader(std::uint8_t header[kWavHeaderSize], std::uint32_t dataSize);

// Little-endian fields of a header.
std::uint32_t ReadLe32(const std::uint8_t* bytes);
void WriteLe32(std::uint8_t* bytes, std::uint32_t value);

// True when the bytes begin with "RIFF": the program's test for a WAV image.
bool IsWavImage(const std::uint8_t* data, std::size_t size);

// The image's sound as PCM of the output format; false (with a reason) for an
// image that is not RIFF/WAVE, has no usable "fmt " or "data" chunk, uses an
// encoding other than PCM or IMA ADPCM, or would decode to more than 64 MiB.
bool ReadWavImage(const std::uint8_t* data, std::size_t size, PcmBuffer& out,
                  std::string* error = nullptr);

// Mono PCM of the output format from interleaved 16-bit samples of 1 or 2
// channels at the rate (1000..192000 Hz); false when the result would pass 64 MiB.
bool SamplesToOutputFormat(const std::vector<std::int16_t>& samples, int channels,
                           std::uint32_t rate, PcmBuffer& out);

// Decodes IMA ADPCM blocks (blockAlign bytes each, the last one may be short)
// of channels 1 or 2 into 16-bit samples, interleaved for two channels.
// False for a block alignment too small for its headers.
bool DecodeImaAdpcm(const std::uint8_t* data, std::size_t size, int channels, int blockAlign,
                    std::vector<std::int16_t>& samples);

}  // namespace qv
