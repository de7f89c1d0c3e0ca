// A voice script as a lesson, the coach or a move announcement hands it to
// the voice layer, walked group by group to its clips: once with a clip
// folder (its "a.wav") and once on the moves archive (its item "a.raw"),
// the clip's bytes after the part separator line "@@@@". The walk ends within
// a step per group; its commands are timed on the scale, and the stream file
// it writes keeps a true header.
#include <QApplication>

#include <filesystem>
#include <memory>
#include <string>

#include "app/app_state.h"
#include "app/frame_tasks.h"
#include "fuzz_entry.h"
#include "gui/data/data_archive.h"
#include "gui/data/data_slots.h"
#include "gui/dialogs/message_box.h"
#include "gui/sound/sound_layer.h"
#include "gui/sound/sound_output.h"
#include "gui/sound/wav_files.h"
#include "gui/sound/wav_image.h"
#include "gui_fuzz_support.h"
#include "platform/native_path.h"
#include "platform/profile_ini.h"
#include "shell/sound/voice_requests.h"
#include "shell/sound/voice_streams.h"

namespace {

// The program folder with its clip folder, the sound layer on the null
// output and the frame task lists, made once; a message is answered OK.
const std::string& Root() {
  static const std::string root = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "qv_fuzz";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    const std::string path = qv::fuzz::ScratchFolder("voice_script");
    for (const char* folder : {"Data/TData", "cache", "clips"})
      qv::fuzz::MakeFolder(path + "/" + folder);
    FuzzCheck(qv::CreateAppState(path) == 1);
    qv::SetAppActive(1);
    qv::WriteProfileString(qv::GlobalIniPath(), "settings", "NoAudio", "0");
    qv::SetVoiceStreamFolder(path + "/cache");
    qv::ResetFrameTasks();
    qv::CreateFrameTaskList(0);
    qv::CreateFrameTaskList(1);
    FuzzCheck(qv::SoundStartupWith(std::make_unique<qv::NullSoundOutput>(
                  [] { return std::int64_t{1000}; })) == qv::kSoundModeDriver);
    qv::SetMessageBoxObserver([](qv::MessageBoxDialog& box) { box.End(qv::kIdOk); });
    return path;
  }();
  return root;
}

void Walk(int slot, const std::string& script, const std::string& folder) {
  qv::VoiceRequest* request = qv::PlayVoiceUngated(slot, script, folder);
  if (request == nullptr) return;
  FuzzCheck(request->stream != nullptr);
  // One group a step, and one more to see the end.
  std::size_t groups = 1;
  for (char c : script)
    groups += c == '{' ? 1 : 0;
  std::size_t steps = 0;
  while (qv::BuildVoiceStream(request) == 0)
    FuzzCheck(++steps <= groups);
  const qv::VoiceStream& stream = *request->stream;
  for (const qv::VoiceCommand& command : stream.commands)
    FuzzCheck(command.timeMs >= 0);
  std::string file;
  if (!stream.streamPath.empty() && qv::ReadWholeFile(stream.streamPath, file)) {
    FuzzCheck(file.size() >= qv::kWavHeaderSize);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.data());
    FuzzCheck(qv::ReadLe32(bytes + 4) == file.size() - 8);
    FuzzCheck(qv::ReadLe32(bytes + 40) == file.size() - qv::kWavHeaderSize);
  }
  qv::StopVoice();
  FuzzCheck(qv::ActiveVoice() == nullptr);
}

}  // namespace

// The message of an unbalanced script loads fonts, whose caches fontconfig
// keeps until the process ends; not ours to report. The replay program has its
// own list for every entry (replay_main.cpp).
#ifndef FuzzOne
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
#endif

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string& root = Root();
  const std::vector<std::string_view> parts = qv::fuzz::SplitParts(FuzzText(data, size), 2);
  const std::string script(parts[0]);
  qv::fuzz::WritePart(root + "/clips/a.wav", parts, 1);
  Walk(0, script, root + "/clips");

  qv::CloseAllDataSlots();
  std::vector<qv::DataArchiveItem> items;
  if (parts.size() > 1) items.push_back({"a.raw", std::string(parts[1])});
  std::string idx, dat, error;
  FuzzCheck(qv::PackDataArchive(items, idx, dat, error));
  qv::fuzz::WriteFile(root + "/Data/TData/moves.idx", idx);
  qv::fuzz::WriteFile(root + "/Data/TData/moves.dat", dat);
  FuzzCheck(qv::OpenDataSlot("Data/TData/moves", qv::kMovesSlot) == 1);
  Walk(qv::kMovesSlot, script, "");
  return 0;
}
