/*
 * Turns requests to play a file, an image in memory, a clip queue or a stream into decoded PCM on
 * a voice of the open SoundOutput. Start-up must come first: it sets the mode and the output, and
 * without an output the calls that play return early. A sound's bytes pass through a decoder into
 * its record's pcm and then to StartVoice; the output reports the end to OnVoiceEnd, which lets a
 * sound in memory give up its voice. Status and position requests poll the output first, so an end
 * is noticed before the answer is formed. Effects take a separate path as WAV files and have no
 * record.
 */
#include "gui/sound/sound_layer.h"

#include <QDir>
#include <QTemporaryFile>
#include <algorithm>
#include <filesystem>
#include <map>

#include "gui/sound/mp3_decoder.h"
#include "gui/sound/qt_sound_output.h"
#include "gui/sound/wav_image.h"
#include "platform/gui_thread.h"
#include "platform/native_path.h"

namespace qv {
namespace {

// The mode and the output change together: output is set just while mode is kSoundModeDriver.
// PauseSound and ResumeSound rely on this when they use Output() without a null test.
struct Layer {
  int mode = kSoundModeOff;
  std::unique_ptr<SoundOutput> output;
  // The sounds the layer plays, by voice: it holds them until they end or
  // are closed, so a fire-and-forget sound plays out whoever drops it.
  std::map<int, SoundHandle> voiced;
  // The sample or stream started last through StartSound.
  std::weak_ptr<SoundRecord> current;
  // Effects play WAV files: an MP3 effect is decoded once into a WAV file
  // of the layer's own, made again when the MP3 changes.
  struct DecodedEffect {
    // The MP3's write time and size when it was decoded; both must still match for the WAV to be
    // used again.
    std::filesystem::file_time_type stamp;
    std::uintmax_t size = 0;
    // Owns the file on disk: QTemporaryFile removes it when destroyed, so replacing or clearing
    // the entry also deletes the decoded WAV.
    std::unique_ptr<QTemporaryFile> wav;
  };
  std::map<std::string, DecodedEffect> decoded;
};

// The GUI thread's alone (checked in the check build): the output reports
// its ends there, and no worker thread plays or asks about a sound.
Layer& TheLayer() {
  QV_ASSERT_GUI_THREAD();
  static Layer layer;
  return layer;
}

// The gate the public calls go through: null means there is nothing to play on, whether the layer
// is off or in quick mode.
SoundOutput* Output() {
  Layer& layer = TheLayer();
  return layer.mode == kSoundModeDriver ? layer.output.get() : nullptr;
}

// The kinds that are decoded whole and give up their voice when they play out. Streams and clip
// queues are left out because they keep their voice until closed.
bool IsSample(int kind) {
  return kind == kSoundWavImage || kind == kSoundRawPcm || kind == kSoundWavImage3 ||
         kind == kSoundMp3;
}

// Looks for a dot after the last slash of either style, so "a.b/c" gives an empty string and
// "x/Y.MP3" gives ".mp3". Just the letters A to Z are lowered.
std::string LowerExtension(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return ext;
}

// The WAV file an effect plays: the path itself, or for an MP3 the file it
// was decoded into (empty when it cannot be read or decoded, or is larger
// than any music a set carries).
std::string EffectWavFile(const std::string& path) {
  // 32 MiB, that is 33,554,432 bytes of MP3, checked before anything is read.
  constexpr std::uintmax_t kEffectMp3Max = 32u << 20;
  if (LowerExtension(path) != ".mp3") return path;
  Layer& layer = TheLayer();
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size == 0 || size > kEffectMp3Max) return {};
  const auto stamp = std::filesystem::last_write_time(path, error);
  if (error) return {};
  auto found = layer.decoded.find(path);
  if (found != layer.decoded.end() && found->second.size == size && found->second.stamp == stamp)
    return found->second.wav->fileName().toStdString();
  std::string bytes;
  PcmBuffer pcm;
  // A WAV header stores its sizes in 32 bits, and the outer one counts the PCM plus 36 bytes of
  // header. The PCM may therefore be at most 4,294,967,259 bytes.
  if (!ReadWholeFile(path, bytes) ||
      !DecodeMp3ToPcm(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), pcm) ||
      pcm.size() > 0xFFFFFFFFu - 36)
    return {};
  auto wav = std::make_unique<QTemporaryFile>(QDir::tempPath() + "/qv-effect-XXXXXX.wav");
  std::uint8_t header[kWavHeaderSize];
  WriteWavHeader(header, static_cast<std::uint32_t>(pcm.size()));
  // A short write or a failed flush gives up here. The local wav then goes out of scope and takes
  // the partial file with it, and no entry is stored, so the next request tries again.
  if (!wav->open() ||
      wav->write(reinterpret_cast<const char*>(header), static_cast<qint64>(kWavHeaderSize)) !=
          static_cast<qint64>(kWavHeaderSize) ||
      wav->write(reinterpret_cast<const char*>(pcm.data()), static_cast<qint64>(pcm.size())) !=
          static_cast<qint64>(pcm.size()) ||
      !wav->flush())
    return {};
  // Closing leaves the file on disk for as long as the object lives. The name has to be taken
  // before the object is moved into the map.
  wav->close();
  std::string name = wav->fileName().toStdString();
  layer.decoded[path] = Layer::DecodedEffect{stamp, size, std::move(wav)};
  return name;
}

