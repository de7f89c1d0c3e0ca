// The sound layer: the program's one way to play sound. It opens the output at
// start-up, hands out sound records for sounds held in memory, for queues of
// voice clips played one after another as one sound, and for WAV stream files,
// reports their status and play position, pauses, resumes, stops and closes
// them, gives the device up while the program is in the background, and plays
// fire-and-forget effects.
//
// Records are shared handles: whoever holds one may ask about it for as long
// as they hold it. The layer holds the sounds it is playing; a sound in memory
// that plays to its end lets go of its voice and reports "finished" to anyone
// still holding it. End events come on the main thread (SoundOutput), so no
// record is ever freed under another thread. Main thread only.
//
// Modes: 0 no sound (every operation does nothing and reports failure or an
// empty answer; the driver calls report success); 1 the output is open; 2 the
// quick interface (start-up, shutdown and status only, without effect).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/sound/sound_output.h"

namespace qv {

inline constexpr int kSoundModeOff = 0;
inline constexpr int kSoundModeDriver = 1;
inline constexpr int kSoundModeQuick = 2;

// Sound kinds.
inline constexpr int kSoundNone = 0;
inline constexpr int kSoundWavImage = 1;
inline constexpr int kSoundRawPcm = 2;
inline constexpr int kSoundWavImage3 = 3;
inline constexpr int kSoundImaAdpcm = 4;
inline constexpr int kSoundMp3 = 6;
inline constexpr int kSoundClipQueue = 7;
inline constexpr int kSoundStream = 8;
inline constexpr int kSoundMidi = 9;

// Status codes.
inline constexpr int kSoundStatusNone = 0;
inline constexpr int kSoundPlaying = 1;
inline constexpr int kSoundFinished = 2;
inline constexpr int kSoundFree = 3;
inline constexpr int kSoundPlayingReleased = 4;
inline constexpr int kSoundStopped = 5;

// Files up to this size are played from memory, larger ones as streams.
inline constexpr std::size_t kSoundFileInMemory = 102400;

struct ClipEntry {
  int kind = 0;  // 1, 2, 4 or 6
  std::vector<std::uint8_t> data;
  int startMs = 0;  // 0 plays from the beginning
};

struct SoundRecord {
  int kind = kSoundNone;
  int voice = 0;                         // the output's voice; 0 when it has none
  std::vector<std::uint8_t> data;        // the sound image (kinds 1, 2, 3, 6)
  PcmPiece pcm;                          // what the image decodes to (kinds 1, 2, 3, 6, 8)
  std::int64_t length = 0;               // bytes of the image; a queue: of all its clips
  std::string name;                      // the file name, or the type name (".wav", ".mp3")
  std::vector<ClipEntry> clips;          // clip queue: in playing order
  std::vector<std::int64_t> clipEndsMs;  // clip queue, once started: each clip's end
  std::int32_t finishedMs = 0;           // clip queue: total length of the finished clips
  std::int32_t played = 0;               // clip queue: number of finished clips
  bool started = false;
  bool ended = false;  // a sound in memory that played to its end
  std::int64_t endedAtMs = 0;
};
using SoundHandle = std::shared_ptr<SoundRecord>;

// Start-up and shutdown. SoundStartup(1) opens the Qt output when the system
// has a default audio output and falls back to mode 0 when it has none;
// SoundStartupWith opens mode 1 on the given output (the null output in
// tests). Both answer the mode in effect; SoundShutdown the mode it closed.
int SoundStartup(int mode);
int SoundStartupWith(std::unique_ptr<SoundOutput> output);
int SoundShutdown();
int SoundMode();
// The open output (null outside mode 1), for tests.
SoundOutput* TheSoundOutput();

// The device given up and taken back (the program in the background, a movie).
int ReleaseSoundDriver();
int ReacquireSoundDriver();

SoundHandle PlaySoundFile(const std::string& path);
// Plays a copy of an image (kind 1 or 3 WAV, 2 raw PCM, 6 MP3); null while
// any voice plays or for another kind.
SoundHandle PlaySoundMemory(const std::uint8_t* data, std::size_t length, int kind);
SoundHandle NewClipQueue();
// Appends a clip (kind 1, 2, 4 or 6; the queue owns it from now on); a
// positive count of queued clips, or -1 for another kind or no queue.
int QueueClip(const SoundHandle& queue, std::vector<std::uint8_t> clip, int kind);
int StartSound(const SoundHandle& sound);
// A WAV file played as a stream (a path whose text contains ".wav" in any
// letter case; the path itself is used as given). The record is answered
// even when the file does not play; it then never plays.
SoundHandle OpenSoundStream(const std::string& path);
int SoundStatus(const SoundHandle& sound);
int SoundPosition(const SoundHandle& sound);
int StopSound(const SoundHandle& sound);
int PauseSound(const SoundHandle& sound);
int ResumeSound(const SoundHandle& sound);
// Stops it and lets go of its voice; the handle stays valid and reports 0.
int CloseSound(const SoundHandle& sound);

// Effects: a WAV file played fire-and-forget at volume 0..1, loops times (0:
// until stopped). An MP3 file (".mp3" in any letter case) is decoded first,
// once while it stays unchanged (a set's background music). Answers the
// effect's id, 0 when it does not play.
int PlaySoundEffect(const std::string& path, float volume, int loops);
void StopSoundEffect(int effect);
bool IsSamplePlaying(int effect);

// A WAV image of the PCM in the output format (44-byte header, then the PCM);
// empty outside mode 1.
std::vector<std::uint8_t> MakeWavImage(const std::uint8_t* pcm, std::size_t length);

// The PCM a clip or image of the given kind decodes to; false when it does not.
bool DecodeSoundImage(const std::uint8_t* data, std::size_t length, int kind, PcmBuffer& out);

}  // namespace qv
