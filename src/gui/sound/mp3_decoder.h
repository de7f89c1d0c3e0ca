// MP3 clips decoded with Qt Multimedia's decoder (on the FFmpeg backend) into
// PCM of the output format. The decoder works through the event loop; the
// call waits for it on the main thread, at most a few seconds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gui/sound/sound_output.h"

namespace qv {

// False when there is no application object, the data does not decode, or
// the decoder gives nothing in time.
bool DecodeMp3ToPcm(const std::uint8_t* data, std::size_t length, PcmBuffer& out);

}  // namespace qv