// Finds ".wav" anywhere in the path, so "a.WAV.bak" matches too. Setting bit 32 lowers an ASCII
// letter, and the form i + 4 <= size keeps a path shorter than four characters out of the loop.
bool ContainsWav(const std::string& path) {
  for (std::size_t i = 0; i + 4 <= path.size(); ++i) {
    if (path[i] == '.' && (path[i + 1] | 32) == 'w' && (path[i + 2] | 32) == 'a' &&
        (path[i + 3] | 32) == 'v')
      return true;
  }
  return false;
}

// Clears the current sound just when it is this record, so a late end of an older sound does not
// make the layer forget a newer one.
void ForgetIfCurrent(const SoundRecord* record) {
  if (TheLayer().current.lock().get() == record) TheLayer().current.reset();
}

// Lets go of the record's voice (the record itself lives on in its handles).
void ReleaseVoice(SoundRecord& record) {
  // The erase below may drop a handle to the record that is still written to afterwards, so the
  // caller must hold one of its own. A record without a voice is left as it is, which makes a
  // second call harmless.
  Layer& layer = TheLayer();
  if (record.voice == 0) return;
  if (layer.output) layer.output->CloseVoice(record.voice);
  layer.voiced.erase(record.voice);
  record.voice = 0;
}

// A voice played to its end: a sound in memory lets go of its voice and
// reports "finished" from now on; a queue and a stream stay until closed.
void OnVoiceEnd(int voice) {
  Layer& layer = TheLayer();
  auto found = layer.voiced.find(voice);
  if (found == layer.voiced.end()) return;
  // A copy of the handle, not a reference into the map: ReleaseVoice erases the map entry while
  // the record is still in use.
  SoundHandle record = found->second;
  ForgetIfCurrent(record.get());
  if (IsSample(record->kind)) {
    record->ended = true;
    // The position has to be read before ReleaseVoice closes the voice. SoundPosition answers from
    // this value once ended is set.
    if (layer.output) record->endedAtMs = layer.output->PositionMs(voice);
    ReleaseVoice(*record);
    record->data.clear();
    record->pcm.reset();
  }
}

// Opens a voice and enters the record under it, so the layer itself keeps the record alive. Every
// path that then fails to play should end in ReleaseVoice, or the entry stays until shutdown; null
// means no output or no voice.
SoundHandle NewVoicedRecord(int kind) {
  SoundOutput* output = Output();
  if (output == nullptr) return nullptr;
  auto record = std::make_shared<SoundRecord>();
  record->kind = kind;
  record->voice = output->OpenVoice();
  if (record->voice == 0) return nullptr;
  TheLayer().voiced[record->voice] = record;
  return record;
}

