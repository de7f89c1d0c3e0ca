// The voice chat's sound devices through Qt Multimedia: the default
// microphone (QAudioSource) and one QAudioSink per peer, all 8000 Hz mono
// 16-bit. A peer's sink holds two playback buffers, so the voice reaches
// the ear at most that much later than the voice chat lets it go. Main
// thread only: the microphone's sound is read on this thread as it comes.
#pragma once

#include <QAudioDevice>
#include <memory>

#include "online/front/voice_chat.h"

class QAudioSource;
class QIODevice;

namespace qv {

class QtVoiceAudio final : public IVoiceAudio {
 public:
  QtVoiceAudio();
  ~QtVoiceAudio() override;
  bool OpenOutput() override;
  void CloseOutput() override;
  bool OpenInput(CaptureSink sink) override;
  void CloseInput() override;
  bool InputOpen() const override { return source_ != nullptr; }
  std::unique_ptr<IVoicePlayback> OpenPlayback() override;

 private:
  QAudioDevice output_;
  bool outputOpen_ = false;
  std::unique_ptr<QAudioSource> source_;
  QIODevice* input_ = nullptr;
  CaptureSink sink_;
};

// The program's voice chat on the default devices and the mux layer.
void InstallVoiceChat();

}  // namespace qv
