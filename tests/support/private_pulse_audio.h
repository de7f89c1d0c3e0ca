// A real sound device for tests: a PulseAudio server of the test's own with one
// null sink, and a recorder on that sink's monitor, so that a test hears what
// the program played. Nothing of the machine's own sound set-up is used or
// touched: the server runs from a temporary folder (its XDG_RUNTIME_DIR, HOME
// and socket), loads no configured modules and exits by itself 20 seconds
// after its last client left, should the test die before cleaning up.
//
// While the object lives, this process's PulseAudio clients (Qt Multimedia
// among them) are pointed at the private server through PULSE_SERVER. Qt opens
// its PulseAudio connection once per process, at its first use of audio, and
// keeps it: a Qt test takes the one server of the process, ForThisProcess(),
// before anything plays, and never makes another.
//
//   PrivatePulseAudio& pulse = PrivatePulseAudio::ForThisProcess();
//   if (!pulse.Running()) GTEST_SKIP() << pulse.Failure();
//   ASSERT_TRUE(pulse.StartRecording());
//   ... play something, wait until it has ended ...
//   SoundExtent heard = MeasureSound(pulse.StopRecording(), PrivatePulseAudio::kRate);
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv {

// Where a piece of 16-bit mono PCM has sound: it is cut into windows of
// `windowMs`, and a window is loud when a sample in it reaches `threshold`.
struct SoundExtent {
  int firstMs = -1;  // start of the first loud window; -1 when all is silent
  int lastMs = -1;   // end of the last loud window
  int loudMs = 0;    // length of all loud windows together
  int peak = 0;      // largest sample magnitude
  bool Silent() const { return firstMs < 0; }
  // From the start of the sound to its end, pauses included.
  int SpanMs() const { return Silent() ? 0 : lastMs - firstMs; }
};
SoundExtent MeasureSound(const std::vector<std::int16_t>& pcm, int rate, int threshold = 400,
                         int windowMs = 10);

// Little-endian 16-bit samples of raw PCM bytes (an odd last byte is dropped).
std::vector<std::int16_t> PcmSamples(const std::string& bytes);

class PrivatePulseAudio {
 public:
  // The null sink plays and the recorder records 22050 Hz mono 16-bit, the
  // program's own format, so nothing is resampled between them.
  static constexpr int kRate = 22050;

  // The server of this process: started at the first call, stopped when the
  // process ends.
  static PrivatePulseAudio& ForThisProcess();

  PrivatePulseAudio();
  ~PrivatePulseAudio();
  PrivatePulseAudio(const PrivatePulseAudio&) = delete;
  PrivatePulseAudio& operator=(const PrivatePulseAudio&) = delete;

  // False when the pulseaudio or parec program is missing (install-deps puts
  // them in); a test should fail then rather than skip.
  bool Installed() const { return installed_; }
  // True once the server answers on its socket. When it is false, Failure()
  // says why (a sandbox may forbid what the server needs).
  bool Running() const { return serverPid_ > 0; }
  const std::string& Failure() const { return failure_; }
  std::string ServerAddress() const { return "unix:" + socket_; }
  static const char* SinkName() { return "qv_test_sink"; }

  // Starts recording the sink's monitor; answers once the recorder delivers.
  bool StartRecording();
  // Call once the sound has ended: waits `tailMs` (blocking the thread) for
  // the device to play out what it still holds, stops the recorder and
  // answers everything recorded since StartRecording.
  std::vector<std::int16_t> StopRecording(int tailMs = 300);

 private:
  // Starts a program with the given environment, its output into `logPath`;
  // the child gets SIGTERM should this process end first.
  static pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
                     const std::string& logPath);
  static void Stop(pid_t& pid, int signal);
  std::string LastLogLine() const;
  bool ServerAnswers() const;

  bool installed_ = true;
  std::string failure_;
  std::string folder_;  // the temporary folder holding everything below
  std::string socket_;
  std::string recording_;
  pid_t serverPid_ = -1;
  pid_t recorderPid_ = -1;
  std::optional<std::string> oldServer_;
  std::optional<std::string> oldClientConfig_;
};

}  // namespace qv
