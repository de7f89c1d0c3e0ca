#include "shell/sound/voice_streams.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/app_state.h"
#include "app/cursor_kinds.h"
#include "app/frame_tasks.h"
#include "app/text_table.h"
#include "game/game_record.h"
#include "gui/data/data_archive.h"
#include "gui/data/data_slots.h"
#include "gui/dialogs/message_box.h"
#include "gui/sound/sound_services.h"
#include "gui/sound/wav_files.h"
#include "platform/native_path.h"
#include "platform/profile_ini.h"
#include "shell/sound/voice_requests.h"

namespace qv {
namespace {

constexpr int kTextMismatchedBrace = 154;
constexpr int kTextProcessing = 10148;

void SetCursors(int kind) {
  if (TheSoundServices().setVoiceCursors) TheSoundServices().setVoiceCursors(kind);
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::uint32_t MillisecondClock() {
  using namespace std::chrono;
  return static_cast<std::uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// A file name of the cache folder that no file has yet.
std::string NewStreamPath() {
  const std::string folder = VoiceStreamFolder();
  if (folder.empty()) return {};
  std::uint32_t number = MillisecondClock();
  for (;;) {
    char name[32];
    std::snprintf(name, sizeof name, "stream_%x.wav", number);
    std::string path = JoinPath(folder, name);
    if (!FileExists(path)) return path;
    ++number;
  }
}

// A clip as the archive or a folder gives it.
struct Clip {
  std::vector<std::uint8_t> data;
  std::uint32_t type = 0;
  std::uint32_t info = 0;  // the second length of an archive item
  std::uint32_t size = 0;
};

bool LoadFolderFile(const std::string& folder, const std::string& file, Clip& clip) {
  std::string bytes;
  if (!ReadWholeFile(JoinPath(folder, file), bytes)) return false;
  clip.data.assign(bytes.begin(), bytes.end());
  clip.size = static_cast<std::uint32_t>(bytes.size());
  return true;
}

// The clip of that name: "<name>.mp3" and "<name>.raw" of the slot, then the
// files "<name>.mp3" and "<name>.wav" of the clip folder. Names that are not
// plain file names are never looked up.
bool FindClip(const VoiceStream& stream, const std::string& name, Clip& clip) {
  if (!IsSafeItemName(name)) return false;
  for (const char* ext : {".mp3", ".raw"}) {
    if (LoadDataItem(name + ext, stream.slot, clip.data, &clip.type, &clip.info, &clip.size) != 0)
      return true;
  }
  if (stream.folder.empty()) return false;
  if (LoadFolderFile(stream.folder, name + ".mp3", clip)) {
    clip.type = TypeCode("MP3 ");
    clip.info = clip.size;
    return true;
  }
  if (LoadFolderFile(stream.folder, name + ".wav", clip)) {
    clip.type = TypeCode("0000");
    return true;
  }
  return false;
}

// The filler that stands for a missing clip: "buzz.mp3" or "buzz.raw".
bool FindFiller(Clip& clip) {
  if (LoadDataItem("buzz.mp3", 0, clip.data, &clip.type, &clip.info, &clip.size) != 0) {
    clip.type = TypeCode("MP3 ");
    clip.info = clip.size;
    return true;
  }
  if (LoadDataItem("buzz.raw", 0, clip.data, &clip.type, &clip.info, &clip.size) != 0) {
    clip.type = TypeCode("0000");
    return true;
  }
  return false;
}

// Handles one clip of the walk; false when it is dropped (a missing clip of a
// slot that is not loaded), which ends the group for this step.
bool HandleClip(VoiceStream& stream, const std::string& name) {
  if (!VoiceAudioOn()) {
    stream.hasAudio = false;
    return true;
  }
  Clip clip;
  if (!FindClip(stream, name, clip)) {
    if (DataSlotLoaded(stream.slot) == 0) return false;
    // Without even the filler the clip adds nothing.
    if (!FindFiller(clip)) return true;
  }
  int kind = 0;
  if (clip.type == TypeCode("ADPC"))
    kind = kSoundWavImage;
  else if (clip.type == TypeCode("MP3 "))
    kind = kSoundMp3;
  else if (clip.type == TypeCode("0000"))
    kind = kSoundRawPcm;
  else if (clip.type == TypeCode("IMAP"))
    kind = kSoundImaAdpcm;
  std::int64_t size = clip.size;
  int rate = kOutputRate;
  if (IsAudioOff() == 0 && kind != 0) {
    if (stream.slot == kMovesSlot) {
      if (stream.sound) QueueClip(stream.sound, std::move(clip.data), kind);
    } else if (!stream.streamPath.empty() && kind == kSoundMp3) {
      size = std::max<std::int64_t>(
          0, AppendMp3ToWavFile(clip.data.data(), clip.data.size(), stream.streamPath, &rate));
      if (rate <= 0) rate = kOutputRate;
    } else if (!stream.streamPath.empty() && kind == kSoundRawPcm) {
      AppendPcmToWavFile(clip.data.data(), clip.data.size(), stream.streamPath);
    }
  }
  stream.timeline.AddClip(size, rate);
  stream.hasAudio = true;
  return true;
}

void AddCommand(VoiceStream& stream, std::string text) {
  const std::uint32_t time = stream.timeline.AddCommand(text);
  stream.commands.push_back(VoiceCommand{static_cast<std::int32_t>(time), std::move(text)});
}

FrameTask StreamKey() {
  FrameTask key;
  key.kind = kVoiceStreamKind;
  key.ownerTag = kVoiceStreamPeriod;
  return key;
}
}  // namespace

bool VoiceAudioOn() {
  return GetProfileInt(UserIniPath(), "debug", "DoIVAAudio", 1) != 0;
}

bool VoiceScriptsOn() {
  return GetProfileInt(UserIniPath(), "debug", "DoIVA", 1) != 0;
}

bool BracesBalanced(std::string_view text) {
  int depth = 0;
  for (char c : text) {
    if (c == '{') ++depth;
    if (c == '}' && --depth < 0) return false;
  }
  return depth == 0;
}

bool HasVoiceTags(std::string_view text) {
  return text.find("{W:") != std::string_view::npos || text.find("{L:") != std::string_view::npos;
}

bool FirstWaveTag(std::string_view text, std::string& out) {
  out.clear();
  for (std::size_t at = text.find('{'); at != std::string_view::npos; at = text.find('{', at + 1)) {
    if (at + 1 >= text.size() || (text[at + 1] != 'W' && text[at + 1] != 'w')) continue;
    std::size_t start = at + 2;
    if (start < text.size() && text[start] == ':') ++start;
    const std::size_t end = std::min(text.find('}', start), text.size());
    out = std::string(text.substr(start, end - start));
    return true;
  }
  return false;
}

int FreeCommandList(VoiceStream& stream) {
  stream.commands.clear();
  return 1;
}

int StartVoiceRequest(VoiceRequest* request, int slot, const std::string& script,
                      bool lockBoardInput, const std::string& folder) {
  if (request == nullptr) return 0;
  if (!BracesBalanced(script)) {
    ShowMessageBox(LoadText(kTextMismatchedBrace), kMbOk);
    return 0;
  }
  if (!folder.empty()) slot = kFolderSlot;
  SetCursors(kCursorBusy);
  request->stream = std::make_unique<VoiceStream>();
  VoiceStream& stream = *request->stream;
  stream.script = script;
  stream.slot = slot;
  stream.lockBoardInput = lockBoardInput;
  stream.folder = folder;
  if (HasVoiceTags(script) && slot != kFolderSlot && !LocateSlotFile(slot)) {
    SetCursors(kCursorArrow);
    return 0;
  }
  if (slot == kMovesSlot)
    stream.sound = NewClipQueue();
  else
    stream.streamPath = NewStreamPath();
  if (!CreateFrameTaskList(kVoiceStreamList)) {
    SetCursors(kCursorArrow);
    return 0;
  }
  FrameTask task = StreamKey();
  task.step = [](void* data) { return BuildVoiceStream(static_cast<VoiceRequest*>(data)); };
  task.finish = [](void* data) { FinishVoiceStream(static_cast<VoiceRequest*>(data)); };
  task.data = request;
  AddFrameTask(kVoiceStreamList, task);
  if (slot != kMovesSlot && TheSoundServices().showStatusText)
    TheSoundServices().showStatusText(0, LoadText(kTextProcessing));
  SetContinuousFrames(true);
  return 1;
}

int BuildVoiceStream(VoiceRequest* request) {
  if (request == nullptr || !request->stream) return 1;
  VoiceStream& stream = *request->stream;
  const std::string& text = stream.script;
  auto finished = [] {
    SetContinuousFrames(false);
    return 1;
  };
  if (stream.cursor >= text.size()) return finished();
  if (text[stream.cursor] != '{') {
    stream.cursor = text.find('{', stream.cursor);
    if (stream.cursor == std::string::npos) {
      stream.cursor = text.size();
      return finished();
    }
  }
  ++stream.cursor;
  bool groupEnded = true;
  while (stream.cursor < text.size() && text[stream.cursor] != '}') {
    const char letter = text[stream.cursor];
    if (letter == 'W' || letter == 'w' || letter == 'Z' || letter == 'z') {
      if (stream.cursor + 1 >= text.size() || text[stream.cursor + 1] != ':') {
        // Not a clip after all: the rest of the group is skipped.
        ++stream.cursor;
        groupEnded = false;
        break;
      }
      const std::size_t start = stream.cursor + 2;
      const std::size_t end = std::min(text.find_first_of("}:", start), text.size());
      const std::string name = text.substr(start, end - start);
      stream.cursor = end;
      if (!HandleClip(stream, name)) return 0;
      continue;
    }
    // A command: its text up to the brace that closes it, nested groups whole.
    const std::size_t start = stream.cursor;
    int depth = 0;
    std::size_t at = start;
    for (; at < text.size(); ++at) {
      if (text[at] == '{') ++depth;
      if (text[at] == '}' && depth-- == 0) break;
    }
    AddCommand(stream, text.substr(start, at - start));
    stream.cursor = at;
  }
  if (groupEnded && stream.cursor < text.size()) ++stream.cursor;
  if (stream.stop) return finished();
  return 0;
}

int FinishVoiceStream(VoiceRequest* request) {
  if (request == nullptr || !IsLiveVoiceRequest(request) || !request->stream) return 1;
  VoiceStream& stream = *request->stream;
  stream.script.clear();
  stream.script.shrink_to_fit();
  SetCursors(kCursorArrow);
  if (stream.slot != kMovesSlot && TheSoundServices().hideStatusText)
    TheSoundServices().hideStatusText();
  if (!stream.startPlayer) {
    // Stopped while building: the owner has been told.
    FreeVoiceRequest(request);
    return 1;
  }
  // A voice asked to stop while it was building is not played, nor one that
  // nobody can play (no board view or no game): the owner hears that it ended.
  const bool board = TheSoundServices().boardViewPresent && TheSoundServices().boardViewPresent();
  GameRecord* game = CurrentGame();
  if (!stream.stop && board && game != nullptr) {
    // A player that does not start has told the owner and freed the request.
    StartLessonScript(request, nullptr, game);
    return 1;
  }
  request->NotifyOwner(1);
  FreeVoiceRequest(request);
  return 1;
}

int StopVoiceStream(VoiceRequest* request) {
  if (request == nullptr || !IsLiveVoiceRequest(request) || !request->stream) return 0;
  // The very task of this request, also while an older one still winds down.
  FrameTask* task =
      FindFrameTaskOf(kVoiceStreamList, kVoiceStreamKind, kVoiceStreamPeriod, request);
  if (task == nullptr) return 0;
  request->stream->startPlayer = false;
  request->NotifyOwner(1);
  RemoveFrameTaskEntry(kVoiceStreamList, task);
  SetContinuousFrames(false);
  return 1;
}

}  // namespace qv
