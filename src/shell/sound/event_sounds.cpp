#include "shell/sound/event_sounds.h"

#include <sys/stat.h>

#include "app/app_state.h"
#include "gui/data/data_slots.h"
#include "gui/sound/sound_layer.h"
#include "gui/sound/sound_services.h"
#include "mentor/commentary/illegal_move.h"
#include "mentor/commentary/move_words.h"
#include "platform/gui_thread.h"
#include "platform/native_path.h"
#include "platform/registry_store.h"
#include "shell/sound/voice_requests.h"

namespace qv {
namespace {

constexpr const char* kAppKey = "AppEvents\\Schemes\\Apps\\Quorvane Tidewater Edition";
constexpr const char* kAppName = "Quorvane Tidewater Edition";
// The registry key's default value, spelled as the registry's own exports do.
constexpr const char* kDefaultValue = "@";

constexpr EventSound kEvents[kEventSoundCount] = {
    {"WhiteMove", "wmove.wav"},     {"BlackMove", "bmove.wav"},  {"Check", "check.wav"},
    {"Checkmate", "mate.wav"},      {"Capture", "capture.wav"},  {"Castle", "castle.wav"},
    {"Promotion", "promo.wav"},     {"Draw", "draw.wav"},        {"ChessBeep", "bell.wav"},
    {"IllegalMove", "illegal.wav"}, {"Tell", "chattell.wav"},    {"Announce", "announce.wav"},
    {"Challenge", "gamechal.wav"},  {"BuddyLogin", "buddy.wav"}, {"WindowClose", "close.wav"}};

// The order the scheme is written in.
constexpr int kRegistrationOrder[kEventSoundCount] = {0, 1, 6,  5,  4,  2,  3, 7,
                                                      8, 9, 10, 11, 12, 13, 14};

constexpr int kMovesArchive = 7;

std::string& SchemeFileOverride() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static std::string file;
  return file;
}

// The GUI thread's alone (checked in the check build).
bool& MarksSaved() {
  QV_ASSERT_GUI_THREAD();
  static bool marksSaved = false;
  return marksSaved;
}

bool BoardViewPresent() {
  return TheSoundServices().boardViewPresent && TheSoundServices().boardViewPresent();
}

bool AnimatedFigures() {
  return TheSoundServices().boardAnimatedFigures && TheSoundServices().boardAnimatedFigures();
}

bool IsFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string DefaultFilePath(int event) {
  return ResolveDataPath(DataFolder(), std::string("wav\\") + kEvents[event].file);
}

}  // namespace

const EventSound& EventSoundOf(int event) {
  return kEvents[event >= 0 && event < kEventSoundCount ? event : 0];
}

std::string SoundSchemeFile() {
  return SchemeFileOverride().empty() ? RegistryStore::DefaultFile() : SchemeFileOverride();
}

void SetSoundSchemeFile(const std::string& file) {
  SchemeFileOverride() = file;
}

int PlayEventSound(int event) {
  if (IsAudioOff() != 0 || event < 0 || event >= kEventSoundCount) return 0;
  const RegistryStore store(SoundSchemeFile());
  std::string path;
  // Only a text value counts; an empty one gives the default file as well,
  // and so does a file that is gone: the scheme outlives the program folder
  // it was written for.
  if (auto value = store.ReadString(
          std::string(kAppKey) + "\\" + kEvents[event].name + "\\.current", kDefaultValue);
      value && !value->empty() && value->rfind("dword:", 0) != 0 && IsFile(*value))
    path = *value;
  if (path.empty()) {
    if (!BoardViewPresent() || (event <= 8 && AnimatedFigures())) return 0;
    path = DefaultFilePath(event);
  }
  return PlaySoundEffect(path, 1.0f, 1) != 0 ? 1 : 0;
}

int EventOfMove(const MoveRecord& move, int side) {
  const std::uint16_t flags = move.flags;
  if (flags == kMoveNotFound) return kEventIllegalMove;
  if (flags & kMoveMate) return 3;
  if (flags & kMoveCheck) return 2;
  if (flags & kPromotionKindMask) return 6;
  if (flags & (kMoveEnPassant | kMoveCapture)) return 4;
  if (flags & (kMoveQueenCastle | kMoveKingCastle)) return 5;
  return side == kWhite ? 0 : 1;
}

int PlayMoveSound(const MoveRecord& move, int side) {
  return PlayEventSound(EventOfMove(move, side));
}

int AnnounceMove(const MoveRecord& move, const Board88& before, int side, std::string* text,
                 bool allowed) {
  std::string local;
  std::string& explanation = text != nullptr ? *text : local;
  if (IsAppActive() == 0) return 0;
  const bool archive = DataSlotLoaded(kMovesArchive) != 0;
  if (move.flags == kMoveNotFound && IllegalMoveVoiceOn() != 0 && archive) {
    StopVoice();
    explanation.clear();
    ExplainIllegalMove(before, side, move.from, move.to, explanation);
    // Without an explanation the IllegalMove sound says it.
    if (explanation.empty())
      PlayMoveSound(move, side);
    else
      PlayVoiceWithCallback(kMovesArchive, explanation, IllegalMoveVoiceEvents, nullptr);
    return 1;
  }
  switch (PieceSoundsOn()) {
    case 0:
      return 0;
    case 1:
      if (archive) {
        SpeakMoveClip(move, before, side);
        return 1;
      }
      [[fallthrough]];
    case 2:
      if (!allowed) return 0;
      PlayMoveSound(move, side);
      return 1;
    default:
      return 1;
  }
}

int SpeakMove(const MoveRecord& move, const Board88& before, int side) {
  if (IsAppActive() == 0) return 0;
  if (DataSlotLoaded(kMovesArchive) != 0) SpeakMoveClip(move, before, side);
  return 1;
}

void SpeakMoveClip(const MoveRecord& move, const Board88& before, int side) {
  StopVoice();
  if (move.flags == kMoveNotFound) {
    PlayMoveSound(move, side);
    return;
  }
  std::string text;
  MoveWordsByStyle(before, side, move, NotationStyle(), true, true, text);
  PlayVoiceUngated(kMovesArchive, text);
}

void RegisterSoundScheme() {
  RegistryStore store(SoundSchemeFile());
  if (store.ReadString(kAppKey, kDefaultValue)) return;
  store.WriteString(kAppKey, kDefaultValue, kAppName);
  for (int event : kRegistrationOrder) {
    const std::string key = std::string(kAppKey) + "\\" + kEvents[event].name;
    store.WriteString(key, kDefaultValue, kEvents[event].name);
    store.WriteString(key + "\\.current", kDefaultValue, DefaultFilePath(event));
  }
}

void IllegalMoveVoiceEvents(int event, void* /*data*/) {
  const SoundServices& services = TheSoundServices();
  if (event == 0) {
    if (services.saveBoardMarks) services.saveBoardMarks();
    MarksSaved() = true;
  } else if (event == 1 && MarksSaved()) {
    MarksSaved() = false;
    if (services.restoreBoardMarks) services.restoreBoardMarks();
  }
}

std::string WavFilePath(const std::string& name) {
  return ResolveDataPath(DataFolder(), "Wav\\" + name);
}

void PlayLowTimeWarning() {
  PlaySoundEffect(WavFilePath("time4.wav"), 1.0f, 1);
}

}  // namespace qv
