#include "platform/registry_store.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "platform/native_path.h"
#include "platform/profile_ini.h"

namespace qv {

namespace {

constexpr std::string_view kDwordPrefix = "dword:";
// A text no stored value can hold (values are single lines).
constexpr std::string_view kMissing = "\n";

std::string Section(std::string_view key) {
  // Registry key paths are case-insensitive like ini sections; keep them as given.
  return std::string(key);
}

void MakeFolders(const std::string& file) {
  std::string::size_type pos = 1;
  while ((pos = file.find('/', pos)) != std::string::npos) {
    ::mkdir(file.substr(0, pos).c_str(), 0755);
    ++pos;
  }
}

}  // namespace

RegistryStore::RegistryStore(std::string file) : file_(std::move(file)) {}

std::string RegistryStore::DefaultFile() {
  std::string base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    base = JoinPath(home, ".config");
  } else {
    base = "/tmp";
  }
  return JoinPath(JoinPath(base, "QuorvaneTidewater"), "registry.ini");
}

std::optional<std::string> RegistryStore::ReadString(std::string_view key,
                                                     std::string_view valueName) const {
  std::string value = GetProfileString(file_, Section(key), valueName, kMissing);
  if (value == kMissing) return std::nullopt;
  return value;
}

std::optional<std::uint32_t> RegistryStore::ReadDword(std::string_view key,
                                                      std::string_view valueName) const {
  std::optional<std::string> text = ReadString(key, valueName);
  if (!text || text->compare(0, kDwordPrefix.size(), kDwordPrefix) != 0) return std::nullopt;
  std::string digits = text->substr(kDwordPrefix.size());
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  char* end = nullptr;
  unsigned long value = std::strtoul(digits.c_str(), &end, 16);
  if (end == nullptr || *end != '\0') return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

bool RegistryStore::WriteString(std::string_view key, std::string_view valueName,
                                std::string_view value) {
  if (value.find_first_of("\r\n") != std::string_view::npos) return false;
  MakeFolders(file_);
  return WriteProfileString(file_, Section(key), valueName, value);
}

bool RegistryStore::WriteDword(std::string_view key, std::string_view valueName,
                               std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", value);
  return WriteString(key, valueName, std::string(kDwordPrefix) + text);
}

bool RegistryStore::DeleteValue(std::string_view key, std::string_view valueName) {
  return DeleteProfileKey(file_, Section(key), valueName);
}

}  // namespace qv
