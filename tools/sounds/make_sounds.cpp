// Synthesises the program's short sounds into the program folder: the event
// sounds of the "Wav" folder of the Data tree (moves, check, mate, capture,
// castling, promotion, draw, bell, illegal move, chat and online notices,
// window close), the low-time tick "time4.wav", the greeting "MenuStart.wav"
// and the loose filler clip "buzz.raw" that stands in for a missing voice clip.
// Everything is 22050 Hz mono 16-bit PCM, the sound layer's only format; every
// sound is made from its own recipe of tones and noise, so each one differs.
// Each WAV file ends in 250 ms of silence: Qt's QSoundEffect stops its output
// as soon as it has handed over the last bytes, and drops what the device
// still holds, about the last 150 ms; the silence is what it drops.
// Usage: make_sounds <program folder>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr int kTrailingSilenceMs = 250;
constexpr double kPi = std::numbers::pi;

// One sound being mixed, as floating-point samples in -1..1.
class Mix {
 public:
  explicit Mix(double lengthMs) : samples_(static_cast<std::size_t>(lengthMs * kRate / 1000)) {}

  // A struck tone: a few partials (frequency ratio, level) under a 3 ms
  // attack and an exponential decay, like a bell, a chime or a wooden knock.
  void Strike(double startMs, double freq, double gain, double decayMs,
              const std::vector<std::pair<double, double>>& partials = {{1.0, 1.0}}) {
    const std::size_t start = Index(startMs);
    for (std::size_t i = start; i < samples_.size(); ++i) {
      const double t = static_cast<double>(i - start) / kRate;
      const double env = std::min(1.0, t / 0.003) * std::exp(-t * 1000.0 / decayMs);
      if (env < 1e-4 && t > 0.003) break;
      double v = 0;
      for (const auto& [ratio, level] : partials) {
        // Higher partials die sooner, as they do on anything struck.
        v += level * std::exp(-t * 1000.0 * (ratio - 1.0) / (decayMs * 4.0)) *
             std::sin(2 * kPi * freq * ratio * t);
      }
      samples_[i] += gain * env * v;
    }
  }

  // A held tone with soft ends (raised-cosine attack and release), gliding
  // from one frequency to another.
  void Glide(double startMs, double lengthMs, double from, double to, double gain,
             const std::vector<std::pair<double, double>>& partials = {{1.0, 1.0}}) {
    const std::size_t start = Index(startMs);
    const std::size_t count = static_cast<std::size_t>(lengthMs * kRate / 1000);
    const double edge = std::min(0.3, 20.0 / lengthMs);
    double phase = 0;
    for (std::size_t n = 0; n < count && start + n < samples_.size(); ++n) {
      const double x = static_cast<double>(n) / static_cast<double>(count);
      double env = 1.0;
      if (x < edge) env = 0.5 - 0.5 * std::cos(kPi * x / edge);
      if (x > 1 - edge) env = 0.5 - 0.5 * std::cos(kPi * (1 - x) / edge);
      const double freq = from * std::pow(to / from, x);
      phase += 2 * kPi * freq / kRate;
      double v = 0;
      for (const auto& [ratio, level] : partials)
        v += level * std::sin(phase * ratio);
      samples_[start + n] += gain * env * v;
    }
  }

  // A burst of low-passed noise that dies away: the click of a piece set down.
  void Knock(double startMs, double gain, double decayMs, double smoothing) {
    const std::size_t start = Index(startMs);
    double low = 0;
    for (std::size_t i = start; i < samples_.size(); ++i) {
      const double t = static_cast<double>(i - start) / kRate;
      const double env = std::exp(-t * 1000.0 / decayMs);
      if (env < 1e-4) break;
      low += (Noise() - low) * smoothing;
      samples_[i] += gain * env * low;
    }
  }

  // Scales the sound to the given peak and fades its last 8 ms, so that it
  // never ends on a click.
  std::vector<std::int16_t> Finish(double peak) {
    double top = 0;
    for (double v : samples_)
      top = std::max(top, std::abs(v));
    const double scale = top > 0 ? peak / top : 0;
    const std::size_t fade = kRate * 8 / 1000;
    std::vector<std::int16_t> out(samples_.size());
    for (std::size_t i = 0; i < samples_.size(); ++i) {
      double v = samples_[i] * scale;
      const std::size_t left = samples_.size() - i;
      if (left < fade) v *= static_cast<double>(left) / fade;
      out[i] = static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767));
    }
    return out;
  }

 private:
  std::size_t Index(double ms) const {
    return std::min(samples_.size(), static_cast<std::size_t>(ms * kRate / 1000));
  }
  // A fixed generator: the same recipe always gives the same bytes.
  double Noise() {
    seed_ = seed_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(seed_ >> 11) / static_cast<double>(1ull << 53) * 2 - 1;
  }

  std::vector<double> samples_;
  std::uint64_t seed_ = 0x51564457;
};

