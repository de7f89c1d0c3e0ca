// "Drills.rec" as it lies in the data folder: any bytes, any length.
#include <cstring>
#include <string>

#include "drills/drill_records.h"
#include "fuzz_entry.h"
#include "platform/text_encoding.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  qv::DrillRecords records;
  const qv::DrillRecordsRead result = records.FromBytes(FuzzText(data, size));
  FuzzCheck(size == 0                           ? result == qv::DrillRecordsRead::kMissing
            : size < qv::kDrillRecordsFileBytes ? result == qv::DrillRecordsRead::kShort
            : size > qv::kDrillRecordsFileBytes ? result == qv::DrillRecordsRead::kLong
                                                : result == qv::DrillRecordsRead::kRead);
  // The table is the file's first 1440 bytes, the rest empty: written back it
  // changes nothing that was read.
  const auto& bytes = records.Bytes();
  const std::size_t kept = size < bytes.size() ? size : bytes.size();
  FuzzCheck(size == 0 || std::memcmp(bytes.data(), data, kept) == 0);
  for (std::size_t i = kept; i < bytes.size(); ++i)
    FuzzCheck(bytes[i] == 0);

  for (int kind = 0; kind < qv::kDrillKindCount; ++kind) {
    for (int piece = 1; piece <= qv::kDrillRowCount; ++piece) {
      const qv::DrillRecord record = records.At(kind, piece);
      FuzzCheck(qv::IsWellFormedUtf8(record.name));
      FuzzCheck(qv::ToFileText(record.name).size() <= qv::kDrillNameBytes);
      // A faster time always sets a record, a long name kept to its field.
      if (record.seconds > 1) {
        qv::DrillRecords copy = records;
        FuzzCheck(copy.Offer(kind, piece, record.seconds - 1, record.name + record.name));
        const qv::DrillRecord set = copy.At(kind, piece);
        FuzzCheck(set.seconds == record.seconds - 1);
        FuzzCheck(qv::ToFileText(set.name).size() <= qv::kDrillNameBytes);
      }
    }
  }
  return 0;
}
