// Voice streams: before a voice script plays, its clips are gathered into one
// sound and its other groups are placed on that sound's time line. The walk
// is a task of frame task list 0 (kind 11) that handles one brace group per
// frame: a "{W:clip}" group (or "{Z:clip}") loads the clip from the request's
// data slot or clip folder and, for the moves archive (slot 7), queues it on
// a clip queue, else appends it to a temporary WAV file in the user's cache
// folder; every other group becomes a command timed at the audio in front of
// it plus the "{D:ms}" delays since the last clip. When the walk is over the
// lesson-script player takes the request over. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gui/sound/sound_layer.h"
#include "lessons/script/lesson_script_parser.h"

namespace qv {

struct VoiceRequest;

// The building task: frame task list 0, kind 11, period 10.
inline constexpr int kVoiceStreamList = 0;
inline constexpr std::uint32_t kVoiceStreamKind = 11;
inline constexpr std::uint32_t kVoiceStreamPeriod = 10;
// The moves archive, whose clips go on a clip queue; a clip folder stands for
// the slot "none".
inline constexpr int kMovesSlot = 7;
inline constexpr int kFolderSlot = 9999;

// One timed command: the group's text without its outer braces.
struct VoiceCommand {
  std::int32_t timeMs = 0;
  std::string text;
};

struct VoiceStream {
  std::vector<VoiceCommand> commands;  // in script order
  bool hasAudio = false;               // a clip group was handled with clip loading on
  std::string streamPath;              // the temporary WAV file (slots other than 7)
  std::string folder;                  // the clip folder, empty when none
  std::string script;
  std::size_t cursor = 0;   // where the walk stands in the script
  ScriptTimeline timeline;  // the clips so far and the "D:" delays since the last
  int slot = 0;
  bool startPlayer = true;  // false once stopped while building
  bool stop = false;        // the walk ends after the current group
  bool lockBoardInput = false;
  SoundHandle sound;  // the clip queue (slot 7), or the stream file once played
};

// Checks the script and starts building: 1, or 0 for a script with
// unbalanced braces (message 154 is shown), a slot whose data file is not
// there, or a null request.
int StartVoiceRequest(VoiceRequest* request, int slot, const std::string& script,
                      bool lockBoardInput, const std::string& folder);
// The task's step: one group; 1 when the walk is over.
int BuildVoiceStream(VoiceRequest* request);
// The task's finish: hands the request to the player, or, when it was
// stopped or nothing can play it (no board view or no game), tells the owner
// 1 and frees the request with its sound and file.
int FinishVoiceStream(VoiceRequest* request);
// Stops a request that is still building; 0 when none is.
int StopVoiceStream(VoiceRequest* request);

// Every "}" closes an earlier "{" and all are closed at the end.
bool BracesBalanced(std::string_view text);
// The text holds "{W:" or "{L:" (this letter case).
bool HasVoiceTags(std::string_view text);
// The name of the first "{W" or "{w" group (after its ":" when it has one) up
// to its "}"; false and an empty name when there is none.
bool FirstWaveTag(std::string_view text, std::string& out);
int FreeCommandList(VoiceStream& stream);

// The settings the walk reads: [debug] "DoIVAAudio" of the user ini (0: no
// clip is loaded) and "DoIVA" (0: PlayVoice plays nothing).
bool VoiceAudioOn();
bool VoiceScriptsOn();

}  // namespace qv
