// A user's ".usr" record as the login and the game-end processing read it:
// the file <users>/<name>/<name>.usr through LoadUserRecord, then the figures
// taken from it.
#include <cstring>
#include <string>

#include "app/app_state.h"
#include "app/users.h"
#include "fuzz_entry.h"
#include "fuzz_temp_folder.h"

namespace {

constexpr char kName[] = "Fuzz";
constexpr char kRelativeFile[] = "Data/Users/Fuzz/Fuzz.usr";

// The application state over a program folder of our own, so that the user's
// file is where LoadUserRecord looks for it.
void SetUpProgramFolder() {
  static const bool done = [] {
    qv::CreateAppState(qv::FuzzTempFolder::Path());
    const std::string file = qv::FuzzTempFolder::Write(kRelativeFile, "");
    FuzzCheck(qv::UserRecordPath(kName) == file);
    return true;
  }();
  (void)done;
}

bool InRange(std::int32_t value, std::int32_t low, std::int32_t high) {
  return value >= low && value <= high;
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  SetUpProgramFolder();
  const std::string file = qv::FuzzTempFolder::Write(kRelativeFile, data, size);
  qv::IsUserFile(file);

  qv::UserRecord record;
  qv::UserRecord direct;
  const bool decoded = qv::DecodeUserRecord(FuzzText(data, size), direct);
  // 0: read from the file; 1: a stand-in (no current user: an empty record).
  if (qv::LoadUserRecord(kName, record) != 0) {
    FuzzCheck(!decoded);
    return 0;
  }
  FuzzCheck(decoded);

  // What was read writes back as a file that reads to the same record.
  const std::string bytes = qv::EncodeUserRecord(record);
  FuzzCheck(bytes == qv::EncodeUserRecord(direct));
  qv::UserRecord again;
  FuzzCheck(qv::DecodeUserRecord(bytes, again));
  FuzzCheck(qv::EncodeUserRecord(again) == bytes);

  // Counts and ratings are within their ranges.
  auto checkCategory = [](const qv::RatingCategory& c) {
    FuzzCheck(InRange(c.rating, 0, qv::kMaxUserRating));
    for (std::int32_t count : {c.winsAsWhite, c.winsAsBlack, c.lossesAsWhite, c.lossesAsBlack,
                               c.drawsAsWhite, c.drawsAsBlack})
      FuzzCheck(InRange(count, 0, qv::kMaxGameCount));
  };
  for (const qv::RatingCategory& c : record.categories)
    checkCategory(c);
  for (const qv::RatingCategory& c : record.onlineRatings)
    checkCategory(c);
  FuzzCheck(InRange(record.currentStreak, 0, qv::kMaxGameCount));
  FuzzCheck(InRange(record.worstLossRating, -1, qv::kMaxUserRating));

  // The figures the rewards and the game-end processing take from it.
  FuzzCheck(InRange(qv::UserProgressTotal(&record), 0, 6 * qv::kMaxGameCount));
  for (int result : {1, 1, -1, 0, 0, 1})
    qv::AppendResultHistory(record, result);
  FuzzCheck(InRange(record.currentStreak, 1, qv::kMaxGameCount));
  qv::UserDisplayName(record);
  return 0;
}
