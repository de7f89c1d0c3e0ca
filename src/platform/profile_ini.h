// Private-profile (ini) files with the rules of the Windows profile calls the
// program was designed around:
// - section and key names match without regard to ASCII letter case, blanks
//   around names and values are ignored, the first matching section and the
//   first matching key in it win;
// - a missing file, section or key, or a key line without '=', yields the
//   default; trailing blanks of the default are dropped;
// - a value enclosed in a pair of equal quotes (" or ') is read without them;
// - lines beginning with ';' are comments; CR LF and LF line ends both read;
// - integers read as an optional sign and leading decimal digits (no digits: 0;
//   an empty value: the default);
// - a write changes only the line of its key (or adds the key at the end of its
//   section, or the section at the end of the file) and keeps every other line
//   and the file's line ends; new files get CR LF;
// - values are the file's 8-bit text, handed in and out as the program's UTF-8
//   (ToFileText and FromFileText, text_encoding.h); section and key names are
//   taken as they stand.
// File paths are resolved without regard to letter case (ResolvePathCase).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// The profile calls copy at most size - 1 characters into the caller's buffer;
// maxChars is that count (a 32-character field passes 31), in characters of the
// file's text, and the answer keeps whole characters.
inline constexpr std::size_t kProfileUnlimited = static_cast<std::size_t>(-1);

std::string GetProfileString(const std::string& file, std::string_view section,
                             std::string_view key, std::string_view defaultValue,
                             std::size_t maxChars = kProfileUnlimited);

int GetProfileInt(const std::string& file, std::string_view section, std::string_view key,
                  int defaultValue);

// Writes key=value, creating the file and the section when needed.
bool WriteProfileString(const std::string& file, std::string_view section, std::string_view key,
                        std::string_view value);
bool WriteProfileInt(const std::string& file, std::string_view section, std::string_view key,
                     int value);

// Removes the first matching key line; true also when there was nothing to remove
// (the file is then left as it was).
bool DeleteProfileKey(const std::string& file, std::string_view section, std::string_view key);

// Removes the section header and every line up to the next section.
bool DeleteProfileSection(const std::string& file, std::string_view section);

// The section names in file order, and the key names of the first matching section.
std::vector<std::string> ProfileSectionNames(const std::string& file);
std::vector<std::string> ProfileKeyNames(const std::string& file, std::string_view section);

// The leading-integer rule of GetProfileInt, on a text.
int ParseProfileInt(std::string_view text);

// One ini file held in memory for many reads and writes with the same rules,
// saved in one atomic replacement (temporary file, flush, rename).
class ProfileDocument {
 public:
  ProfileDocument();
  ~ProfileDocument();
  ProfileDocument(ProfileDocument&&) noexcept;
  ProfileDocument& operator=(ProfileDocument&&) noexcept;

  // False when the file does not exist or does not read (the document is then empty).
  bool Load(const std::string& file);
  // Writes the document over the file; false on any error (the old file stays).
  bool Save(const std::string& file) const;

  std::string GetString(std::string_view section, std::string_view key,
                        std::string_view defaultValue,
                        std::size_t maxChars = kProfileUnlimited) const;
  int GetInt(std::string_view section, std::string_view key, int defaultValue) const;
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);
  bool WriteInt(std::string_view section, std::string_view key, int value);
  void DeleteKey(std::string_view section, std::string_view key);
  void DeleteSection(std::string_view section);
  std::vector<std::string> SectionNames() const;
  std::vector<std::string> KeyNames(std::string_view section) const;

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace qv
