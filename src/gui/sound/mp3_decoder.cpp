#include "gui/sound/mp3_decoder.h"

#include <QAudioBuffer>
#include <QAudioDecoder>
#include <QAudioFormat>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <vector>

#include "gui/sound/qt_sound_output.h"
#include "gui/sound/wav_image.h"

namespace qv {
namespace {

// A clip of the program lasts seconds: a decoder that gives nothing for two
// seconds, or has not finished after ten, has hung (Qt's FFmpeg decoder says
// nothing at all of some damaged data).
constexpr int kDecodeTimeoutMs = 10000;
constexpr int kDecodeSilenceMs = 2000;
// How far into the data the first frame may lie after an ID3 tag.
constexpr std::size_t kFrameSearchBytes = 65536;

// An MPEG audio frame header at p: the sync bits, then no reserved version,
// layer, bit rate or sample rate.
bool IsFrameHeader(const std::uint8_t* p) {
  return p[0] == 0xFF && (p[1] & 0xE0) == 0xE0 && ((p[1] >> 3) & 3) != 1 &&
         ((p[1] >> 1) & 3) != 0 && (p[2] >> 4) != 15 && ((p[2] >> 2) & 3) != 3;
}

// What must stay the same from frame to frame: version, layer, sample rate
// and mono or not.
int FrameFormat(const std::uint8_t* p) {
  return (p[1] & 0x1E) << 8 | (p[2] & 0x0C) << 4 | ((p[3] >> 6) == 3 ? 1 : 0);
}

// The length of the frame at p, 0 for a free-format frame (no bit rate).
std::size_t FrameLength(const std::uint8_t* p) {
  static constexpr int kRatesV1[3][16] = {
      {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}};
  static constexpr int kRatesV2[3][16] = {
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}};
  static constexpr int kSampleRates[3] = {44100, 48000, 32000};
  const int version = (p[1] >> 3) & 3;      // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
  const int layer = 3 - ((p[1] >> 1) & 3);  // 0 layer I, 1 II, 2 III
  const int kbps = (version == 3 ? kRatesV1 : kRatesV2)[layer][p[2] >> 4];
  const int rate = kSampleRates[(p[2] >> 2) & 3] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
  const int padding = (p[2] >> 1) & 1;
  if (kbps == 0) return 0;
  if (layer == 0) return static_cast<std::size_t>((12 * kbps * 1000 / rate + padding) * 4);
  const int factor = layer == 2 && version != 3 ? 72 : 144;
  return static_cast<std::size_t>(factor * kbps * 1000 / rate + padding);
}

// Data with no MPEG audio frame near its start (after an ID3v2 tag) is not
// handed to the decoder at all, nor data whose frames change their format on
// the way (two clips run together): Qt's FFmpeg decoder keeps converting
// with the first frame's format and reads past the later frames' samples.
bool LooksLikeMp3(const std::uint8_t* data, std::size_t length) {
  std::size_t at = 0;
  if (length >= 10 && data[0] == 'I' && data[1] == 'D' && data[2] == '3') {
    std::size_t tag = 0;
    for (int i = 6; i < 10; ++i)
      tag = (tag << 7) | (data[i] & 0x7F);
    at = 10 + tag + ((data[5] & 0x10) != 0 ? 10 : 0);
  }
  const std::size_t end = std::min(length, at + kFrameSearchBytes);
  while (at + 4 <= end && !IsFrameHeader(data + at))
    ++at;
  if (at + 4 > end) return false;
  // Every frame after the first, found as the decoder finds them: the next
  // one where this one ends, else the next header on the way.
  const int format = FrameFormat(data + at);
  while (at + 4 <= length) {
    if (!IsFrameHeader(data + at)) {
      ++at;
      continue;
    }
    if (FrameFormat(data + at) != format) return false;
    const std::size_t frame = FrameLength(data + at);
    at += frame == 0 ? 1 : frame;
  }
  return true;
}

std::int16_t FromFloat(float value) {
  return static_cast<std::int16_t>(std::lround(std::clamp(value, -1.0f, 1.0f) * 32767.0f));
}

// Appends the buffer's samples as 16-bit; false for a format it cannot read
// or one that changes between buffers.
bool TakeBuffer(const QAudioBuffer& buffer, std::vector<std::int16_t>& samples, int& channels,
                int& rate) {
  const QAudioFormat format = buffer.format();
  if (channels == 0) {
    channels = format.channelCount();
    rate = format.sampleRate();
  }
  if (format.channelCount() != channels || format.sampleRate() != rate) return false;
  const qsizetype count = buffer.sampleCount();
  switch (format.sampleFormat()) {
    case QAudioFormat::Int16: {
      const auto* data = buffer.constData<std::int16_t>();
      samples.insert(samples.end(), data, data + count);
      return true;
    }
    case QAudioFormat::Float: {
      const auto* data = buffer.constData<float>();
      for (qsizetype i = 0; i < count; ++i)
        samples.push_back(FromFloat(data[i]));
      return true;
    }
    case QAudioFormat::Int32: {
      const auto* data = buffer.constData<std::int32_t>();
      for (qsizetype i = 0; i < count; ++i)
        samples.push_back(static_cast<std::int16_t>(data[i] >> 16));
      return true;
    }
    case QAudioFormat::UInt8: {
      const auto* data = buffer.constData<std::uint8_t>();
      for (qsizetype i = 0; i < count; ++i)
        samples.push_back(static_cast<std::int16_t>((data[i] - 128) * 256));
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

bool DecodeMp3ToPcm(const std::uint8_t* data, std::size_t length, PcmBuffer& out) {
  out.clear();
  if (data == nullptr || length == 0 || QCoreApplication::instance() == nullptr ||
      QThread::currentThread() != QCoreApplication::instance()->thread() ||
      !LooksLikeMp3(data, length))
    return false;
  ChooseMediaBackend();
  // Decoded from a temporary file: Qt's FFmpeg decoder loses its read buffer
  // with every device it is given, and far less with a file.
  QTemporaryFile input(QDir::tempPath() + "/qv-clip-XXXXXX.mp3");
  if (!input.open() ||
      input.write(reinterpret_cast<const char*>(data), static_cast<qint64>(length)) !=
          static_cast<qint64>(length) ||
      !input.flush())
    return false;
  QAudioDecoder decoder;
  QAudioFormat format;
  format.setSampleRate(kOutputRate);
  format.setChannelCount(1);
  format.setSampleFormat(QAudioFormat::Int16);
  decoder.setAudioFormat(format);
  decoder.setSource(QUrl::fromLocalFile(input.fileName()));

  std::vector<std::int16_t> samples;
  int channels = 0;
  int rate = 0;
  bool ok = true;
  bool done = false;
  QEventLoop loop;
  bool progress = false;
  QObject::connect(&decoder, &QAudioDecoder::bufferReady, &loop, [&] {
    progress = true;
    if (!TakeBuffer(decoder.read(), samples, channels, rate)) ok = false;
  });
  QObject::connect(&decoder, &QAudioDecoder::finished, &loop, [&] {
    done = true;
    loop.quit();
  });
  QObject::connect(&decoder, qOverload<QAudioDecoder::Error>(&QAudioDecoder::error), &loop, [&] {
    ok = false;
    loop.quit();
  });
  QTimer::singleShot(kDecodeTimeoutMs, &loop, &QEventLoop::quit);
  QTimer watchdog;
  QObject::connect(&watchdog, &QTimer::timeout, &loop, [&] {
    if (!progress) loop.quit();
    progress = false;
  });
  watchdog.start(kDecodeSilenceMs);
  decoder.start();
  if (ok && !done) loop.exec(QEventLoop::ExcludeUserInputEvents);
  decoder.stop();
  if (!ok || !done || samples.empty()) return false;
  return SamplesToOutputFormat(samples, channels, static_cast<std::uint32_t>(rate), out);
}

}  // namespace qv
