// WAV files grown clip by clip: the temporary voice files of the voice
// streams. Appending keeps the 44-byte header true (its data size is the PCM
// written, its RIFF size the file length - 8); MP3 clips are decoded and
// appended with 50 ms cut at the head and 35 ms at the tail. The files live
// in the user's cache folder as "stream_<hex>.wav" and are deleted in bulk at
// each login.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// Appends the PCM of data (raw PCM, or a WAV image: the bytes after its
// 44-byte header) to the file, without head bytes at the start and tail bytes
// at the end (each raised to whole 16-bit samples; together they cut at most
// all of the PCM). create truncates or creates the file, else it is opened or
// created when missing. Answers the file size after writing, or 0 for null
// data, length 0, a file that does not open, or an existing file whose header
// is not a WAV header (the file is then unchanged).
std::int64_t AppendToWavFile(const std::uint8_t* data, std::size_t length, const std::string& path,
                             int head, int tail, bool create);
std::int64_t AppendPcmToWavFile(const std::uint8_t* data, std::size_t length,
                                const std::string& path);

// The MP3 as a WAV image in the output format; false when it does not decode.
bool DecodeMp3(const std::uint8_t* data, std::size_t length, std::vector<std::uint8_t>& image);
// Decodes and appends with the trims; the decoded rate goes to rate. Answers
// the decoded image's length less the trims, 0 when it does not decode or
// append, and -1 outside sound mode 1.
std::int64_t AppendMp3ToWavFile(const std::uint8_t* data, std::size_t length,
                                const std::string& path, int* rate);

// The folder of the temporary voice files: the user's cache folder (made
// when missing), or the one set for tests.
std::string VoiceStreamFolder();
void SetVoiceStreamFolder(const std::string& folder);

// Deletes the temporary voice files "stream_*.wav" of a folder (any letter
// case; names beginning with '.' and anything but plain files are left).
// Answers the number deleted.
int DeleteStreamFiles(const std::string& folder);

}  // namespace qv
