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
// Then the mouth-to-ear time between two network namespaces on the wall
// clock: this program once more in each (`voice-peer talk|hear`), the real
// datagram transport between them over a veth link, and sound devices that
// keep real time without a sound server (a microphone handing over 20 ms
// periods as they are spoken, a speaker shaped like the program's sink:
// two playback buffers of device played without pause, with up to one more
// waiting). A private PulseAudio would add its own server latency and
// rounding, which this figure is not about. The talker says a 440 Hz sine
// after each second of silence; the listener stamps the moment the first
// loud sample of each leaves its speaker. Both stamps are CLOCK_MONOTONIC,
// which the namespaces share. Needs `unshare -Urnm` and `ip`; skipped
// without them.
// Prints the time per line and per re-sort and the ratios.
//   community [rounds]
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "community/chat_line_buffer.h"
#include "community/player_rows.h"
#include "community/reward_levels.h"
#include "online/front/voice_chat.h"
#include "online/front/voice_transport.h"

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

// --- voice between two namespaces ---

constexpr long long kNsPerSample = 1000000000LL / qv::kVoiceRate;
constexpr int kQuietMs = 1000;  // silence before each sine
constexpr int kSineMs = 400;
constexpr int kSpurts = 8;
constexpr int kLoud = 2000;

long long MonotonicNs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

void SleepUntilNs(long long when) {
  const long long wait = when - MonotonicNs();
  if (wait > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(wait));
}

// Sound devices on the wall clock. The microphone hands over each 20 ms
// period once its last sample has been spoken; the speaker is shaped like
// the program's sink (src/online/ui/voice_audio.cpp): a device buffer of
// kVoiceDeviceBuffers playback buffers that plays without pause once fed,
// what does not fit waiting in front of it, a new buffer asked for while
// less than one waits.
struct RealTimeDevices final : qv::IVoiceAudio {
  struct Speaker final : qv::IVoicePlayback {
    explicit Speaker(RealTimeDevices& owner) : owner_(owner) {}
    bool WantsBuffer() override {
      Flush();
      return pending_.size() < static_cast<std::size_t>(qv::kVoicePlayBufferBytes);
    }
    // The bytes the device has still to play.
    long long Held() const { return std::max(0LL, deviceEnd_ - MonotonicNs()) / kNsPerSample * 2; }
    void Queue(const std::uint8_t* pcm, int length) override {
      pending_.insert(pending_.end(), pcm, pcm + length);
      Flush();
    }
    void Flush() {
      const long long now = MonotonicNs();
      if (deviceEnd_ < now) deviceEnd_ = now;  // ran dry: plays from now
      const long long room =
          static_cast<long long>(qv::kVoiceDeviceBuffers) * qv::kVoicePlayBufferBytes - Held();
      const std::size_t take =
          std::min(pending_.size(), static_cast<std::size_t>(std::max(0LL, room)) & ~1U);
      for (std::size_t i = 0; i + 1 < take; i += 2) {
        const auto sample = static_cast<std::int16_t>(pending_[i] | (pending_[i + 1] << 8));
        if (std::abs(sample) >= kLoud) {
          // The first loud sample after a quiet spell reaches the ear.
          if (deviceEnd_ - owner_.lastLoudEar > 200000000LL) owner_.ears.push_back(deviceEnd_);
          owner_.lastLoudEar = deviceEnd_;
        }
        deviceEnd_ += kNsPerSample;
      }
      pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(take));
    }
    RealTimeDevices& owner_;
    std::vector<std::uint8_t> pending_;
    long long deviceEnd_ = 0;
  };

  explicit RealTimeDevices(bool microphone) : microphone_(microphone) {}
  bool OpenOutput() override { return true; }
  void CloseOutput() override {}
  bool OpenInput(CaptureSink s) override {
    if (!microphone_) return false;
    sink = std::move(s);
    return true;
  }
  void CloseInput() override { sink = nullptr; }
  bool InputOpen() const override { return static_cast<bool>(sink); }
  std::unique_ptr<qv::IVoicePlayback> OpenPlayback() override {
    auto speaker = std::make_unique<Speaker>(*this);
    speakers.push_back(speaker.get());
    return speaker;
  }

  bool microphone_;
  CaptureSink sink;
  std::vector<Speaker*> speakers;
  std::vector<long long> ears;
  long long lastLoudEar = 0;
};

