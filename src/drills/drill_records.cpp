#include "drills/drill_records.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/text_table.h"
#include "drills/puzzle_builder.h"
#include "platform/native_path.h"
#include "platform/text_encoding.h"

namespace qv {

namespace {

std::size_t RecordOffset(int kind, int pieceByte) {
  return (static_cast<std::size_t>(kind) * kDrillRowCount +
          static_cast<std::size_t>(pieceByte - 1)) *
         kDrillRecordBytes;
}

std::uint32_t ReadU32(const std::uint8_t* at) {
  return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
         static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

void WriteU32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

constexpr int kTextRecordsShort = 1110;
constexpr int kTextRecordsLong = 1111;
constexpr int kTextRecordsUnreadable = 1112;
constexpr int kTextRecordsNotSaved = 1113;

// The messages name the file where their text has its "%s".
std::string WithPath(std::string text, const std::string& path) {
  const std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, path);
  return text;
}

}  // namespace

bool DrillRecords::HasRow(int kind, int pieceByte) {
  return kind >= 0 && kind < kDrillKindCount && pieceByte >= 1 && pieceByte <= kDrillRowCount;
}

DrillRecord DrillRecords::At(int kind, int pieceByte) const {
  DrillRecord record;
  if (!HasRow(kind, pieceByte)) return record;
  const std::uint8_t* at = bytes_.data() + RecordOffset(kind, pieceByte);
  // A name field without its zero is cut at its 31st byte.
  std::size_t length = 0;
  while (length < kDrillNameBytes && at[length] != 0)
    ++length;
  record.name = FromFileText(std::string_view(reinterpret_cast<const char*>(at), length));
  record.seconds = ReadU32(at + 32);
  return record;
}

bool DrillRecords::Offer(int kind, int pieceByte, std::uint32_t seconds,
                         std::string_view userName) {
  if (!HasRow(kind, pieceByte)) return false;
  // 0 is the file's mark for no record: a drill done within its first second
  // counts one.
  if (seconds == 0) seconds = 1;
  const DrillRecord old = At(kind, pieceByte);
  // An equal time keeps the old holder.
  if (old.seconds != 0 && seconds >= old.seconds) return false;
  std::uint8_t* at = bytes_.data() + RecordOffset(kind, pieceByte);
  const std::string name = ToFileText(FitFileText(userName, kDrillNameBytes));
  std::memset(at, 0, 32);
  std::memcpy(at, name.data(), name.size() < kDrillNameBytes ? name.size() : kDrillNameBytes);
  WriteU32(at + 32, seconds);
  return true;
}

DrillRecordsRead DrillRecords::FromBytes(std::string_view image) {
  bytes_.fill(0);
  const std::size_t taken = image.size() < bytes_.size() ? image.size() : bytes_.size();
  std::memcpy(bytes_.data(), image.data(), taken);
  // An empty file is what a first look at the records used to leave behind.
  if (image.empty()) return DrillRecordsRead::kMissing;
  if (image.size() < bytes_.size()) return DrillRecordsRead::kShort;
  if (image.size() > bytes_.size()) return DrillRecordsRead::kLong;
  return DrillRecordsRead::kRead;
}

std::string DrillRecordsPath(const std::string& dataFolder) {
  if (dataFolder.empty()) return kDrillRecordsFileName;
  const char last = dataFolder.back();
  if (last == '/' || last == '\\') return dataFolder + kDrillRecordsFileName;
  return dataFolder + "/" + kDrillRecordsFileName;
}

DrillRecordsRead ReadDrillRecords(const std::string& path, DrillRecords& records) {
  records = DrillRecords();
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (status.type() == std::filesystem::file_type::not_found) return DrillRecordsRead::kMissing;
  std::string image;
  if (error || !std::filesystem::is_regular_file(status) || !ReadWholeFile(path, image))
    return DrillRecordsRead::kUnreadable;
  return records.FromBytes(image);
}

bool WriteDrillRecords(const std::string& path, const DrillRecords& records) {
  const auto& bytes = records.Bytes();
  return WriteFileAtomic(
      path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string DrillRecordsReadProblem(DrillRecordsRead result, const std::string& path) {
  switch (result) {
    case DrillRecordsRead::kShort:
      return WithPath(LoadText(kTextRecordsShort), path);
    case DrillRecordsRead::kLong:
      return WithPath(LoadText(kTextRecordsLong), path);
    case DrillRecordsRead::kUnreadable:
      return WithPath(LoadText(kTextRecordsUnreadable), path);
    default:
      return {};
  }
}

std::string DrillRecordsWriteProblem(const std::string& path) {
  return WithPath(LoadText(kTextRecordsNotSaved), path);
}

std::string DrillRecordNameText(const DrillRecord& record) {
  return record.name.empty() ? "*****" : record.name;
}

std::string DrillRecordTimeText(const DrillRecord& record) {
  if (record.seconds == 0) return "*****";
  char text[32];
  std::snprintf(text, sizeof text, "%u:%02u", static_cast<unsigned>(record.seconds / 60),
                static_cast<unsigned>(record.seconds % 60));
  return text;
}

bool DrillRowShown(int kind, int pieceByte) {
  if (!DrillRecords::HasRow(kind, pieceByte)) return false;
  if (kind == kPuzzleAvoidMate) return pieceByte == kPuzzleRandomPiece;
  if (kind == kPuzzlePin) return pieceByte != kKnight;
  return true;
}

}  // namespace qv
