// The settings store's registry.ini as the program reads it: every value of
// the file as a text and as a number, the sound scheme's and the trusted
// engines' keys, and a write that changes its own value and nothing else.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_entry.h"
#include "fuzz_temp_folder.h"
#include "game/engine/engine_trust.h"
#include "platform/native_path.h"
#include "platform/profile_ini.h"
#include "platform/registry_store.h"
#include "platform/text_encoding.h"

namespace {

constexpr std::size_t kMaxNames = 8;  // sections and values a run looks at

struct Value {
  std::string key;
  std::string name;
  std::optional<std::string> text;
};

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// What ReadDword promises: a number only for "dword:" and 1 to 8 hex digits.
void CheckDword(const qv::RegistryStore& store, const Value& v) {
  const std::optional<std::uint32_t> number = store.ReadDword(v.key, v.name);
  if (!number) return;
  FuzzCheck(v.text && v.text->rfind("dword:", 0) == 0);
  const std::string digits = v.text->substr(6);
  FuzzCheck(!digits.empty() && digits.size() <= 8 &&
            std::all_of(digits.begin(), digits.end(), IsHexDigit));
  FuzzCheck(*number == std::stoul(digits, nullptr, 16));
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string file = qv::FuzzTempFolder::Write("QuorvaneTidewater/registry.ini", data, size);
  qv::RegistryStore store(file);

  std::vector<Value> values;
  qv::ProfileDocument doc;
  doc.Load(file);
  std::vector<std::string> keys = doc.SectionNames();
  keys.resize(std::min(keys.size(), kMaxNames));
  for (const std::string& key : keys) {
    std::vector<std::string> names = doc.KeyNames(key);
    names.resize(std::min(names.size(), kMaxNames));
    for (const std::string& name : names)
      values.push_back({key, name, store.ReadString(key, name)});
  }
  for (const Value& v : values) {
    // A value never spans lines (a lone carriage return inside a line is
    // text); a name without "=" has none.
    if (v.text) FuzzCheck(v.text->find('\n') == std::string::npos);
    CheckDword(store, v);
  }
  // A write changes its own value and nothing else.
  if (!values.empty()) {
    const Value& target = values[size % values.size()];
    const std::uint32_t number = static_cast<std::uint32_t>(size * 2654435761u);
    qv::RegistryStore again(file);
    if (again.WriteDword(target.key, target.name, number)) {
      FuzzCheck(again.ReadDword(target.key, target.name) == number);
      for (const Value& v : values) {
        if (qv::EqualsNoCase(v.key, target.key) && qv::EqualsNoCase(v.name, target.name)) continue;
        FuzzCheck(again.ReadString(v.key, v.name) == v.text);
      }
    }
    again.DeleteValue(target.key, target.name);
  }
  // The sound scheme's root value, and the trusted engines: this program with
  // the arguments of the input's first line, on the list once it was put there.
  store.ReadString("AppEvents\\Schemes\\Apps\\Quorvane Tidewater Edition", "@");
  qv::SetTrustedEnginesFile(file);
  const std::string program = "/proc/self/exe";
  const std::string text(FuzzText(data, size));
  // The arguments as a personality hands them over: its field's text.
  const std::string arguments =
      qv::FromFileText(text.substr(0, std::min(text.find('\n'), std::size_t{64})));
  const bool trusted = qv::IsTrustedEngine(program, arguments);
  if (qv::TrustEngine(program, arguments))
    FuzzCheck(qv::IsTrustedEngine(program, arguments));
  else
    FuzzCheck(!trusted);

  qv::SetTrustedEnginesFile("");
  return 0;
}