// Where each clip of the queue ends on the queue's time line, and the pieces
// that play; a clip that does not decode ends the queue there.
std::vector<PcmPiece> QueuePieces(SoundRecord& queue) {
  std::vector<PcmPiece> pieces;
  queue.clipEndsMs.clear();
  std::int64_t bytes = 0;
  for (ClipEntry& clip : queue.clips) {
    auto pcm = std::make_shared<PcmBuffer>();
    if (!DecodeSoundImage(clip.data.data(), clip.data.size(), clip.kind, *pcm)) break;
    // Each end is worked out from the running byte total rather than by adding rounded lengths, so
    // rounding does not build up along the queue.
    bytes += static_cast<std::int64_t>(pcm->size());
    queue.clipEndsMs.push_back(PcmMilliseconds(bytes));
    pieces.push_back(std::move(pcm));
  }
  return pieces;
}

// The queue's finished clips follow its position.
void UpdateQueueProgress(SoundRecord& queue, std::int64_t position, bool done) {
  // Counts afresh on each call. With ends at 1000, 2500 and 4000 and a position of 2600, played
  // becomes 2 and finishedMs 2500; when done is set, all three count and finishedMs is 4000.
  queue.played = 0;
  queue.finishedMs = 0;
  for (std::int64_t end : queue.clipEndsMs) {
    if (!done && end > position) break;
    ++queue.played;
    queue.finishedMs = static_cast<std::int32_t>(end);
  }
}

}  // namespace

// Clears out before anything else, so a failed call does not leave the caller's old PCM in place.
// A null or empty image and an unlisted kind fail.
bool DecodeSoundImage(const std::uint8_t* data, std::size_t length, int kind, PcmBuffer& out) {
  out.clear();
  if (data == nullptr || length == 0) return false;
  switch (kind) {
    case kSoundWavImage:
    case kSoundWavImage3:
    case kSoundImaAdpcm:
      return ReadWavImage(data, length, out);
    case kSoundRawPcm:
      // Drops an odd last byte: 7 bytes give 6, and a single byte gives none, which counts as a
      // failure.
      out.assign(data, data + (length & ~static_cast<std::size_t>(1)));
      return !out.empty();
    case kSoundMp3:
      return DecodeMp3ToPcm(data, length, out);
    default:
      return false;
  }
}

// Closes whatever was open before choosing the new mode, so it can be called again to switch
// modes. Any value other than driver or quick ends as off.
int SoundStartup(int mode) {
  SoundShutdown();
  Layer& layer = TheLayer();
  if (mode == kSoundModeDriver) {
    if (!HasDefaultAudioOutput()) return layer.mode = kSoundModeOff;
    return SoundStartupWith(MakeQtSoundOutput());
  }
  layer.mode = mode == kSoundModeQuick ? kSoundModeQuick : kSoundModeOff;
  return layer.mode;
}

int SoundStartupWith(std::unique_ptr<SoundOutput> output) {
  SoundShutdown();
  Layer& layer = TheLayer();
  if (!output) return layer.mode = kSoundModeOff;
  layer.output = std::move(output);
  // The end handler is in place before the mode opens the gate in Output(), so no voice can start
  // without it.
  layer.output->SetEndHandler(OnVoiceEnd);
  layer.mode = kSoundModeDriver;
  return layer.mode;
}

int SoundShutdown() {
  Layer& layer = TheLayer();
  const int mode = layer.mode;
  // Handles held elsewhere outlive the layer's table. Zeroing their voice stops them from
  // addressing a voice of the same number on an output opened later.
  for (auto& [voice, record] : layer.voiced)
    record->voice = 0;
  layer.voiced.clear();
  layer.current.reset();
  // The output goes before the decoded files, so the temporary WAVs are removed once nothing in
  // the layer can play them.
  layer.output.reset();
  layer.decoded.clear();
  layer.mode = kSoundModeOff;
  return mode;
}

int SoundMode() {
  return TheLayer().mode;
}

SoundOutput* TheSoundOutput() {
  return Output();
}

int ReleaseSoundDriver() {
  if (SoundOutput* output = Output()) output->Release();
  return 1;
}

