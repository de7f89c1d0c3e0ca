// The few registry values the program reads (install folder, sound scheme,
// online-service client folder), kept in one small ini file of ours: the key
// path is the section (spelled with backslashes as on the original platform),
// the value name the key. Numbers are stored as "dword:xxxxxxxx".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

class RegistryStore {
 public:
  explicit RegistryStore(std::string file);

  // <XDG config home or ~/.config>/QuorvaneTidewater/registry.ini
  static std::string DefaultFile();

  const std::string& File() const { return file_; }

  std::optional<std::string> ReadString(std::string_view key, std::string_view valueName) const;
  std::optional<std::uint32_t> ReadDword(std::string_view key, std::string_view valueName) const;
  bool WriteString(std::string_view key, std::string_view valueName, std::string_view value);
  bool WriteDword(std::string_view key, std::string_view valueName, std::uint32_t value);
  bool DeleteValue(std::string_view key, std::string_view valueName);

 private:
  std::string file_;
};

}  // namespace qv