// Partials of a small bell (inharmonic, as a real bell's are), of a wooden
// block, and of a soft reed for the fanfares.
const std::vector<std::pair<double, double>> kBell = {
    {1.0, 1.0}, {2.76, 0.45}, {5.40, 0.25}, {8.93, 0.12}};
const std::vector<std::pair<double, double>> kWood = {{1.0, 1.0}, {2.3, 0.35}, {4.1, 0.1}};
const std::vector<std::pair<double, double>> kChime = {{1.0, 1.0}, {2.0, 0.3}, {3.0, 0.12}};
const std::vector<std::pair<double, double>> kReed = {
    {1.0, 1.0}, {2.0, 0.5}, {3.0, 0.33}, {4.0, 0.2}, {5.0, 0.1}};
const std::vector<std::pair<double, double>> kHollow = {{1.0, 1.0}, {3.0, 0.33}, {5.0, 0.2}};

std::vector<std::int16_t> PieceDown(double freq, double smoothing) {
  Mix m(150);
  m.Strike(0, freq, 0.8, 28, kWood);
  m.Knock(0, 0.6, 12, smoothing);
  return m.Finish(0.55);
}

std::vector<std::int16_t> Capture() {
  Mix m(230);
  m.Strike(0, 523.3, 0.7, 30, kWood);
  m.Knock(0, 0.9, 18, 0.5);
  m.Strike(45, 392.0, 0.8, 45, kWood);
  m.Knock(45, 0.7, 20, 0.35);
  return m.Finish(0.6);
}

std::vector<std::int16_t> Castle() {
  Mix m(290);
  m.Strike(0, 622.3, 0.8, 28, kWood);
  m.Knock(0, 0.5, 12, 0.3);
  m.Strike(120, 466.2, 0.8, 32, kWood);
  m.Knock(120, 0.5, 12, 0.3);
  return m.Finish(0.55);
}

std::vector<std::int16_t> Check() {
  Mix m(480);
  m.Strike(0, 880.0, 0.8, 160, kChime);
  m.Strike(120, 1174.7, 0.8, 200, kChime);
  return m.Finish(0.6);
}

std::vector<std::int16_t> Mate() {
  Mix m(1100);
  m.Strike(0, 880.0, 0.6, 200, kChime);
  m.Strike(130, 698.5, 0.6, 200, kChime);
  m.Strike(260, 587.3, 0.6, 220, kChime);
  for (double f : {293.7, 349.2, 440.0})
    m.Strike(420, f, 0.5, 330, kChime);
  return m.Finish(0.65);
}

std::vector<std::int16_t> Promotion() {
  Mix m(650);
  const double notes[] = {523.3, 659.3, 784.0, 1046.5};
  for (int i = 0; i < 4; ++i)
    m.Strike(80.0 * i, notes[i], 0.6, i == 3 ? 220 : 120, kChime);
  return m.Finish(0.6);
}

std::vector<std::int16_t> Draw() {
  Mix m(750);
  m.Strike(0, 392.0, 0.6, 260, kChime);
  m.Strike(0, 587.3, 0.5, 260, kChime);
  m.Glide(0, 600, 196.0, 196.0, 0.15);
  return m.Finish(0.55);
}

std::vector<std::int16_t> Bell() {
  Mix m(900);
  m.Strike(0, 660.0, 0.9, 280, kBell);
  return m.Finish(0.6);
}

std::vector<std::int16_t> Illegal() {
  Mix m(340);
  m.Glide(0, 140, 311.1, 300.0, 0.5, kHollow);
  m.Glide(150, 170, 233.1, 220.0, 0.5, kHollow);
  return m.Finish(0.5);
}

std::vector<std::int16_t> ChatTell() {
  Mix m(180);
  m.Glide(0, 120, 500.0, 950.0, 0.7);
  m.Strike(90, 1250.0, 0.3, 40);
  return m.Finish(0.5);
}

std::vector<std::int16_t> Announce() {
  Mix m(620);
  m.Glide(0, 110, 784.0, 784.0, 0.5, kReed);
  m.Glide(120, 110, 1046.5, 1046.5, 0.5, kReed);
  m.Glide(240, 330, 1318.5, 1318.5, 0.5, kReed);
  return m.Finish(0.5);
}