// Answers 0 just when an open output cannot take the device back; without an output there is
// nothing to regain and it answers 1. Starting a sound goes through here, so it also ends a
// release.
int ReacquireSoundDriver() {
  SoundOutput* output = Output();
  return output == nullptr || output->Reacquire() ? 1 : 0;
}

SoundHandle PlaySoundFile(const std::string& path) {
  if (Output() == nullptr) return nullptr;
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) return nullptr;
  // A file of exactly 102400 bytes still counts as a sound in memory; one of 102401 becomes a
  // stream. A stream that does not decode loses its voice, so StartSound refuses it, yet its
  // record is returned.
  if (bytes.size() > kSoundFileInMemory) {
    // Too large for memory: a stream, whatever its name says.
    SoundHandle stream = NewVoicedRecord(kSoundStream);
    if (!stream) return nullptr;
    stream->name = path;
    auto pcm = std::make_shared<PcmBuffer>();
    if (ReadWavImage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), *pcm))
      stream->pcm = std::move(pcm);
    else
      ReleaseVoice(*stream);
    StartSound(stream);
    return stream;
  }
  // A ".mid" file or an unknown extension also gets a record back, but without PCM, and
  // SoundStatus answers none for both kinds.
  const std::string ext = LowerExtension(path);
  const int kind = ext == ".mp3"   ? kSoundMp3
                   : ext == ".wav" ? kSoundWavImage
                   : ext == ".raw" ? kSoundRawPcm
                   : ext == ".mid" ? kSoundMidi
                                   : kSoundNone;
  SoundHandle record = NewVoicedRecord(kind);
  if (!record) return nullptr;
  record->data.assign(bytes.begin(), bytes.end());
  record->length = static_cast<std::int64_t>(bytes.size());
  record->name = path;
  if (IsSample(kind)) {
    auto pcm = std::make_shared<PcmBuffer>();
    if (!DecodeSoundImage(record->data.data(), record->data.size(), kind, *pcm)) {
      // Without this the layer's table would keep the voice and record of a sound that never
      // plays.
      ReleaseVoice(*record);
      return nullptr;
    }
    record->pcm = std::move(pcm);
  }
  StartSound(record);
  return record;
}

SoundHandle PlaySoundMemory(const std::uint8_t* data, std::size_t length, int kind) {
  SoundOutput* output = Output();
  if (output == nullptr || data == nullptr || length == 0) return nullptr;
  // Requires that no voice is active, then takes the device back if it had been given up.
  if (output->ActiveVoices() != 0 || !ReacquireSoundDriver()) return nullptr;
  if (kind != kSoundWavImage && kind != kSoundWavImage3 && kind != kSoundRawPcm &&
      kind != kSoundMp3)
    return nullptr;
  // Decoding comes before a voice is opened, so a bad image needs no clean-up.
  auto pcm = std::make_shared<PcmBuffer>();
  if (!DecodeSoundImage(data, length, kind, *pcm)) return nullptr;
  SoundHandle record = NewVoicedRecord(kind);
  if (!record) return nullptr;
  record->data.assign(data, data + length);
  record->length = static_cast<std::int64_t>(length);
  record->name = kind == kSoundMp3 ? ".mp3" : ".wav";
  record->pcm = std::move(pcm);
  // Goes straight to the output instead of through StartSound, so the record does not become the
  // current sound and a later StartSound does not stop it.
  if (!output->StartVoice(record->voice, {record->pcm}, 0)) {
    ReleaseVoice(*record);
    return nullptr;
  }
  record->started = true;
  return record;
}

SoundHandle NewClipQueue() {
  SoundHandle queue = NewVoicedRecord(kSoundClipQueue);
  if (queue) queue->name = ".mp3";
  return queue;
}

