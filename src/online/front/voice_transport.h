// The voice chat's datagrams on the mux layer's channel 18800 (the network
// thread's UDP port, 17110 unless set otherwise): the transport the program
// gives CVoiceChat. Open starts networking for it and Close ends it; the
// channel is taken from the mux layer that Open started, whenever the
// transport itself was made.
#pragma once

#include <memory>

#include "net/udp_mux_layer.h"
#include "online/front/voice_chat.h"

namespace qv {

class MuxVoiceTransport final : public IVoiceTransport {
 public:
  MuxVoiceTransport() = default;
  ~MuxVoiceTransport() override { Close(); }
  bool Open() override;
  void Close() override;
  bool IsOpen() const override { return open_; }
  void SendTo(const std::uint8_t* data, int length, const VoiceAddress& to) override;
  int ReceiveFrom(std::uint8_t* buffer, int size, VoiceAddress* from) override;

 private:
  std::unique_ptr<NetSocket> socket_;  // while open
  bool open_ = false;
};

}  // namespace qv
