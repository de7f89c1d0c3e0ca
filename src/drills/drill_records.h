// "Drills.rec": the best time of every tactic drill kind and exercise piece,
// with the name of the user who set it, shared by all users.
//
// The file is 1440 bytes: 8 drill kinds x 5 rows x 36-byte records, kind
// first. Row r is the exercise piece byte r + 1 (Queen, Rook, Bishop, Knight,
// and Random for a drill that draws a piece per position). A record is the
// holder's name (32 bytes, zero-terminated, in the file's code page) and the
// time in whole seconds (u32, little-endian, 0 = no record).
//
// The table is read whole when a drill or the records view starts and
// written whole, through a temporary file and a rename, when a drill that set
// a record ends; the file is never held open in between. Looking at the
// records never writes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

constexpr int kDrillKindCount = 8;
constexpr int kDrillRowCount = 5;
constexpr std::size_t kDrillRecordBytes = 36;
constexpr std::size_t kDrillRecordsFileBytes = kDrillKindCount * kDrillRowCount * kDrillRecordBytes;
// A name keeps at most this many bytes and its terminating zero.
constexpr std::size_t kDrillNameBytes = 31;
constexpr const char* kDrillRecordsFileName = "Drills.rec";

struct DrillRecord {
  std::string name;           // UTF-8; empty when there is no record
  std::uint32_t seconds = 0;  // 0 = no record
};

// What reading the file found. Anything but kDrillRecordsRead is reported to
// the user; the records are still used as far as they were read.
enum class DrillRecordsRead {
  kRead,        // a whole, sound file
  kMissing,     // no file yet: every record empty
  kShort,       // fewer than 1440 bytes: the rest is empty
  kLong,        // more than 1440 bytes: the rest is left alone
  kUnreadable,  // the file is there but does not read: every record empty
};

class DrillRecords {
 public:
  // Piece bytes 1..5; anything else, or a kind outside 0..7, has no record.
  static bool HasRow(int kind, int pieceByte);

  DrillRecord At(int kind, int pieceByte) const;
  // The record rule: a time replaces the record when there is none or when
  // it is strictly faster. Answers whether a new record was set.
  bool Offer(int kind, int pieceByte, std::uint32_t seconds, std::string_view userName);

  // The file image, byte-exact.
  const std::array<std::uint8_t, kDrillRecordsFileBytes>& Bytes() const { return bytes_; }
  // Takes the first 1440 bytes of an image (a shorter one leaves the rest
  // empty); answers what was found.
  DrillRecordsRead FromBytes(std::string_view image);

 private:
  std::array<std::uint8_t, kDrillRecordsFileBytes> bytes_{};
};

// The file's path in a data folder.
std::string DrillRecordsPath(const std::string& dataFolder);

// Reads the whole file.
DrillRecordsRead ReadDrillRecords(const std::string& path, DrillRecords& records);
// Replaces the file through a temporary file and a rename; false (the old
// file untouched) when it cannot be written.
bool WriteDrillRecords(const std::string& path, const DrillRecords& records);

// The user-facing sentence for a read that found something wrong; empty for
// a sound file and for a missing one (a fresh installation has none).
std::string DrillRecordsReadProblem(DrillRecordsRead result, const std::string& path);
// The user-facing sentence for a write that failed.
std::string DrillRecordsWriteProblem(const std::string& path);

// What the records view shows in a cell: the name, or "*****" when empty; the
// time as "%d:%02d", or "*****" when 0.
std::string DrillRecordNameText(const DrillRecord& record);
std::string DrillRecordTimeText(const DrillRecord& record);
// Which rows a kind's table shows: Avoid Mate only Random, Find Pin no Knight.
bool DrillRowShown(int kind, int pieceByte);

}  // namespace qv
