// The program's event sounds (moves, check, mate, capture, castling,
// promotion, draw, a beep, an illegal move, chat and online notices, a window
// closing) and its move announcements.
//
// Each of the 15 events has an entry in the program's sound scheme, kept in
// the registry store under "AppEvents\Schemes\Apps\Quorvane Tidewater
// Edition\<event>\.current" (the key's default value "@" holds the file),
// written once at the first start with sound; a missing or empty entry, or
// one whose file is gone, falls back to the event's own file in the data
// folder's "wav" folder. Move
// announcements follow the piece-sound setting: a spoken move from the moves
// archive, the move's event sound, or nothing; an illegal move can be
// explained aloud. A missing sound file plays nothing and says nothing.
#pragma once

#include <string>

#include "chess/board.h"

namespace qv {

inline constexpr int kEventSoundCount = 15;
inline constexpr int kEventIllegalMove = 9;
inline constexpr int kEventWindowClose = 14;

struct EventSound {
  const char* name;  // the scheme's key
  const char* file;  // the default file in <data folder>/wav
};
// The events by number.
const EventSound& EventSoundOf(int event);

// Plays the event's sound; nonzero when a sound was started. 0 while
// "NoAudio" is set, for an event outside 0..14, and without a scheme entry
// when there is no board view or (events 0..8) its pieces are animated.
int PlayEventSound(int event);
// The event of a move by its flags (side 0x10 White, 0x20 Black), played.
int EventOfMove(const MoveRecord& move, int side);
int PlayMoveSound(const MoveRecord& move, int side);

// Reacts to a played or refused move as the settings say; 1 when something
// was started. text (when not null) receives an illegal move's explanation.
int AnnounceMove(const MoveRecord& move, const Board88& before, int side, std::string* text,
                 bool allowed);
// Speaks the move from the moves archive; 0 while the program is inactive.
int SpeakMove(const MoveRecord& move, const Board88& before, int side);
void SpeakMoveClip(const MoveRecord& move, const Board88& before, int side);

// Writes the scheme unless it exists: the user's own choices stay.
void RegisterSoundScheme();
// The registry store file of the scheme ("" for the program's own).
void SetSoundSchemeFile(const std::string& file);
std::string SoundSchemeFile();

// The owner callback of an illegal-move explanation: 0 keeps the board's
// marks aside, 1 puts them back.
void IllegalMoveVoiceEvents(int event, void* data);

// <data folder>/Wav/<name>, the folder found in any letter case.
std::string WavFilePath(const std::string& name);
// The clocks' low-time warning, "time4.wav".
void PlayLowTimeWarning();

}  // namespace qv
