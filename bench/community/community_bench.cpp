// The chat list and the Player List's order, each against a plain case in
// the same run: appending and wrapping 5000 chat messages into a narrow
// list (against appending them unwrapped), and re-sorting 128 lobby
// players by the Player List's order (against sorting their names).
// The voice chat: 20 ms frames of a spoken sine through two copies (Opus
// encode, datagram, decode into the jitter ring, playback) against copying
// the same frames, as the share of a core per copy; and the mouth-to-ear
// time on a simulated clock from the sine's onset to its first loud sample
// at the listener (the lead and the playback buffers; the network adds its
// own).
// Prints the time per line and per re-sort and the ratios.
//   community [rounds]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "community/chat_line_buffer.h"
#include "community/player_rows.h"
#include "community/reward_levels.h"
#include "online/front/voice_chat.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

std::vector<std::string> Messages(std::mt19937& random) {
  static const char* kWords[] = {"good",  "game",    "anyone", "for",  "a",
                                 "blitz", "rematch", "thanks", "well", "played",
                                 "e4",    "is",      "best",   "by",   "test"};
  std::vector<std::string> messages;
  for (int i = 0; i < 5000; ++i) {
    std::string text;
    const int words = 3 + static_cast<int>(random() % 40);
    for (int w = 0; w < words; ++w)
      text += std::string(kWords[random() % std::size(kWords)]) + " ";
    messages.push_back(text);
  }
  return messages;
}

std::vector<qv::PlayerRowKey> Players(std::mt19937& random) {
  std::vector<qv::PlayerRowKey> players(128);
  for (std::size_t i = 0; i < players.size(); ++i) {
    qv::PlayerRowKey& p = players[i];
    p.name = "Player" + std::to_string(random() % 100000);
    for (auto& rating : p.ratings)
      rating = 800 + static_cast<std::int32_t>(random() % 1600);
    p.state = static_cast<std::int32_t>(random() % 6);
    p.flags = i % 9 == 0 ? qv::kPlayerRowFriend : i % 13 == 0 ? qv::kPlayerRowIgnored : 0;
  }
  return players;
}

// Datagrams between the two copies, in memory.
struct Wire {
  std::deque<std::vector<std::uint8_t>> toA, toB;
};

class WireEnd final : public qv::IVoiceTransport {
 public:
  WireEnd(Wire& wire, bool isA) : wire_(wire), isA_(isA) {}
  bool Open() override { return open_ = true; }
  void Close() override { open_ = false; }
  bool IsOpen() const override { return open_; }
  void SendTo(const std::uint8_t* data, int length, const qv::VoiceAddress&) override {
    (isA_ ? wire_.toB : wire_.toA).emplace_back(data, data + length);
  }
  int ReceiveFrom(std::uint8_t* buffer, int size, qv::VoiceAddress* from) override {
    auto& queue = isA_ ? wire_.toA : wire_.toB;
    if (queue.empty()) return -1;
    const std::vector<std::uint8_t> d = std::move(queue.front());
    queue.pop_front();
    std::memcpy(buffer, d.data(), std::min<std::size_t>(d.size(), static_cast<std::size_t>(size)));
    *from = qv::ParseVoiceAddress(isA_ ? "10.0.0.2" : "10.0.0.1", qv::kVoiceChannel);
    return static_cast<int>(d.size());
  }

 private:
  Wire& wire_;
  bool isA_;
  bool open_ = false;
};

// A microphone the bench speaks into and a speaker that takes a buffer per
// 40 ms of the simulated clock, keeping what it played.
struct Devices final : qv::IVoiceAudio {
  struct Out final : qv::IVoicePlayback {
    explicit Out(Devices& owner) : owner_(owner) {}
    bool WantsBuffer() override { return *owner_.now >= next_; }
    void Queue(const std::uint8_t* pcm, int length) override {
      next_ = std::max(next_, *owner_.now) + 40;
      for (int i = 0; i + 1 < length; i += 2)
        owner_.played.push_back(static_cast<std::int16_t>(pcm[i] | (pcm[i + 1] << 8)));
    }
    Devices& owner_;
    std::uint32_t next_ = 0;
  };
  explicit Devices(const std::uint32_t* clock) : now(clock) {}
  bool OpenOutput() override { return true; }
  void CloseOutput() override {}
  bool OpenInput(CaptureSink s) override {
    sink = std::move(s);
    return true;
  }
  void CloseInput() override { sink = nullptr; }
  bool InputOpen() const override { return static_cast<bool>(sink); }
  std::unique_ptr<qv::IVoicePlayback> OpenPlayback() override {
    return std::make_unique<Out>(*this);
  }
  const std::uint32_t* now;
  CaptureSink sink;
  std::vector<std::int16_t> played;
};

struct VoiceFigures {
  double cpuShare = 0;  // of one core, per copy
  double plainRatio = 0;
  double latencyMs = 0;
};