// Stores the clip undecoded; decoding happens in StartSound. A clip added after the queue has
// started is therefore not heard until the queue is started again.
int QueueClip(const SoundHandle& queue, std::vector<std::uint8_t> clip, int kind) {
  if (!queue || queue->kind != kSoundClipQueue) return -1;
  if (kind != kSoundWavImage && kind != kSoundRawPcm && kind != kSoundImaAdpcm && kind != kSoundMp3)
    return -1;
  // The size must be read before the clip is moved away on the next line.
  queue->length += static_cast<std::int64_t>(clip.size());
  queue->clips.push_back(ClipEntry{kind, std::move(clip), 0});
  return static_cast<int>(queue->clips.size());
}

int StartSound(const SoundHandle& sound) {
  SoundOutput* output = Output();
  if (output == nullptr || !sound || sound->voice == 0 || !ReacquireSoundDriver()) return 0;
  Layer& layer = TheLayer();
  // One sample or stream plays at a time through here: the previous one is stopped even when the
  // new sound is a queue. Starting the current sound again skips the stop and restarts it from 0.
  if (SoundHandle current = layer.current.lock(); current && current != sound) {
    StopSound(current);
    layer.current.reset();
  }
  switch (sound->kind) {
    case kSoundNone:
      return 0;
    case kSoundWavImage:
    case kSoundRawPcm:
    case kSoundWavImage3:
    case kSoundMp3:
    case kSoundStream:
      layer.current = sound;
      if (sound->pcm) output->StartVoice(sound->voice, {sound->pcm}, 0);
      break;
    case kSoundClipQueue: {
      if (sound->clips.empty()) return 0;
      std::vector<PcmPiece> pieces = QueuePieces(*sound);
      // Clears the progress of an earlier run, since a queue may be started more than once.
      sound->finishedMs = 0;
      sound->played = 0;
      // The first clip's startMs is the starting point on the whole queue's time line; 500 would
      // skip the first half second.
      if (!pieces.empty())
        output->StartVoice(sound->voice, std::move(pieces), sound->clips[0].startMs);
      break;
    }
    default:
      break;
  }
  sound->started = true;
  return 1;
}

// Keeps the voice just when the file yields some PCM. Otherwise the voice is released first, so
// the StartSound below returns 0 and the record reports no status.
SoundHandle OpenSoundStream(const std::string& path) {
  if (Output() == nullptr || !ContainsWav(path)) return nullptr;
  SoundHandle stream = NewVoicedRecord(kSoundStream);
  if (!stream) return nullptr;
  stream->name = path;
  std::string bytes;
  auto pcm = std::make_shared<PcmBuffer>();
  if (ReadWholeFile(path, bytes) &&
      ReadWavImage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), *pcm) &&
      !pcm->empty())
    stream->pcm = std::move(pcm);
  else
    ReleaseVoice(*stream);  // it never plays
  StartSound(stream);
  return stream;
}

int SoundStatus(const SoundHandle& sound) {
  SoundOutput* output = Output();
  if (output == nullptr || !sound) return kSoundStatusNone;
  const int kind = sound->kind;
  if (kind == kSoundNone || kind == kSoundImaAdpcm || kind == 5 || kind == kSoundMidi)
    return kSoundStatusNone;
  // Polling may run OnVoiceEnd, which sets ended and zeroes the voice. That is why ended is tested
  // before voice: in the other order a sound that played out would report none instead of
  // finished.
  output->Poll();
  if (sound->ended) return kSoundFinished;
  if (sound->voice == 0) return kSoundStatusNone;
  switch (output->State(sound->voice)) {
    case VoiceState::kPlaying:
      return output->Released() ? kSoundPlayingReleased : kSoundPlaying;
    case VoiceState::kPaused:
      return kSoundStopped;
    case VoiceState::kDone:
      return kSoundFinished;
    case VoiceState::kFree:
      return kSoundFree;
  }
  return kSoundStatusNone;
}