// One side of the namespace lab: "talk" says the sines and prints "onset
// <ns>" for each, "hear" prints "ear <ns>" for each that it played.
int RunVoicePeer(const std::string& role, int ownId, const std::string& peerAddress, int peerId) {
  const bool talker = role == "talk";
  RealTimeDevices devices(talker);
  qv::MuxVoiceTransport transport;
  qv::CVoiceChat chat;
  chat.SetDevices(&devices, &transport);
  if (!chat.Start(talker)) {
    std::printf("no voice chat\n");
    return 1;
  }
  chat.SetOwnId(ownId);
  const auto peer = static_cast<std::uint16_t>(peerId);
  if (!chat.AddPeer(peer, peerAddress, "", qv::kVoiceChannel)) return 1;
  chat.SetPeerSending(peer, talker);
  chat.SetPeerPlayback(peer, !talker);
  chat.StartTalking();

  const long long spurtNs = static_cast<long long>(kQuietMs + kSineMs) * 1000000LL;
  const long long start = MonotonicNs() + 200000000LL;
  // The listener runs a second longer, to play out the last sine.
  const long long end = start + kSpurts * spurtNs + (talker ? 0 : 1000000000LL);
  long long spoken = 0;  // samples handed over
  long long nextPump = start;
  std::vector<std::uint8_t> period(qv::kVoiceFrameBytes);
  for (long long now = MonotonicNs(); now < end; now = MonotonicNs()) {
    while (talker && start + (spoken + qv::kVoiceFrameSamples) * kNsPerSample <= now) {
      for (int i = 0; i < qv::kVoiceFrameSamples; ++i) {
        const long long n = spoken + i;
        const long long inSpurt = n % (spurtNs / kNsPerSample);
        const bool loud = inSpurt >= static_cast<long long>(kQuietMs) * qv::kVoiceRate / 1000;
        const auto sample = static_cast<std::int16_t>(
            loud ? 9000 * std::sin(2 * std::numbers::pi * 440.0 * static_cast<double>(n) /
                                   qv::kVoiceRate)
                 : 0);
        period[static_cast<std::size_t>(2 * i)] = static_cast<std::uint8_t>(sample);
        period[static_cast<std::size_t>(2 * i + 1)] =
            static_cast<std::uint8_t>(static_cast<std::uint16_t>(sample) >> 8);
      }
      devices.sink(period.data(), static_cast<int>(period.size()));
      spoken += qv::kVoiceFrameSamples;
    }
    if (now >= nextPump) {
      chat.Update();
      // The speaker's device takes what it has room for between pumps too.
      for (auto* speaker : devices.speakers)
        speaker->Flush();
      nextPump += 20000000LL;
    }
    const long long nextPeriod =
        talker ? start + (spoken + qv::kVoiceFrameSamples) * kNsPerSample : nextPump;
    SleepUntilNs(std::min({nextPeriod, nextPump, now + 5000000LL}));
  }
  if (talker)
    for (int k = 0; k < kSpurts; ++k)
      std::printf("onset %lld\n", start + k * spurtNs + kQuietMs * 1000000LL);
  else
    for (long long ear : devices.ears)
      std::printf("ear %lld\n", ear);
  std::printf("sent %d refused %d\n", chat.SentVoiceDatagrams(), chat.RefusedDatagrams());
  chat.Stop();
  return 0;
}