VoiceFigures MeasureVoice(int seconds) {
  std::uint32_t now = 100000;
  Wire wire;
  WireEnd endA(wire, true);
  WireEnd endB(wire, false);
  Devices devA(&now);
  Devices devB(&now);
  qv::CVoiceChat a;
  qv::CVoiceChat b;
  a.SetDevices(&devA, &endA);
  b.SetDevices(&devB, &endB);
  a.SetClock([&now] { return now; });
  b.SetClock([&now] { return now; });
  a.Start(true);
  b.Start(true);
  a.SetOwnId(1);
  b.SetOwnId(2);
  a.AddPeer(2, "10.0.0.2", "", qv::kVoiceChannel);
  b.AddPeer(1, "10.0.0.1", "", qv::kVoiceChannel);
  a.SetPeerSending(2, true);
  b.SetPeerPlayback(1, true);
  a.StartTalking();
  b.StartTalking();
  const int frames = seconds * 50;
  std::vector<std::uint8_t> frame(qv::kVoiceFrameBytes);
  std::vector<std::uint8_t> copy(qv::kVoiceFrameBytes);
  double voice = 0;
  double plain = 0;
  for (int f = 0; f < frames; ++f) {
    for (int i = 0; i < qv::kVoiceFrameSamples; ++i) {
      const auto s = static_cast<std::int16_t>(
          9000 * std::sin(2 * std::numbers::pi * 440.0 * (f * qv::kVoiceFrameSamples + i) /
                          qv::kVoiceRate));
      frame[static_cast<std::size_t>(2 * i)] = static_cast<std::uint8_t>(s);
      frame[static_cast<std::size_t>(2 * i + 1)] =
          static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) >> 8);
    }
    now += 20;
    auto start = Clock::now();
    devA.sink(frame.data(), static_cast<int>(frame.size()));
    a.Update();
    b.Update();
    voice += Seconds(start);
    start = Clock::now();
    std::memcpy(copy.data(), frame.data(), frame.size());
    std::reverse(copy.begin(), copy.end());
    plain += Seconds(start);
  }
  std::size_t first = 0;
  while (first < devB.played.size() && std::abs(devB.played[first]) < 2000)
    ++first;
  VoiceFigures figures;
  // Each copy does half the work; a frame is 20 ms of sound.
  figures.cpuShare = voice / 2 / frames / 0.020;
  figures.plainRatio = voice / std::max(plain, 1e-9);
  figures.latencyMs = static_cast<double>(first) * 1000.0 / qv::kVoiceRate;
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::mt19937 random(7);
  const std::vector<std::string> messages = Messages(random);
  // A fixed-pitch font: 7 pixels a byte, a list 180 pixels wide.
  const qv::TextWidthFunction width = [](std::string_view text) {
    return static_cast<int>(text.size()) * 7;
  };

  double wrapped = 0;
  double plain = 0;
  std::size_t lines = 0;
  for (int r = 0; r < rounds; ++r) {
    qv::ChatLineBuffer buffer;
    auto start = Clock::now();
    for (const std::string& text : messages)
      buffer.AddWrapped(text, "Somebody", false, 180, width);
    wrapped += Seconds(start);
    lines = buffer.size();
    qv::ChatLineBuffer flat;
    start = Clock::now();
    for (const std::string& text : messages)
      flat.Add(text, qv::ChatLineKind::kConversation);
    plain += Seconds(start);
  }
  const double perLine = wrapped / rounds / static_cast<double>(messages.size()) * 1000.0;
  std::printf(
      "chat: %zu messages, %zu display lines kept; %.4f ms a message wrapped (target < "
      "0.2), %.1fx the unwrapped append\n",
      messages.size(), lines, perLine, wrapped / plain);

  std::vector<qv::PlayerRowKey> players = Players(random);
  double sorted = 0;
  double names = 0;
  const int sorts = rounds * 200;
  for (int r = 0; r < sorts; ++r) {
    std::vector<qv::PlayerRowKey> rows = players;
    const qv::ListSortState state{r % 4, r % 2};
    auto start = Clock::now();
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const qv::PlayerRowKey& a, const qv::PlayerRowKey& b) {
                       return qv::ComparePlayerRows(a, b, state) < 0;
                     });
    sorted += Seconds(start);
    std::vector<std::string> plainNames;
    for (const auto& p : players)
      plainNames.push_back(p.name);
    start = Clock::now();
    std::stable_sort(plainNames.begin(), plainNames.end());
    names += Seconds(start);
  }
  std::printf("players: 128 rows; %.4f ms a re-sort (target < 5), %.1fx sorting the names\n",
              sorted / sorts * 1000.0, sorted / names);

  const VoiceFigures voice = MeasureVoice(rounds * 4);
  std::printf(
      "voice: %.3f%% of a core per copy for Opus at 8000 Hz in 20 ms frames (target < 2), "
      "%.0fx copying the frames; %.0f ms from the sine's onset to the listener's ear on the "
      "simulated clock (target < 300)\n",
      voice.cpuShare * 100.0, voice.plainRatio, voice.latencyMs);
  return 0;
}
