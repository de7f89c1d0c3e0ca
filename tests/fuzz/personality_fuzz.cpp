// A personality file (".QVP") as the personality list and the game set-up read
// it from the personalities folder, its rating fitted to the machine, and the
// texts and book name taken from it.
#include <span>
#include <string>

#include "fuzz_entry.h"
#include "fuzz_temp_folder.h"
#include "game/personality.h"

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string& folder = qv::FuzzTempFolder::Path();
  const std::string file = qv::FuzzTempFolder::Write("Fuzz.QVP", data, size);

  qv::Personality p;
  qv::Personality direct;
  const bool decoded = qv::DecodePersonality(std::span(data, size), direct);
  if (!qv::ReadPersonalityFile(file, p)) {
    FuzzCheck(!decoded);
    return 0;
  }
  FuzzCheck(decoded && p == direct);
  FuzzCheck(p.baseRating >= 0 && p.baseRating <= qv::kMaxPersonalityRating);

  // What was read writes back as a file that reads to the same record.
  qv::Personality again;
  FuzzCheck(qv::DecodePersonality(qv::EncodePersonality(p), again));
  FuzzCheck(again == p);

  for (std::uint32_t score : {0u, 1u, 3000u, 0xFFFFFFFFu}) {
    qv::Personality rated;
    FuzzCheck(qv::ReadPersonality(folder, "Fuzz", rated, score));
    qv::FormatLongStyle(rated, rated.baseRating);
  }
  qv::TranspositionTableBytes(p);
  qv::FieldText(p.title);
  qv::FieldText(p.pictureName);
  qv::FieldText(p.shortStyle);
  qv::FieldText(p.biography);
  qv::FieldText(p.engineProgram);
  qv::FieldText(p.engineArguments);

  // The book named by the file is looked for only inside the books folder.
  const std::string books = folder + "/Books";
  qv::OpeningBookCalls calls;
  calls.selectSlot = [](int slot) { return slot == 1 || slot == 2; };
  calls.load = [&books](const std::string& path) {
    FuzzCheck(path.size() > books.size() + 1 &&
              path.compare(0, books.size() + 1, books + "/") == 0);
    FuzzCheck(path.find('/', books.size() + 1) == std::string::npos);
    return false;
  };
  FuzzCheck(qv::SelectPersonalityBook(&p, 2, books, calls) == 0);
  return 0;
}