std::vector<long long> Stamps(const std::string& text, const std::string& word) {
  std::vector<long long> stamps;
  std::istringstream lines(text);
  for (std::string w; lines >> w;) {
    long long value = 0;
    if (w == word && lines >> value) stamps.push_back(value);
  }
  return stamps;
}

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The two namespaces, a veth link between them, a copy of this program in
// each; the latencies in ms, one a sine, or none with the reason.
std::vector<double> VoiceBetweenNamespaces(const std::string& self, std::string& why) {
  char folderTemplate[] = "/tmp/qvvoicelab-XXXXXX";
  if (::mkdtemp(folderTemplate) == nullptr) {
    why = "no temporary folder";
    return {};
  }
  const std::filesystem::path folder = folderTemplate;
  // The namespaces' names live in the lab's own /run, seen by nobody else.
  std::ofstream(folder / "lab.sh")
      << "set -u\nf=$1; self=$2\n"
         "fail() { echo \"lab: $*\"; exit 90; }\n"
         "mount -t tmpfs tmpfs /run || fail tmpfs\nmkdir -p /run/netns\n"
         "ip netns add talk && ip netns add hear || fail netns\n"
         "ip link add t0 netns talk type veth peer name h0 netns hear || fail veth\n"
         "ip -n talk addr add 10.233.70.1/24 dev t0 && ip -n talk link set t0 up && "
         "ip -n talk link set lo up || fail talk\n"
         "ip -n hear addr add 10.233.70.2/24 dev h0 && ip -n hear link set h0 up && "
         "ip -n hear link set lo up || fail hear\n"
         "nsenter --net=/run/netns/hear $self voice-peer hear 2 10.233.70.1 1 > $f/hear.out "
         "2>&1 &\nhear=$!\n"
         "nsenter --net=/run/netns/talk $self voice-peer talk 1 10.233.70.2 2 > $f/talk.out "
         "2>&1 &\ntalk=$!\n"
         "wait $talk; a=$?; wait $hear; b=$?\nexit $(( a + b ))\n";
  const std::string command = "timeout 60 unshare -Urnm bash " + (folder / "lab.sh").string() +
                              " " + folder.string() + " " + self + " > " +
                              (folder / "lab.log").string() + " 2>&1";
  const int status = std::system(command.c_str());
  const std::string talk = ReadAll(folder / "talk.out");
  const std::string hear = ReadAll(folder / "hear.out");
  std::vector<double> latencies;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    why = "the lab did not run: " + ReadAll(folder / "lab.log") + talk + hear;
  } else {
    const std::vector<long long> onsets = Stamps(talk, "onset");
    const std::vector<long long> ears = Stamps(hear, "ear");
    const long long spurtNs = static_cast<long long>(kQuietMs + kSineMs) * 1000000LL;
    // Each sine's first loud sample heard before the next sine begins.
    for (long long onset : onsets) {
      const auto heard = std::lower_bound(ears.begin(), ears.end(), onset);
      if (heard != ears.end() && *heard < onset + spurtNs)
        latencies.push_back(static_cast<double>(*heard - onset) / 1e6);
    }
    if (latencies.size() != onsets.size())
      why = std::to_string(onsets.size() - latencies.size()) + " of " +
            std::to_string(onsets.size()) + " sines not heard; " + talk + hear;
  }
  std::filesystem::remove_all(folder);
  return latencies;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::string(argv[1]) == "voice-peer")
    return RunVoicePeer(argv[2], std::atoi(argv[3]), argv[4], std::atoi(argv[5]));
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

  std::string why;
  std::vector<double> latencies =
      VoiceBetweenNamespaces(std::filesystem::read_symlink("/proc/self/exe").string(), why);
  if (latencies.empty()) {
    std::printf("voice between namespaces: not measured (%s)\n", why.c_str());
    return 0;
  }
  std::sort(latencies.begin(), latencies.end());
  std::printf(
      "voice between namespaces: %zu sines, mouth to ear median %.0f ms, longest %.0f ms "
      "(target < 300)%s%s\n",
      latencies.size(), latencies[latencies.size() / 2], latencies.back(), why.empty() ? "" : "; ",
      why.c_str());
  return 0;
}
