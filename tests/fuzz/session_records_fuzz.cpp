// The session description's text form and the player record's block as
// peers and lobbies hand them over: the first byte picks the reader (0 the
// description, 1 the LAN player form, 2 the service form, 3 the escape
// alone), the rest is the data. What reads must write back within its
// bounds to a form that reads the same.
#include <cstring>
#include <vector>

#include "fuzz_entry.h"
#include "online/front/session_records.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t* bytes = data + 1;
  const int length = static_cast<int>(size - 1);
  switch (data[0] & 3) {
    case 0: {
      qv::CSessionInfo info;
      if (!info.Parse(bytes, length)) return 0;
      std::uint8_t text[qv::kSessionTextSize];
      FuzzCheck(info.Serialize(text));
      qv::CSessionInfo back;
      FuzzCheck(back.Parse(text, qv::kSessionTextSize));
      std::uint8_t again[qv::kSessionTextSize];
      FuzzCheck(back.Serialize(again));
      FuzzCheck(std::memcmp(text, again, sizeof text) == 0);
      break;
    }
    case 1:
    case 2: {
      const auto mode =
          (data[0] & 3) == 1 ? qv::PlayerFormMode::kLan : qv::PlayerFormMode::kService;
      qv::PlayerInfoRecord record;
      if (!record.Decode(bytes, length, mode)) return 0;
      FuzzCheck(record.entryCount <= qv::kRatingEntries);
      FuzzCheck(std::memchr(record.text17, 0, sizeof record.text17) != nullptr);
      std::uint8_t block[qv::kPlayerBlockSize];
      FuzzCheck(record.Encode(block, qv::kPlayerBlockSize, mode));
      qv::PlayerInfoRecord back;
      FuzzCheck(back.Decode(block, qv::kPlayerBlockSize, mode));
      std::uint8_t again[qv::kPlayerBlockSize];
      FuzzCheck(back.Encode(again, qv::kPlayerBlockSize, mode));
      FuzzCheck(std::memcmp(block, again, sizeof block) == 0);
      break;
    }
    default: {
      std::vector<std::uint8_t> raw;
      if (!qv::UnescapeZeros(bytes, length, raw)) return 0;
      std::vector<std::uint8_t> escaped;
      qv::EscapeZeros(raw.data(), static_cast<int>(raw.size()), escaped);
      std::vector<std::uint8_t> back;
      FuzzCheck(qv::UnescapeZeros(escaped.data(), static_cast<int>(escaped.size()), back));
      FuzzCheck(back == raw);
      break;
    }
  }
  return 0;
}
