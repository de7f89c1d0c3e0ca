// The voice chat between two copies over an in-memory datagram network and
// fake sound devices: a sine spoken into one is heard at the other at its
// pitch, silence is not sent, and the checks on what arrives.
#include "online/front/voice_chat.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <numbers>
#include <thread>
#include <vector>

#include "online/front/voice_transport.h"

namespace qv {
namespace {

struct Datagram {
  VoiceAddress from;
  std::vector<std::uint8_t> bytes;
};

// Datagrams between addresses; each side's transport reads its own queue.
struct FakeNet {
  std::map<std::uint32_t, std::deque<Datagram>> queues;  // by destination ip
  std::vector<std::pair<VoiceAddress, std::vector<std::uint8_t>>> sentLog;
};

class FakeTransport final : public IVoiceTransport {
 public:
  FakeTransport(FakeNet& net, const char* ip)
      : net_(net), own_(ParseVoiceAddress(ip, kVoiceChannel)) {}
  bool Open() override { return open_ = true; }
  void Close() override { open_ = false; }
  bool IsOpen() const override { return open_; }
  void SendTo(const std::uint8_t* data, int length, const VoiceAddress& to) override {
    std::vector<std::uint8_t> bytes(data, data + length);
    net_.sentLog.emplace_back(to, bytes);
    net_.queues[to.ip].push_back({own_, std::move(bytes)});
  }
  int ReceiveFrom(std::uint8_t* buffer, int size, VoiceAddress* from) override {
    auto& queue = net_.queues[own_.ip];
    if (queue.empty()) return -1;
    Datagram d = std::move(queue.front());
    queue.pop_front();
    std::memcpy(buffer, d.bytes.data(), std::min<std::size_t>(d.bytes.size(), size));
    *from = d.from;
    return static_cast<int>(d.bytes.size());
  }
  const VoiceAddress& Own() const { return own_; }

 private:
  FakeNet& net_;
  VoiceAddress own_;
  bool open_ = false;
};

// A sound card: the test pushes captured sound; each playback takes one
// buffer per 40 ms of the shared clock and keeps all it was given.
struct FakeAudio final : IVoiceAudio {
  struct Playback final : IVoicePlayback {
    explicit Playback(FakeAudio& owner) : owner_(owner) {}
    bool WantsBuffer() override { return owner_.now >= nextMs_; }
    void Queue(const std::uint8_t* pcm, int length) override {
      nextMs_ = std::max(nextMs_, owner_.now) + 40;
      for (int i = 0; i + 1 < length; i += 2)
        owner_.played.push_back(static_cast<std::int16_t>(pcm[i] | (pcm[i + 1] << 8)));
    }
    FakeAudio& owner_;
    std::uint32_t nextMs_ = 0;
  };

  bool OpenOutput() override { return output = true; }
  void CloseOutput() override { output = false; }
  bool OpenInput(CaptureSink s) override {
    sink = std::move(s);
    return input = true;
  }
  void CloseInput() override {
    input = false;
    sink = nullptr;
  }
  bool InputOpen() const override { return input; }
  std::unique_ptr<IVoicePlayback> OpenPlayback() override {
    return std::make_unique<Playback>(*this);
  }
  void Speak(const std::vector<std::int16_t>& samples) {
    std::vector<std::uint8_t> bytes;
    for (std::int16_t s : samples) {
      bytes.push_back(static_cast<std::uint8_t>(s));
      bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) >> 8));
    }
    if (sink) sink(bytes.data(), static_cast<int>(bytes.size()));
  }

  std::uint32_t now = 0;
  bool output = false;
  bool input = false;
  CaptureSink sink;
  std::vector<std::int16_t> played;
};

std::vector<std::int16_t> Sine(double hz, int samples, int amplitude, int offset = 0) {
  std::vector<std::int16_t> out;
  for (int i = offset; i < offset + samples; ++i)
    out.push_back(static_cast<std::int16_t>(amplitude *
                                            std::sin(2 * std::numbers::pi * hz * i / kVoiceRate)));
  return out;
}

