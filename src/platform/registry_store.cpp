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
  const std::string_view digits = std::string_view(*text).substr(kDwordPrefix.size());
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  // Hex digits only: the number parsers would also take blanks, a sign or
  // "0x", and wrap "-1" round to ffffffff.
  std::uint32_t value = 0;
  for (char c : digits) {
    int digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  return value;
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
