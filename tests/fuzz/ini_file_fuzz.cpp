// A CIniFile document (the data layer's configuration files, plain or stored
// scrambled) as Load reads it, looked up by the section and key names its own
// lines give; a scrambled copy of a plain file must read the same.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_entry.h"
#include "fuzz_temp_folder.h"
#include "gui/data/ini_file.h"

namespace {

constexpr std::size_t kMaxNames = 8;

// Names as the lines spell them: the text between a line's '[' and its last
// ']', and the text before its last '='. Some are no name at all; they are
// looked up just the same.
void CandidateNames(std::string_view text, std::vector<std::string>& sections,
                    std::vector<std::string>& keys) {
  sections = {"", "settings"};
  keys = {"", "name"};
  while (!text.empty() && (sections.size() < kMaxNames || keys.size() < kMaxNames)) {
    const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    const std::size_t open = line.find('[');
    const std::size_t close = line.rfind(']');
    if (open != std::string_view::npos && close != std::string_view::npos && close > open &&
        sections.size() < kMaxNames) {
      sections.emplace_back(line.substr(open + 1, close - open - 1));
    }
    const std::size_t equals = line.rfind('=');
    if (equals != std::string_view::npos && keys.size() < kMaxNames)
      keys.emplace_back(line.substr(0, equals));
  }
}

struct Answer {
  bool found;
  std::string text;
  bool operator==(const Answer&) const = default;
};

Answer Get(qv::CIniFile& ini, const std::string& section, const std::string& key) {
  Answer a;
  a.found = ini.GetString(section.c_str(), key.c_str(), "<default>", a.text, 256);
  return a;
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = FuzzText(data, size);
  if (text.find('\0') == std::string_view::npos)
    FuzzCheck(qv::CCfgCrypt::FromMemory(qv::CCfgCrypt::ToMemory(text)) == text);

  const std::string file = qv::FuzzTempFolder::Write("fuzz.cfg", text);
  qv::CIniFile ini;
  const bool loaded = ini.Load(file.c_str());
  std::vector<std::string> sections, keys;
  CandidateNames(text, sections, keys);
  for (const std::string& section : sections) {
    for (const std::string& key : keys) {
      Get(ini, section, key);
      ini.PeekString(section.c_str(), key.c_str(), nullptr);
      ini.GetInt(section.c_str(), key.c_str(), -1);
      ini.GetFloat(section.c_str(), key.c_str(), -1.0f);
      ini.GetBool(section.c_str(), key.c_str(), true);
    }
  }

  // The same text stored scrambled reads the same (a file whose first byte is
  // the scrambled marker is a scrambled file already).
  if (loaded && !ini.Scrambled()) {
    const std::string copy = qv::FuzzTempFolder::Write(
        "fuzz-scrambled.cfg", qv::CCfgCrypt::ScrambleFile(text, static_cast<std::uint8_t>(size)));
    qv::CIniFile scrambled;
    FuzzCheck(scrambled.Load(copy.c_str()) && scrambled.Scrambled());
    for (const std::string& section : sections) {
      for (const std::string& key : keys)
        FuzzCheck(Get(ini, section, key) == Get(scrambled, section, key));
    }
  }

  // A value set reads back, as text and as a number.
  const std::string& section = sections[size % sections.size()];
  const std::string& key = keys[size % keys.size()];
  if (!section.empty() && !key.empty() && section.find('\0') == std::string::npos &&
      key.find('\0') == std::string::npos) {
    FuzzCheck(ini.SetString(section.c_str(), key.c_str(), "fuzz value"));
    FuzzCheck(Get(ini, section, key) == (Answer{true, "fuzz value"}));
    const int number = -static_cast<int>(size % 100000) * 7919;
    FuzzCheck(ini.SetInt(section.c_str(), key.c_str(), number));
    FuzzCheck(ini.GetInt(section.c_str(), key.c_str(), 0) == number);
    ini.DeleteKey(section.c_str(), key.c_str());
    ini.DeleteSection(section.c_str());
  }
  return 0;
}