int SoundPosition(const SoundHandle& sound) {
  SoundOutput* output = Output();
  if (output == nullptr || !sound) return 0;
  output->Poll();
  if (sound->ended) return static_cast<int>(sound->endedAtMs);
  if (sound->voice == 0) return 0;
  switch (sound->kind) {
    case kSoundWavImage:
    case kSoundRawPcm:
    case kSoundWavImage3:
    case kSoundMp3:
    case kSoundStream:
      return static_cast<int>(output->PositionMs(sound->voice));
    case kSoundClipQueue: {
      const std::int64_t position = output->PositionMs(sound->voice);
      // The queue's played and finishedMs are brought up to date here, as a side effect of asking
      // for the position, so read them after this call.
      UpdateQueueProgress(*sound, position, output->State(sound->voice) == VoiceState::kDone);
      return static_cast<int>(position);
    }
    default:
      return 0;
  }
}

// A stream is paused, so ResumeSound can carry on from the same place, while a sample or queue is
// ended. The answer is 0 whether or not anything was stopped.
int StopSound(const SoundHandle& sound) {
  SoundOutput* output = Output();
  if (output == nullptr || !sound || sound->voice == 0) return 0;
  if (sound->kind == kSoundStream)
    output->PauseVoice(sound->voice);
  else if (IsSample(sound->kind) || sound->kind == kSoundClipQueue)
    output->EndVoice(sound->voice);
  return 0;
}

// Mode off answers 1 although nothing is paused; quick mode and a null handle answer 0.
int PauseSound(const SoundHandle& sound) {
  const int mode = SoundMode();
  if (mode == kSoundModeQuick || !sound) return 0;
  if (mode == kSoundModeOff) return 1;
  if (sound->voice != 0) Output()->PauseVoice(sound->voice);
  return 1;
}

int ResumeSound(const SoundHandle& sound) {
  const int mode = SoundMode();
  if (mode == kSoundModeQuick || !sound) return 0;
  if (mode == kSoundModeOff) return 1;
  SoundOutput* output = Output();
  if (sound->voice == 0) return 1;
  // A stream whose StartSound failed, for example because the device could not be taken back, has
  // never reached the output. There is nothing to resume, so it is started from 0.
  if (sound->kind == kSoundStream && !sound->started && sound->pcm) {
    output->StartVoice(sound->voice, {sound->pcm}, 0);
    sound->started = true;
  } else {
    output->ResumeVoice(sound->voice);
  }
  return 1;
}

int CloseSound(const SoundHandle& sound) {
  if (!sound || SoundMode() == kSoundModeQuick) return 0;
  const bool open = Output() != nullptr;
  // SoundStatus polls, so an end that is already due is handled here before the voice is let go.
  if (SoundStatus(sound) == kSoundPlaying) StopSound(sound);
  ForgetIfCurrent(sound.get());
  ReleaseVoice(*sound);
  sound->clips.clear();
  sound->data.clear();
  sound->pcm.reset();
  return open ? 1 : 0;
}

// An effect is known just by the id the output gives it. It has no record, so it does not affect
// the current sound or the voices.
int PlaySoundEffect(const std::string& path, float volume, int loops) {
  SoundOutput* output = Output();
  if (output == nullptr || path.empty()) return 0;
  const std::string wav = EffectWavFile(path);
  return wav.empty() ? 0 : output->PlayEffect(wav, volume, loops);
}

void StopSoundEffect(int effect) {
  if (SoundOutput* output = Output()) output->StopEffect(effect);
}

// Takes an effect id from PlaySoundEffect, not the voice of a sample record.
bool IsSamplePlaying(int effect) {
  SoundOutput* output = Output();
  return output != nullptr && output->EffectPlaying(effect);
}

// Null PCM is accepted when length is 0 and gives a bare header of 44 bytes; 1000 bytes of PCM
// give an image of 1044. The upper limit keeps the header's 32-bit sizes from overflowing.
std::vector<std::uint8_t> MakeWavImage(const std::uint8_t* pcm, std::size_t length) {
  if (Output() == nullptr || (pcm == nullptr && length != 0) || length > 0xFFFFFFFFu - 36)
    return {};
  std::vector<std::uint8_t> image(kWavHeaderSize + length);
  WriteWavHeader(image.data(), static_cast<std::uint32_t>(length));
  if (length != 0) std::copy(pcm, pcm + length, image.begin() + kWavHeaderSize);
  return image;
}

}  // namespace qv
