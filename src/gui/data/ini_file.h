// CIniFile: an ini document read once into memory. It answers typed lookups and
// takes changes and deletions in memory; it never writes a file. Section and key
// names match byte for byte (case-sensitive) and nothing is trimmed. A line's
// text ends at its first zero byte.
//
// A file may be stored scrambled (first byte 0xAE, then a seed byte, then the
// chained text bytes; see CCfgCrypt). While a document came from such a file,
// or was built with the scrambled option, every stored string is kept in the
// in-memory form of CCfgCrypt: PeekString hands out that form, GetString the
// plain text. The scrambling keeps casual readers out; it is no protection.
#pragma once

#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

class CCfgCrypt {
 public:
  static constexpr std::uint8_t kMarker = 0xAE;

  CCfgCrypt() = default;
  virtual ~CCfgCrypt() = default;

  // Starts a file's byte chain at its seed byte.
  void Reset(std::uint8_t seed);
  // Turns the next file byte back into a text byte.
  std::uint8_t Decode(std::uint8_t fileByte);

  // The in-memory form of a stored string and its inverse.
  static std::string ToMemory(std::string_view text);
  static std::string FromMemory(std::string_view stored);

  // The bytes of a scrambled file holding the text: marker, seed, chained bytes.
  static std::string ScrambleFile(std::string_view text, std::uint8_t seed);

 private:
  int counter1_ = 0;
  int counter2_ = 0;
  int counter3_ = 0;
  std::uint8_t previous_ = 0;
};

class CIniFile {
 public:
  CIniFile() = default;
  // Takes the scrambled option, then loads the file.
  CIniFile(const char* name, bool scrambled);
  virtual ~CIniFile() = default;
  CIniFile(const CIniFile&) = delete;
  CIniFile& operator=(const CIniFile&) = delete;

  // Reads the file (its name resolved through the file loading layer, else used
  // as given). False, with an empty document, for a null or empty name, a file
  // that does not open or does not read to its end, a plain file while the
  // scrambled option is set, and a scrambled file that ends after its marker.
  bool Load(const char* name);

  virtual bool DeleteSection(const char* section);
  virtual bool DeleteKey(const char* section, const char* key);
  // The value when the key exists and its length is below outSize (taken as an
  // unsigned 16-bit count); otherwise the default (null: "") and false.
  virtual bool GetString(const char* section, const char* key, const char* defaultValue,
                         std::string& out, unsigned outSize);
  // The stored value (in the in-memory form while scrambled), or the default.
  virtual const char* PeekString(const char* section, const char* key, const char* defaultValue);
  virtual bool SetString(const char* section, const char* key, const char* value);
  virtual int GetInt(const char* section, const char* key, int defaultValue);
  virtual bool SetInt(const char* section, const char* key, int value);
  virtual float GetFloat(const char* section, const char* key, float defaultValue);
  virtual bool SetFloat(const char* section, const char* key, float value);
  virtual bool GetBool(const char* section, const char* key, bool defaultValue);
  virtual bool SetBool(const char* section, const char* key, bool value);

  const std::string& Path() const { return path_; }
  bool Scrambled() const { return scrambled_; }

 private:
  struct KeyNode {
    std::optional<std::string> key;  // no key: a comment line or a deleted entry
    std::optional<std::string> value;
    std::optional<std::string> comment;
  };
  struct SectionNode {
    std::optional<std::string> name;  // no name: leading comments or a deleted section
    std::optional<std::string> comment;
    std::list<KeyNode> keys;
  };

  std::string Stored(std::string_view text) const;
  SectionNode* FindSection(const char* name);
  KeyNode* FindKey(const char* section, const char* key);
  void ParseLine(const std::string& text);

  std::string path_;
  // Lists keep every node in place, so PeekString's pointers stay valid while
  // other sections and keys are added.
  std::list<SectionNode> sections_;
  SectionNode* current_ = nullptr;  // the section that receives new keys
  bool scrambled_ = false;
  CCfgCrypt crypt_;
};

}  // namespace qv