// The strongest frequency (1 Hz steps) of a piece of sound.
double PeakHz(const std::vector<std::int16_t>& pcm, double from, double to) {
  double best = 0;
  double bestPower = -1;
  for (double hz = from; hz <= to; hz += 1) {
    double re = 0;
    double im = 0;
    for (std::size_t i = 0; i < pcm.size(); ++i) {
      const double phase = 2 * std::numbers::pi * hz * static_cast<double>(i) / kVoiceRate;
      re += pcm[i] * std::cos(phase);
      im += pcm[i] * std::sin(phase);
    }
    if (re * re + im * im > bestPower) {
      bestPower = re * re + im * im;
      best = hz;
    }
  }
  return best;
}

class VoiceChatPair : public testing::Test {
 protected:
  void SetUp() override {
    for (auto* side : {&a_, &b_}) {
      side->chat.SetDevices(&side->audio, side == &a_ ? &ta_ : &tb_);
      side->chat.SetClock([this] { return now_; });
      ASSERT_TRUE(side->chat.Start(true));
    }
    a_.chat.SetOwnId(1);
    b_.chat.SetOwnId(2);
    ASSERT_TRUE(a_.chat.AddPeer(2, "10.0.0.2", "", kVoiceChannel));
    ASSERT_TRUE(b_.chat.AddPeer(1, "10.0.0.1", "", kVoiceChannel));
    ASSERT_TRUE(a_.chat.SetPeerSending(2, true));
    ASSERT_TRUE(b_.chat.SetPeerPlayback(1, true));
  }

  // Runs both pumps every 10 ms for ms milliseconds; A's microphone gives
  // what speak says for each 10 ms.
  void Run(int ms, const std::function<std::vector<std::int16_t>(int)>& speak = nullptr) {
    for (int t = 0; t < ms; t += 10) {
      now_ += 10;
      a_.audio.now = b_.audio.now = now_;
      if (speak) a_.audio.Speak(speak(t));
      a_.chat.Update();
      b_.chat.Update();
    }
  }

  struct Side {
    FakeAudio audio;
    CVoiceChat chat;
  };
  FakeNet net_;
  FakeTransport ta_{net_, "10.0.0.1"};
  FakeTransport tb_{net_, "10.0.0.2"};
  Side a_;
  Side b_;
  std::uint32_t now_ = 50000;
};

TEST_F(VoiceChatPair, ASineSpokenAtAIsHeardAtBAtItsPitch) {
  ASSERT_TRUE(a_.chat.StartTalking());
  ASSERT_TRUE(b_.chat.StartTalking());
  int offset = 0;
  Run(2000, [&offset](int) {
    auto piece = Sine(440, 80, 8000, offset);
    offset += 80;
    return piece;
  });
  // Every datagram fits: 12 header bytes and one Opus frame of 64 at most.
  int voice = 0;
  for (const auto& [to, bytes] : net_.sentLog) {
    if (bytes.size() < 3 || bytes[2] != kVoiceData) continue;
    ++voice;
    EXPECT_GE(bytes.size(), 13U);
    EXPECT_LE(bytes.size(), 76U);
  }
  EXPECT_GE(voice, 95);  // 2 s of 20 ms frames
  Run(400);
  // B heard it: past the lead, a loud stretch whose pitch is 440 Hz.
  std::vector<std::int16_t>& played = b_.audio.played;
  std::size_t first = 0;
  while (first < played.size() && std::abs(played[first]) < 2000)
    ++first;
  ASSERT_LT(first + 8000, played.size()) << "B heard no second of voice";
  const std::uint32_t latencyMs = static_cast<std::uint32_t>(first * 1000 / kVoiceRate);
  EXPECT_LT(latencyMs, 300U);
  const std::vector<std::int16_t> second(played.begin() + static_cast<long>(first) + 800,
                                         played.begin() + static_cast<long>(first) + 8800);
  EXPECT_NEAR(PeakHz(second, 300, 600), 440, 5);
  EXPECT_EQ(b_.chat.RefusedDatagrams(), 0);
}

