// An ini file as the profile calls read it (qv.ini, a user's ini, a layout
// file): every section and key it names looked up as the program looks them
// up, and a write that changes its own key and nothing else.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_entry.h"
#include "fuzz_temp_folder.h"
#include "platform/native_path.h"
#include "platform/profile_ini.h"
#include "platform/text_encoding.h"

namespace {

constexpr std::size_t kMaxNames = 8;                  // sections and keys a run looks at
constexpr char kWritten[] = "fuzz value Zo\xC3\xAB";  // stored in the code page

struct Lookup {
  std::string section;
  std::string key;
  std::string value;
};

std::vector<Lookup> Lookups(const qv::ProfileDocument& doc) {
  std::vector<Lookup> lookups;
  std::vector<std::string> sections = doc.SectionNames();
  sections.resize(std::min(sections.size(), kMaxNames));
  for (const std::string& section : sections) {
    std::vector<std::string> keys = doc.KeyNames(section);
    keys.resize(std::min(keys.size(), kMaxNames));
    for (const std::string& key : keys)
      lookups.push_back({section, key, doc.GetString(section, key, "<default>")});
  }
  return lookups;
}

bool SameKey(const Lookup& a, std::string_view section, std::string_view key) {
  return qv::EqualsNoCase(a.section, section) && qv::EqualsNoCase(a.key, key);
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string text(FuzzText(data, size));
  const std::string file = qv::FuzzTempFolder::Write("fuzz.ini", text);
  qv::ParseProfileInt(text);

  qv::ProfileDocument doc;
  FuzzCheck(doc.Load(file));
  const std::vector<Lookup> before = Lookups(doc);
  FuzzCheck(qv::ProfileSectionNames(file) == doc.SectionNames());
  for (const Lookup& l : before) {
    // 31 characters of the file's text, whole characters only.
    const std::string cut = doc.GetString(l.section, l.key, "<default>", 31);
    FuzzCheck(qv::ToFileText(cut).size() <= 31);
    FuzzCheck(qv::IsWellFormedUtf8(cut));
    doc.GetInt(l.section, l.key, -7);
    qv::ParseProfileInt(l.value);
  }
  // The calls that read the file each time answer as the document does.
  if (!before.empty()) {
    const Lookup& l = before[size % before.size()];
    FuzzCheck(qv::GetProfileString(file, l.section, l.key, "<default>") == l.value);
    FuzzCheck(qv::GetProfileInt(file, l.section, l.key, -7) == doc.GetInt(l.section, l.key, -7));
    FuzzCheck(qv::ProfileKeyNames(file, l.section) == doc.KeyNames(l.section));
  }

  // A write changes the value of its key and nothing else: into a key of the
  // file, or as a new key of a new section.
  const Lookup target =
      before.empty() ? Lookup{"fuzz section", "fuzz key", ""} : before[size % before.size()];
  if (qv::WriteProfileString(file, target.section, target.key, kWritten)) {
    FuzzCheck(qv::GetProfileString(file, target.section, target.key, "") == kWritten);
    qv::ProfileDocument written;
    FuzzCheck(written.Load(file));
    for (const Lookup& l : before) {
      if (!SameKey(l, target.section, target.key))
        FuzzCheck(written.GetString(l.section, l.key, "<default>") == l.value);
    }
  }
  qv::DeleteProfileKey(file, target.section, target.key);
  qv::DeleteProfileSection(file, target.section);
  return 0;
}
