#include "game/engine/engine_trust.h"

#include <climits>
#include <cstdlib>
#include <optional>

#include "platform/registry_store.h"

namespace qv {
namespace {

constexpr const char* kListKey = "Software\\Quorvane\\Tidewater Edition\\Trusted Engines";
// The list is read until its first gap; this bounds a damaged file.
constexpr int kMostEntries = 4096;

std::string& FileOverride() {
  static std::string file;
  return file;
}

std::string ValueName(const char* what, int n) {
  return what + std::to_string(n);
}

std::optional<std::string> Read(const RegistryStore& store, const std::string& name) {
  return store.ReadString(kListKey, name);
}

// Values are stored in quotes (read back without them), so blanks at either
// end of an argument text survive the ini rules.
bool WriteQuoted(RegistryStore& store, const std::string& name, const std::string& value) {
  return store.WriteString(kListKey, name, "\"" + value + "\"");
}

}  // namespace

std::string TrustedEnginesFile() {
  return FileOverride().empty() ? RegistryStore::DefaultFile() : FileOverride();
}

void SetTrustedEnginesFile(const std::string& file) {
  FileOverride() = file;
}

std::string TrustedProgramKey(const std::string& program) {
  if (program.empty()) return {};
  char resolved[PATH_MAX];
  if (realpath(program.c_str(), resolved) == nullptr) return {};
  return resolved;
}

bool IsTrustedEngine(const std::string& program, const std::string& arguments) {
  const std::string key = TrustedProgramKey(program);
  if (key.empty()) return false;
  const RegistryStore store(TrustedEnginesFile());
  for (int n = 1; n <= kMostEntries; ++n) {
    const std::optional<std::string> stored = Read(store, ValueName("Program", n));
    if (!stored) return false;
    if (*stored == key && Read(store, ValueName("Arguments", n)).value_or("") == arguments)
      return true;
  }
  return false;
}

bool TrustEngine(const std::string& program, const std::string& arguments) {
  const std::string key = TrustedProgramKey(program);
  if (key.empty()) return false;
  if (IsTrustedEngine(program, arguments)) return true;
  RegistryStore store(TrustedEnginesFile());
  for (int n = 1; n <= kMostEntries; ++n) {
    if (Read(store, ValueName("Program", n))) continue;
    // The arguments first: an entry counts from its program value on.
    return WriteQuoted(store, ValueName("Arguments", n), arguments) &&
           WriteQuoted(store, ValueName("Program", n), key);
  }
  return false;
}

}  // namespace qv
