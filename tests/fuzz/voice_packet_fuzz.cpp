// Datagrams from a listed voice peer, as the network would hand them over:
// the input is cut into datagrams at two-byte little-endian lengths (a
// length past the end takes the rest). The listener plays the peer, so
// voice frames go through the header checks, the jitter arithmetic and the
// Opus decoder; what the peer's playback gets is always whole buffers.
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "fuzz_entry.h"
#include "online/front/voice_chat.h"

namespace {

constexpr std::uint32_t kPeerIp = 0x0100000A;  // 10.0.0.1

struct Transport final : qv::IVoiceTransport {
  bool Open() override { return open = true; }
  void Close() override { open = false; }
  bool IsOpen() const override { return open; }
  void SendTo(const std::uint8_t*, int length, const qv::VoiceAddress&) override {
    FuzzCheck(length >= 4 && length <= qv::kVoicePacketBytes);
  }
  int ReceiveFrom(std::uint8_t* buffer, int size, qv::VoiceAddress* from) override {
    if (queue.empty()) return -1;
    const std::vector<std::uint8_t> d = std::move(queue.front());
    queue.pop_front();
    std::memcpy(buffer, d.data(), std::min<std::size_t>(d.size(), static_cast<std::size_t>(size)));
    *from = {kPeerIp, qv::kVoiceChannel};
    return static_cast<int>(d.size());
  }
  bool open = false;
  std::deque<std::vector<std::uint8_t>> queue;
};

struct Playback final : qv::IVoicePlayback {
  bool WantsBuffer() override { return true; }
  void Queue(const std::uint8_t*, int length) override {
    FuzzCheck(length == qv::kVoicePlayBufferBytes);
  }
};

struct Audio final : qv::IVoiceAudio {
  bool OpenOutput() override { return true; }
  void CloseOutput() override {}
  bool OpenInput(CaptureSink) override { return input = true; }
  void CloseInput() override { input = false; }
  bool InputOpen() const override { return input; }
  std::unique_ptr<qv::IVoicePlayback> OpenPlayback() override {
    return std::make_unique<Playback>();
  }
  bool input = false;
};

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  Transport transport;
  Audio audio;
  qv::CVoiceChat chat;
  std::uint32_t now = 100000;
  chat.SetDevices(&audio, &transport);
  chat.SetClock([&now] { return now; });
  if (!chat.Start(true)) return 0;
  chat.SetOwnId(2);
  chat.AddPeer(1, "10.0.0.1", "", qv::kVoiceChannel);
  chat.SetPeerPlayback(1, true);
  chat.StartTalking();
  std::size_t at = 0;
  int datagrams = 0;
  while (at + 2 <= size && datagrams < 256) {
    const std::size_t length = std::min<std::size_t>(data[at] | (data[at + 1] << 8), size - at - 2);
    transport.queue.emplace_back(data + at + 2, data + at + 2 + length);
    at += 2 + length;
    ++datagrams;
    if (datagrams % 4 == 0) {
      now += 40;
      chat.Update();
    }
  }
  now += 1000;
  chat.Update();
  FuzzCheck(chat.RefusedDatagrams() <= datagrams);
  chat.Stop();
  return 0;
}
