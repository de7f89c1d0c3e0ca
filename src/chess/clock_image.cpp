#include "chess/clock_image.h"

#include "chess/byte_image.h"

namespace qv {

void WriteClockImage(const ClockImage& clock, std::span<std::uint8_t, kClockImageSize> out) {
  PutU32LE(out, 0, clock.type);
  PutI32LE(out, 4, clock.pauseStart);
  PutI32LE(out, 8, clock.pauseDelta);
  PutI32LE(out, 12, clock.pausedTotal);
  PutI32LE(out, 16, clock.moveStart);
  PutI32LE(out, 20, clock.moveElapsed);
  PutI32LE(out, 24, clock.used);
  PutI32LE(out, 28, clock.base);
  PutI32LE(out, 32, clock.movesPerControl);
  PutU32LE(out, 36, clock.flagNotice);
  PutI32LE(out, 40, clock.secondPeriod);
}

std::array<std::uint8_t, kClockImageSize> ClockImageBytes(const ClockImage& clock) {
  std::array<std::uint8_t, kClockImageSize> bytes{};
  WriteClockImage(clock, bytes);
  return bytes;
}

bool ReadClockImage(std::span<const std::uint8_t> bytes, ClockImage& clock) {
  if (bytes.size() < kClockImageSize) return false;
  clock.type = GetU32LE(bytes, 0);
  clock.pauseStart = GetI32LE(bytes, 4);
  clock.pauseDelta = GetI32LE(bytes, 8);
  clock.pausedTotal = GetI32LE(bytes, 12);
  clock.moveStart = GetI32LE(bytes, 16);
  clock.moveElapsed = GetI32LE(bytes, 20);
  clock.used = GetI32LE(bytes, 24);
  clock.base = GetI32LE(bytes, 28);
  clock.movesPerControl = GetI32LE(bytes, 32);
  clock.flagNotice = GetU32LE(bytes, 36);
  clock.secondPeriod = GetI32LE(bytes, 40);
  return true;
}

TimeControl TimeControlFromClockImage(const ClockImage& clock) {
  TimeControl control;
  control.type = static_cast<std::int32_t>(clock.type);
  control.base = clock.base;
  control.movesOrIncrement = clock.movesPerControl;
  control.secondPeriod = 0;
  return control;
}

bool ReadOldClockBlock(std::span<const std::uint8_t> bytes, TimeControl& control) {
  if (bytes.size() < kOldClockBlockSize) return false;
  const std::int32_t type = GetI32LE(bytes, 0);
  control.type = type;
  switch (type) {
    case 0:
    case 1:
      control.base = GetI32LE(bytes, 8);
      control.movesOrIncrement = GetI32LE(bytes, 4);
      break;
    case 3:
    case 4:
      control.base = GetI32LE(bytes, 8);
      break;
    case 2:
      control.base = GetI32LE(bytes, 12);
      break;
    case 5:
      control.base = GetI32LE(bytes, 20);
      control.movesOrIncrement = GetI32LE(bytes, 32);
      break;
    case 6:
      control.base = GetI32LE(bytes, 24);
      break;
    case 9:
      control.base = GetI32LE(bytes, 28);
      break;
    default:
      break;
  }
  return true;
}

}  // namespace qv
