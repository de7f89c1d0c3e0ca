// Sound on a real device: a shipped WAV through QSoundEffect and a spoken clip
// of the moves archive through a plain QAudioSink, both played into a private
// PulseAudio null sink and recorded from its monitor. The recording must hold
// the sound, as long as the file's own sound and about as loud: what reaches
// the device is what the file holds. Then the same through the program's own
// sound layer on the Qt output: an event sound and a spoken move.
#include <gtest/gtest.h>

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMediaDevices>
#include <QSignalSpy>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../../gui/qt_test_app.h"
#include "../../gui/shipped_files.h"
#include "app/app_state.h"
#include "app/frame_tasks.h"
#include "chess/notation.h"
#include "game/game_record.h"
#include "gui/data/data_archive.h"
#include "gui/data/data_slots.h"
#include "gui/data/text_tables.h"
#include "gui/sound/qt_sound_output.h"
#include "gui/sound/sound_layer.h"
#include "gui/sound/sound_services.h"
#include "gui/sound/wav_files.h"
#include "mentor/commentary/message_table.h"
#include "mentor/commentary/move_words.h"
#include "shell/sound/event_sounds.h"
#include "shell/sound/voice_requests.h"
#include "support/private_pulse_audio.h"
#include "voice_test_support.h"

namespace qv {
namespace {

// The played sound, as heard, lasts as long as the source: the device may add
// a few ms of latency smear at either end, never drop or stretch the sound.
void ExpectHeardAsPlayed(const SoundExtent& source, const SoundExtent& heard) {
  ASSERT_FALSE(heard.Silent()) << "nothing was heard";
  const int slack = 30 + source.SpanMs() / 20;
  EXPECT_NEAR(heard.SpanMs(), source.SpanMs(), slack);
  EXPECT_NEAR(heard.loudMs, source.loudMs, slack);
  EXPECT_GE(heard.peak, source.peak / 2);
}

// Runs the event loop until `done` holds or `timeoutMs` has passed. Unlike
// QTest::qWaitFor it never sleeps: Qt feeds the device from this thread on a
// short timer, and a thread that sleeps lets the device run dry.
template <typename Done>
bool Await(Done done, int timeoutMs) {
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  poll.start(5);
  if (!done()) loop.exec();
  return done();
}

class RealSoundDevice : public testing::Test {
 protected:
  // One server for the whole program: Qt connects to PulseAudio once per
  // process, at its first use of audio.
  static void SetUpTestSuite() {
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    pulse_ = &PrivatePulseAudio::ForThisProcess();
  }
  void SetUp() override {
    ASSERT_TRUE(pulse_->Installed()) << pulse_->Failure();
    if (!pulse_->Running()) GTEST_SKIP() << "no private sound server here: " << pulse_->Failure();
  }