std::vector<std::int16_t> Challenge() {
  Mix m(560);
  for (int i = 0; i < 4; ++i)
    m.Strike(130.0 * i, i % 2 == 0 ? 987.8 : 1318.5, 0.7, 70, kChime);
  return m.Finish(0.55);
}

std::vector<std::int16_t> BuddyLogin() {
  Mix m(420);
  m.Strike(0, 659.3, 0.6, 120, kBell);
  m.Strike(140, 987.8, 0.6, 160, kBell);
  return m.Finish(0.55);
}

std::vector<std::int16_t> WindowClose() {
  Mix m(230);
  m.Glide(0, 210, 900.0, 380.0, 0.6, kChime);
  return m.Finish(0.45);
}

std::vector<std::int16_t> ClockTick() {
  Mix m(70);
  m.Strike(0, 2093.0, 0.6, 10, kWood);
  m.Knock(0, 0.8, 5, 0.7);
  return m.Finish(0.5);
}

std::vector<std::int16_t> Greeting() {
  Mix m(1200);
  const double chord[] = {261.6, 329.6, 392.0, 523.3};
  for (int i = 0; i < 4; ++i)
    m.Glide(60.0 * i, 1100 - 60.0 * i, chord[i], chord[i], 0.3, kChime);
  m.Strike(240, 1046.5, 0.25, 400, kBell);
  return m.Finish(0.55);
}

// The 3D menus: a group of choices opens with a rising swish and closes with
// a falling one; a button press is a short soft click.
std::vector<std::int16_t> MenuSwish(bool opening) {
  Mix m(220);
  const double from = opening ? 330.0 : 660.0, to = opening ? 660.0 : 330.0;
  m.Glide(0, 200, from, to, 0.35, kHollow);
  m.Knock(0, 0.15, 60, 0.08);
  return m.Finish(0.4);
}

std::vector<std::int16_t> MenuButtonPress() {
  Mix m(90);
  m.Strike(0, 1318.5, 0.5, 14, kChime);
  m.Knock(0, 0.5, 6, 0.5);
  return m.Finish(0.45);
}

// A low, soft buzz: what a voice script plays where a clip is missing.
std::vector<std::int16_t> Buzz() {
  Mix m(400);
  m.Glide(0, 400, 150.0, 150.0, 0.5, {{1, 1.0}, {3, 0.33}, {5, 0.2}, {7, 0.14}, {9, 0.11}});
  return m.Finish(0.35);
}

// The mini-games' sounds: a link of a chain (short for three pieces, a rising
// run for longer ones), forks of rising value, mines, the snake's losses and
// the ends of a level.
std::vector<std::int16_t> ChainLink(int links) {
  Mix m(140.0 + 70.0 * links);
  for (int i = 0; i < links; ++i)
    m.Strike(70.0 * i, 659.3 * (1 + 0.125 * i), 0.6, 90, kChime);
  return m.Finish(0.55);
}

std::vector<std::int16_t> Fork(int bonus) {
  Mix m(360.0 + 120.0 * bonus);
  const double notes[] = {784.0, 987.8, 1174.7, 1568.0};
  for (int i = 0; i < 2 + bonus; ++i)
    m.Strike(60.0 * i, notes[i], 0.6, 140, kBell);
  return m.Finish(0.6);
}

std::vector<std::int16_t> LevelEnd(bool won) {
  Mix m(1000);
  const double up[] = {523.3, 659.3, 784.0, 1046.5};
  const double down[] = {392.0, 349.2, 311.1, 261.6};
  for (int i = 0; i < 4; ++i)
    m.Strike(150.0 * i, won ? up[i] : down[i], 0.6, i == 3 ? 330 : 160, won ? kChime : kReed);
  return m.Finish(0.6);
}

std::vector<std::int16_t> MineDefused() {
  Mix m(420);
  m.Strike(0, 1318.5, 0.5, 60, kWood);
  m.Strike(90, 1760.0, 0.6, 220, kChime);
  return m.Finish(0.55);
}

std::vector<std::int16_t> MineExploding() {
  Mix m(900);
  m.Knock(0, 1.0, 420, 0.92);
  m.Glide(0, 600, 120.0, 45.0, 0.7, kHollow);
  return m.Finish(0.7);
}

std::vector<std::int16_t> PieceCaptured() {
  Mix m(260);
  m.Strike(0, 587.3, 0.7, 40, kWood);
  m.Knock(0, 0.8, 16, 0.45);
  m.Strike(70, 880.0, 0.5, 90, kChime);
  return m.Finish(0.6);
}