TEST_F(VoiceChatPair, SilenceIsNotSent) {
  ASSERT_TRUE(a_.chat.StartTalking());
  // Zeros, and a quiet hum below the threshold on both sides of zero.
  Run(1000,
      [](int t) { return t % 20 == 0 ? std::vector<std::int16_t>(80, 0) : Sine(50, 80, 300); });
  EXPECT_EQ(a_.chat.SentVoiceDatagrams(), 0);
  std::uint32_t counters[2];
  a_.chat.GetCounters(counters);
  EXPECT_EQ(counters[1], 0U);
  EXPECT_GT(counters[0], 0U);  // dropped as silence, the position moved on
  // Speech after the silence goes out.
  Run(200, [](int) { return Sine(440, 80, 8000); });
  EXPECT_GT(a_.chat.SentVoiceDatagrams(), 0);
}

TEST_F(VoiceChatPair, ProbesReachAPeerKnownByItsInnerAddress) {
  // C knows B only by an inner address; B answers C's probe, and C's peer
  // record then holds B's exact address alone.
  FakeTransport tc{net_, "10.0.0.3"};
  FakeAudio audio;
  CVoiceChat c;
  c.SetDevices(&audio, &tc);
  c.SetClock([this] { return now_; });
  ASSERT_TRUE(c.Start(false));
  c.SetOwnId(3);
  ASSERT_TRUE(c.AddPeer(2, "0.0.0.0", "10.0.0.2", kVoiceChannel));
  ASSERT_TRUE(b_.chat.AddPeer(3, "10.0.0.3", "", kVoiceChannel));
  net_.sentLog.clear();
  c.Update();  // probe to 10.0.0.2 only
  ASSERT_EQ(net_.sentLog.size(), 1U);
  EXPECT_EQ(net_.sentLog[0].first, ParseVoiceAddress("10.0.0.2", kVoiceChannel));
  EXPECT_EQ(net_.sentLog[0].second.size(), 4U);
  EXPECT_EQ(net_.sentLog[0].second[2], kVoiceProbe);
  b_.chat.Update();  // answers, and probes C itself
  c.Update();
  net_.sentLog.clear();
  now_ += 5000;
  c.Update();  // reached: no more probes
  for (const auto& [to, bytes] : net_.sentLog)
    EXPECT_NE(bytes[2], kVoiceProbe);
  EXPECT_EQ(c.RefusedDatagrams(), 0);
}

