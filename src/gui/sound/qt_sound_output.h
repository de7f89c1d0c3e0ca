// The sound layer's output on Qt Multimedia: one QAudioSink per voice, fed
// from its PCM pieces, and one QSoundEffect per effect (at most six at once),
// on the default audio output. Every signal arrives on the main thread, so a
// voice's end is reported there and its objects are freed there, once.
#pragma once

#include <memory>

#include "gui/sound/sound_output.h"

namespace qv {

// True when the system has a default audio output (the sound layer's mode 1).
bool HasDefaultAudioOutput();

// The Qt output; needs a QCoreApplication.
std::unique_ptr<SoundOutput> MakeQtSoundOutput();

// Chooses the FFmpeg media backend of Qt Multimedia unless the user set
// QT_MEDIA_BACKEND: Debian's default GStreamer backend needs plugins the
// program does not depend on. Call before the first use of Qt Multimedia.
void ChooseMediaBackend();

}  // namespace qv