  static PrivatePulseAudio* pulse_;
};

PrivatePulseAudio* RealSoundDevice::pulse_ = nullptr;

TEST_F(RealSoundDevice, AWavFileThroughQSoundEffectIsHeardWhole) {
  const std::string path = kProgram + "/Data/Wav/check.wav";
  const std::string file = ReadAll(path);
  ASSERT_GT(file.size(), 44u) << path;
  const SoundExtent source = MeasureSound(PcmSamples(file.substr(44)), PrivatePulseAudio::kRate);

  QSoundEffect effect;
  effect.setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
  ASSERT_TRUE(Await(
      [&] {
        return effect.status() == QSoundEffect::Ready || effect.status() == QSoundEffect::Error;
      },
      5000));
  ASSERT_EQ(effect.status(), QSoundEffect::Ready);

  ASSERT_TRUE(pulse_->StartRecording()) << pulse_->Failure();
  QSignalSpy playing(&effect, &QSoundEffect::playingChanged);
  effect.play();
  // Started, then ended by itself.
  ASSERT_TRUE(Await([&] { return playing.count() >= 2; }, 5000));
  EXPECT_FALSE(effect.isPlaying());
  ExpectHeardAsPlayed(source, MeasureSound(pulse_->StopRecording(), PrivatePulseAudio::kRate));
}

TEST_F(RealSoundDevice, ASpokenClipThroughQAudioSinkIsHeardWhole) {
  const std::string base = kProgram + "/Data/tdata/moves";
  const DataIndexHandle index = datLoadFileIndex(base + ".idx", base + ".dat");
  ASSERT_TRUE(index);
  std::vector<std::uint8_t> clip;
  DataItemInfo info;
  ASSERT_TRUE(datLoadItem(base + ".dat", "e4.raw", *index, clip, info));
  const QByteArray pcm(reinterpret_cast<const char*>(clip.data()),
                       static_cast<qsizetype>(clip.size()));
  const SoundExtent source = MeasureSound(PcmSamples(pcm.toStdString()), PrivatePulseAudio::kRate);

  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  ASSERT_FALSE(device.isNull());
  EXPECT_EQ(device.id().toStdString(), PrivatePulseAudio::SinkName());
  QAudioFormat format;
  format.setSampleRate(PrivatePulseAudio::kRate);
  format.setChannelCount(1);
  format.setSampleFormat(QAudioFormat::Int16);
  ASSERT_TRUE(device.isFormatSupported(format));

  QBuffer buffer;
  buffer.setData(pcm);
  ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
  QAudioSink sink(device, format);
  ASSERT_TRUE(pulse_->StartRecording()) << pulse_->Failure();
  sink.start(&buffer);
  ASSERT_TRUE(Await([&] { return sink.state() == QAudio::ActiveState; }, 3000));
  // Idle: the sink has handed the whole buffer to the device, which still
  // plays what it holds; stopping the sink now would cut that off.
  ASSERT_TRUE(Await([&] { return sink.state() == QAudio::IdleState; }, 5000));
  const std::vector<std::int16_t> heard = pulse_->StopRecording();
  sink.stop();
  ExpectHeardAsPlayed(source, MeasureSound(heard, PrivatePulseAudio::kRate));
}

// Every way an effect of the Qt output can go while it still plays: stopped
// as soon as it was asked for (still loading), stopped while heard, all of
// them stopped when the device is handed back, or the output destroyed under
// them. A playing QSoundEffect tells of its stop at once, and the output's
// own handler for that must not free an entry the caller still holds (the
// program's window losing the focus while a menu sound played released the
// device that way and corrupted the heap). After each, the effects' places
// are free again: six more play.
TEST_F(RealSoundDevice, EffectsStoppedWhilePlayingAreFreedOnce) {
  const std::string path = kProgram + "/Data/Wav/check.wav";
  enum class Way { kStopAtOnce, kStopWhileHeard, kRelease, kDestroy };
  for (const Way way : {Way::kStopAtOnce, Way::kStopWhileHeard, Way::kRelease, Way::kDestroy}) {
    SCOPED_TRACE(static_cast<int>(way));
    std::unique_ptr<SoundOutput> output = MakeQtSoundOutput();
    std::vector<int> ids;
    for (int i = 0; i < kMaxEffects; ++i) {
      ids.push_back(output->PlayEffect(path, 0.5f, 0));  // looped until stopped
      ASSERT_GT(ids.back(), 0);
    }
    EXPECT_EQ(output->PlayEffect(path, 0.5f, 0), 0) << "a seventh effect is refused";
    if (way != Way::kStopAtOnce) {
      // Loaded and heard by now; looped, they still play.
      Await([] { return false; }, 300);
      for (int id : ids)
        ASSERT_TRUE(output->EffectPlaying(id)) << id;
    }
    switch (way) {
      case Way::kStopAtOnce:
      case Way::kStopWhileHeard:
        for (int id : ids)
          output->StopEffect(id);
        break;
      case Way::kRelease:
        output->Release();
        ASSERT_TRUE(output->Reacquire());
        break;
      case Way::kDestroy:
        output.reset();
        output = MakeQtSoundOutput();
        break;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (int id : ids)
      EXPECT_FALSE(output->EffectPlaying(id)) << id;
    for (int i = 0; i < kMaxEffects; ++i)
      EXPECT_GT(output->PlayEffect(path, 0.5f, 1), 0) << i;
    output.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The program's sound layer on its real output (mode 1 on the default audio
// output, the private sink), with the program folder's sounds and voice
// archive, the game and board view a room would have, and the frame task
// pass of the main loop run from the event loop as the main loop runs it.
class RealSoundProgram : public RealSoundDevice {
 protected:
  void SetUp() override {
    RealSoundDevice::SetUp();
    if (IsSkipped()) return;
    char pattern[] = "/tmp/qv-realsound-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    scratch_ = pattern;
    ASSERT_EQ(CreateAppState(kProgram), 1);
    SetAppActive(1);
    ASSERT_EQ(IsAudioOff(), 0);
    SetSoundSchemeFile(scratch_ + "/registry.ini");
    SetVoiceStreamFolder(scratch_);
    TheSoundServices() = SoundServices{};
    TheSoundServices().boardViewPresent = [] { return true; };
    TheLessonScriptServices().board = [this](BoardView*) { return &scriptBoard_; };
    game_ = CreateGame(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
    RegisterGame(game_, 1);
    SetCurrentGame(game_);
    ResetFrameTasks();
    CreateFrameTaskList(0);
    CreateFrameTaskList(1);
    CloseAllDataSlots();
    ASSERT_EQ(OpenDataSlot("data\\tdata\\moves", 7), 1);
    ASSERT_EQ(SoundStartup(kSoundModeDriver), kSoundModeDriver);
    // The main loop's frame tasks, as often as it runs them while a voice
    // asks for continuous frames.
    QObject::connect(&frames_, &QTimer::timeout, [] {
      if (ContinuousFrames() == 0) return;
      RunFrameTaskPass();
      CarryOutVoiceStop();
    });
    frames_.start(10);
  }
  void TearDown() override {
    frames_.stop();
    StopVoice();
    SoundShutdown();
    // A voice's sink and source go by deleteLater; a test that ends as the
    // voice ends gives the event loop no turn to free them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ResetFrameTasks();
    CloseAllDataSlots();
    TheSoundServices() = SoundServices{};
    TheLessonScriptServices() = LessonScriptServices{};
    SetSoundSchemeFile("");
    SetVoiceStreamFolder("");
    if (game_ != nullptr) {
      UnregisterGame(game_);
      DestroyGame(game_);
    }
    FreeAppState();
    if (!scratch_.empty()) std::system(("rm -rf '" + scratch_ + "'").c_str());
  }

  std::string scratch_;
  GameRecord* game_ = nullptr;
  QuietScriptBoard scriptBoard_;
  QTimer frames_;
};

// Where a recording is loud, window by window, from its first loud window on.
std::string LoudnessLine(const std::vector<std::int16_t>& pcm) {
  std::string line;
  const std::size_t window = PrivatePulseAudio::kRate / 100;
  for (std::size_t at = 0; at < pcm.size(); at += window) {
    int peak = 0;
    for (std::size_t i = at; i < std::min(pcm.size(), at + window); ++i)
      peak = std::max(peak, std::abs(static_cast<int>(pcm[i])));
    line += peak >= 400 ? '#' : '.';
  }
  const std::size_t first = line.find('#');
  return first == std::string::npos ? line : line.substr(first);
}

TEST_F(RealSoundProgram, TheCheckSoundOfAMoveIsHeardWhole) {
  const std::string file = ReadAll(kProgram + "/Data/Wav/check.wav");
  ASSERT_GT(file.size(), 44u);
  const SoundExtent source = MeasureSound(PcmSamples(file.substr(44)), PrivatePulseAudio::kRate);

  ASSERT_TRUE(pulse_->StartRecording()) << pulse_->Failure();
  MoveRecord move;
  move.from = SquareOf(7, 3);  // d1
  move.to = SquareOf(3, 7);    // h5
  move.flags = kMoveCheck;
  ASSERT_EQ(PlayMoveSound(move, kWhite), 1);
  // An effect is fire-and-forget: the sound's own length, and time for a
  // stream that starts late on a slow machine.
  QEventLoop loop;
  QTimer::singleShot(source.lastMs + 2000, &loop, &QEventLoop::quit);
  loop.exec();
  const std::vector<std::int16_t> heard = pulse_->StopRecording();
  SCOPED_TRACE("heard " + LoudnessLine(heard));
  ExpectHeardAsPlayed(source, MeasureSound(heard, PrivatePulseAudio::kRate));
}

TEST_F(RealSoundProgram, ASpokenMoveIsHeardWordAfterWordAndItsVoiceEndsWithIt) {
  // The move's words come from the shipped table, as start-up loads it.
  const std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(std::filesystem::path(QV_SOURCE_DIR) / "data" / "program");
  ASSERT_EQ(LoadTextTable("ENGMESS"), 1);
  std::filesystem::current_path(old);
  SetCommentaryLookup([](const std::string& table, int id, int key1, int key2) {
    return GetNamedTableText(table, id, key1, key2);
  });
  struct TableGone {
    ~TableGone() {
      SetCommentaryLookup(nullptr);
      FreeTextTables();
    }
  } gone;

  TheAppSettings()->pieceSounds = 1;  // spoken move announcements
  Board88 board;
  SetInitialPosition(board);
  MoveRecord move;
  move.from = SquareOf(6, 4);  // e2
  move.to = SquareOf(4, 4);    // e4
  // What the voice plays: the clips of the move's words one after the other
  // (two words and more for a piece's move; "e4" for this pawn's).
  std::string script;
  MoveWordsByStyle(board, kWhite, move, NotationStyle(), true, true, script);
  std::vector<std::uint8_t> played;
  for (std::size_t at = script.find("{W:"); at != std::string::npos;
       at = script.find("{W:", at + 1)) {
    const std::string clip = script.substr(at + 3, script.find('}', at) - at - 3);
    std::vector<std::uint8_t> pcm;
    ASSERT_EQ(LoadDataItem(clip + ".raw", 7, pcm, nullptr, nullptr, nullptr), 1) << clip;
    played.insert(played.end(), pcm.begin(), pcm.end());
  }
  ASSERT_FALSE(played.empty()) << script;
  const std::vector<std::int16_t> source = PcmSamples(std::string(played.begin(), played.end()));
  SCOPED_TRACE("played " + LoudnessLine(source));
  ASSERT_TRUE(pulse_->StartRecording()) << pulse_->Failure();
  QElapsedTimer clock;
  clock.start();
  ASSERT_EQ(AnnounceMove(move, board, kWhite, nullptr, true), 1);
  ASSERT_NE(ActiveVoice(), nullptr);
  // The voice is built, played and done by itself, and not before the
  // device has played its last word.
  const SoundExtent expected = MeasureSound(source, PrivatePulseAudio::kRate);
  ASSERT_TRUE(Await([] { return ActiveVoice() == nullptr; }, expected.lastMs + 5000));
  EXPECT_GE(clock.elapsed(), expected.lastMs);
  const std::vector<std::int16_t> heard = pulse_->StopRecording();
  SCOPED_TRACE("heard  " + LoudnessLine(heard));
  ExpectHeardAsPlayed(expected, MeasureSound(heard, PrivatePulseAudio::kRate));
}

}  // namespace
}  // namespace qv