TEST_F(VoiceChatPair, DatagramsThatBreakTheRulesAreRefused) {
  b_.chat.StartTalking();
  std::vector<std::uint8_t> good(12 + 20, 0);
  good[0] = 1;  // sender 1
  good[2] = kVoiceData;
  struct Case {
    const char* what;
    const char* from;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<std::uint8_t> longPayload(12 + 65, 0);
  longPayload[0] = 1;
  longPayload[2] = kVoiceData;
  std::vector<std::uint8_t> stranger = good;
  stranger[0] = 7;
  std::vector<std::uint8_t> badKind = good;
  badKind[2] = 9;
  const Case cases[] = {
      {"shorter than a probe", "10.0.0.1", {1, 0, 2}},
      {"voice without payload", "10.0.0.1",
       std::vector<std::uint8_t>{1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"voice header cut", "10.0.0.1", std::vector<std::uint8_t>{1, 0, 1, 0, 0, 0, 0, 0}},
      {"payload over 64", "10.0.0.1", longPayload},
      {"a listed id from another address", "10.0.0.9", good},
      {"an unlisted id", "10.0.0.1", stranger},
      {"an unknown kind", "10.0.0.1", badKind},
  };
  int refused = b_.chat.RefusedDatagrams();
  for (const Case& c : cases) {
    net_.queues[tb_.Own().ip].push_back({ParseVoiceAddress(c.from, kVoiceChannel), c.bytes});
    b_.chat.Update();
    EXPECT_EQ(b_.chat.RefusedDatagrams(), ++refused) << c.what;
  }
  b_.audio.played.clear();
  net_.queues[tb_.Own().ip].push_back({ParseVoiceAddress("10.0.0.1", kVoiceChannel), good});
  b_.chat.Update();
  EXPECT_EQ(b_.chat.RefusedDatagrams(), refused);
}

TEST(VoiceChat, PeersAreLimitedToThirtyTwoAndKnownOnce) {
  FakeNet net;
  FakeTransport transport(net, "10.0.0.1");
  FakeAudio audio;
  CVoiceChat chat;
  chat.SetDevices(&audio, &transport);
  EXPECT_FALSE(chat.AddPeer(1, "10.0.0.2", "", kVoiceChannel)) << "no socket yet";
  ASSERT_TRUE(chat.Start(true));
  EXPECT_EQ(chat.GetState(), 2);
  for (std::uint16_t id = 0; id < kVoiceMaxPeers; ++id)
    ASSERT_TRUE(chat.AddPeer(id, "10.0.1." + std::to_string(id + 1), "", kVoiceChannel));
  EXPECT_FALSE(chat.AddPeer(100, "10.0.2.1", "", kVoiceChannel));
  EXPECT_FALSE(chat.AddPeer(5, "10.0.2.1", "", kVoiceChannel));
  chat.RemovePeer(5);
  EXPECT_EQ(chat.PeerCount(), kVoiceMaxPeers - 1);
  EXPECT_TRUE(chat.AddPeer(100, "10.0.2.1", "", kVoiceChannel));
  EXPECT_FALSE(chat.SetPeerSending(5, true));
  EXPECT_EQ(chat.SetSilenceThreshold(200), kDefaultSilenceThreshold);
  chat.Stop();
  EXPECT_EQ(chat.GetState(), 0);
  EXPECT_FALSE(transport.IsOpen());
  EXPECT_EQ(ParseVoiceAddress("0.0.0.0", 1), VoiceAddress{});
  EXPECT_EQ(ParseVoiceAddress("not an address", 1), VoiceAddress{});
}

// The program makes its transport before any network is started (a static
// beside the sound devices). Opened later, it must take the mux layer's
// channel rather than a UDP socket of its own on the layer's port. Run in a
// network namespace of its own, so that the layer's port is nobody else's.
TEST(MuxVoiceTransport, MadeBeforeTheNetworkStartsSendsThroughTheMuxLayer) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // As root a network namespace alone; else inside a user namespace whose
    // root we are.
    if (::unshare(CLONE_NEWNET) != 0) {
      const uid_t uid = ::geteuid();
      if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) ::_exit(77);
      std::ofstream("/proc/self/setgroups") << "deny";
      std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
    }
    if (std::system("ip link set lo up 2>/dev/null") != 0) ::_exit(77);
    MuxVoiceTransport transport;
    if (!transport.Open()) ::_exit(2);
    const VoiceAddress self = ParseVoiceAddress("127.0.0.1", kVoiceChannel);
    const std::uint8_t probe[kVoiceProbeBytes] = {7, 0, kVoiceProbe, 0};
    transport.SendTo(probe, kVoiceProbeBytes, self);
    std::uint8_t got[kVoicePacketBytes] = {};
    VoiceAddress from;
    for (int i = 0; i < 200; ++i) {
      if (transport.ReceiveFrom(got, kVoicePacketBytes, &from) == kVoiceProbeBytes)
        ::_exit(got[0] == 7 && got[2] == kVoiceProbe && from.ip == self.ip ? 0 : 3);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::_exit(4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no network namespace here";
  // 2: not opened; 3: something else came back; 4: nothing came back.
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace qv
