// The time-control words of a player and the clock records that saved games
// hold: the 44-byte clock image (eleven 32-bit words, as the version 7 files
// carry one per side) and the 36-byte clock block of the version 6 files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace qv {

// Time-control types of a player slot, as the clocks treat them.
constexpr std::int32_t kTimeMovesInMinutes = 0;  // 0 and 1: moves in minutes
constexpr std::int32_t kTimeMovesInMinutesB = 1;
constexpr std::int32_t kTimeSecondsPerMove = 2;
constexpr std::int32_t kTimeMinutesPerGame = 3;  // 3 and 4: minutes per game
constexpr std::int32_t kTimeMinutesPerGameB = 4;
constexpr std::int32_t kTimeFischer = 5;
constexpr std::int32_t kTimeHourglass = 6;
constexpr std::int32_t kTimeInfiniteAnalysis = 7;  // 7 and above: no limit

// The four time-control words of a player slot.
struct TimeControl {
  std::int32_t type = 0;
  std::int32_t base = 0;              // base time in ms
  std::int32_t movesOrIncrement = 0;  // moves per control (types 0, 1), increment in ms (type 5)
  std::int32_t secondPeriod = 0;      // second-period time in ms (types 0, 1)

  bool operator==(const TimeControl&) const = default;
};

// One side's clock as the 44-byte image stores it, word by word.
struct ClockImage {
  std::uint32_t type = 0;            // 0
  std::int32_t pauseStart = 0;       // 4
  std::int32_t pauseDelta = 0;       // 8
  std::int32_t pausedTotal = 0;      // 12
  std::int32_t moveStart = 0;        // 16
  std::int32_t moveElapsed = 0;      // 20
  std::int32_t used = 0;             // 24
  std::int32_t base = 0;             // 28
  std::int32_t movesPerControl = 0;  // 32
  std::uint32_t flagNotice = 0;      // 36
  std::int32_t secondPeriod = 0;     // 40

  bool operator==(const ClockImage&) const = default;
};

constexpr std::size_t kClockImageSize = 44;
constexpr std::size_t kOldClockBlockSize = 36;

void WriteClockImage(const ClockImage& clock, std::span<std::uint8_t, kClockImageSize> out);
std::array<std::uint8_t, kClockImageSize> ClockImageBytes(const ClockImage& clock);
// False (and `clock` untouched) when fewer than 44 bytes are given.
bool ReadClockImage(std::span<const std::uint8_t> bytes, ClockImage& clock);

// The time-control words a version 7 file takes from a clock image:
// type, base time and moves per control; the second period is 0.
TimeControl TimeControlFromClockImage(const ClockImage& clock);

// Applies a version 6 clock block to a slot's time control: the type, then the
// base time and third word from the type's own offsets; types 7 and 8 (and
// unknown types) set nothing but the type. False (nothing changed) when fewer
// than 36 bytes are given.
bool ReadOldClockBlock(std::span<const std::uint8_t> bytes, TimeControl& control);

}  // namespace qv