std::vector<std::int16_t> SnakeLoss(double from, double to) {
  Mix m(520);
  m.Glide(0, 460, from, to, 0.6, kHollow);
  m.Knock(0, 0.5, 30, 0.4);
  return m.Finish(0.55);
}

void PutLe(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string PcmBytes(const std::vector<std::int16_t>& pcm) {
  std::string out;
  out.reserve(pcm.size() * 2);
  for (std::int16_t s : pcm)
    PutLe(out, static_cast<std::uint16_t>(s), 2);
  return out;
}

// The 44-byte header every WAV file of the program has: PCM, one channel,
// 22050 Hz, 16 bits.
std::string WavBytes(const std::vector<std::int16_t>& pcm) {
  const std::string data = PcmBytes(pcm);
  const auto size = static_cast<std::uint32_t>(data.size());
  std::string out = "RIFF";
  PutLe(out, size + 36, 4);
  out += "WAVEfmt ";
  PutLe(out, 16, 4);
  PutLe(out, 1, 2);
  PutLe(out, 1, 2);
  PutLe(out, kRate, 4);
  PutLe(out, kRate * 2, 4);
  PutLe(out, 2, 2);
  PutLe(out, 16, 2);
  out += "data";
  PutLe(out, size, 4);
  return out + data;
}

bool Write(const std::filesystem::path& path, const std::string& bytes) {
  // Written beside and renamed, so a build that stops half-way leaves no
  // truncated sound behind.
  const std::filesystem::path part = path.string() + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) return false;
  }
  std::error_code error;
  std::filesystem::rename(part, path, error);
  return !error;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <program folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path program = argv[1];
  const std::filesystem::path wav = program / "Data" / "Wav";
  std::error_code error;
  std::filesystem::create_directories(wav, error);
  if (error) {
    std::fprintf(stderr, "%s: %s\n", wav.c_str(), error.message().c_str());
    return 1;
  }

  struct Sound {
    const char* file;
    std::vector<std::int16_t> pcm;
  };
  const Sound sounds[] = {
      {"wmove.wav", PieceDown(739.99, 0.45)},
      {"bmove.wav", PieceDown(587.33, 0.25)},
      {"check.wav", Check()},
      {"mate.wav", Mate()},
      {"capture.wav", Capture()},
      {"castle.wav", Castle()},
      {"promo.wav", Promotion()},
      {"draw.wav", Draw()},
      {"bell.wav", Bell()},
      {"illegal.wav", Illegal()},
      {"chattell.wav", ChatTell()},
      {"announce.wav", Announce()},
      {"gamechal.wav", Challenge()},
      {"buddy.wav", BuddyLogin()},
      {"close.wav", WindowClose()},
      {"time4.wav", ClockTick()},
      {"MenuStart.wav", Greeting()},
      {"MenuExpand.wav", MenuSwish(true)},
      {"MenuContract.wav", MenuSwish(false)},
      {"MenuButtonPress.wav", MenuButtonPress()},
      {"CR_Connection1.wav", ChainLink(1)},
      {"CR_Connection2.wav", ChainLink(2)},
      {"CR_Connection3.wav", ChainLink(3)},
      {"CR_Connection4.wav", ChainLink(4)},
      {"Fork.wav", Fork(0)},
      {"BonusFork.wav", Fork(1)},
      {"Bonus2Fork.wav", Fork(2)},
      {"GameOverWithSuccess.wav", LevelEnd(true)},
      {"GameOverWithFailure.wav", LevelEnd(false)},
      {"MineDefused.wav", MineDefused()},
      {"MineExploding.wav", MineExploding()},
      {"PieceCaptured.wav", PieceCaptured()},
      {"TailLoss.wav", SnakeLoss(440.0, 330.0)},
      {"HeadLoss.wav", SnakeLoss(330.0, 165.0)},
      {"OwnTail.wav", SnakeLoss(523.3, 220.0)},
  };
  for (const Sound& sound : sounds) {
    std::vector<std::int16_t> pcm = sound.pcm;
    pcm.resize(pcm.size() + kRate * kTrailingSilenceMs / 1000, 0);
    if (!Write(wav / sound.file, WavBytes(pcm))) {
      std::fprintf(stderr, "%s: cannot write\n", (wav / sound.file).c_str());
      return 1;
    }
  }
  // The filler is raw PCM and lies loose in the program folder, where the
  // item loader looks before any archive.
  if (!Write(program / "buzz.raw", PcmBytes(Buzz()))) {
    std::fprintf(stderr, "%s: cannot write\n", (program / "buzz.raw").c_str());
    return 1;
  }
  return 0;
}
