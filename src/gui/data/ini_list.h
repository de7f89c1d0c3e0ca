// INI_LIST: a list of strings kept in one section of an ini file, one numbered
// key per string (<prefix>1, <prefix>2, ...) and the highest number in use under
// <prefix>_highnumber, mirrored in memory as a chain of INI_LIST_NODE in number
// order. Numbers may have gaps; a new entry takes the lowest free number. The
// file is read and written through the profile functions (platform/profile_ini.h),
// so sections and keys follow their rules. Texts match without regard to case.
// A list holds numbers 1..kMaxNumber: a higher <prefix>_highnumber in a file
// reads as kMaxNumber, and Add refuses an entry that would need a number above.
#pragma once

#include <string>

namespace qv {

class INI_LIST;

class INI_LIST_NODE {
 public:
  // Links itself between previous and next; with save, writes its key at once.
  INI_LIST_NODE(const char* text, INI_LIST_NODE* previous, INI_LIST_NODE* next, INI_LIST* list,
                int number, bool save);
  // Unlinks itself (joins its neighbours).
  virtual ~INI_LIST_NODE();
  INI_LIST_NODE(const INI_LIST_NODE&) = delete;
  INI_LIST_NODE& operator=(const INI_LIST_NODE&) = delete;

  // Writes the entry key with the text; an empty text deletes the key.
  void Save();
  // Deletes the entry key from the file.
  void Erase();
  INI_LIST_NODE* Next() const { return next_; }
  const char* Text() const { return text_.c_str(); }
  int Number() const { return number_; }

 private:
  friend class INI_LIST;
  std::string KeyName() const;

  INI_LIST* list_;
  INI_LIST_NODE* previous_;
  INI_LIST_NODE* next_;
  int number_;
  std::string text_;
};

class INI_LIST {
 public:
  using Callback = int (*)(const char* text, void* data);
  static constexpr int kMaxNumber = 1000;

  INI_LIST(const char* iniPath, const char* section, const char* prefix, bool load);
  virtual ~INI_LIST();
  INI_LIST(const INI_LIST&) = delete;
  INI_LIST& operator=(const INI_LIST&) = delete;

  // Rebuilds the chain from one reading of the file; nothing is written.
  void Load();
  // Deletes every node; the file is not touched.
  void Clear();
  INI_LIST_NODE* Find(const char* text) const;
  bool Contains(const char* text) const { return Find(text) != nullptr; }
  void ForEach(Callback callback, void* data) const;
  void Add(const char* text, bool save);
  void Remove(const char* text, bool save);
  void SetHighNumber(int number, bool save);

  int HighNumber() const { return highNumber_; }
  INI_LIST_NODE* First() const { return first_; }
  const std::string& IniPath() const { return iniPath_; }
  const std::string& Section() const { return section_; }
  const std::string& Prefix() const { return prefix_; }

 private:
  std::string HighNumberKey() const;

  std::string iniPath_;
  std::string section_;
  std::string prefix_;
  int highNumber_ = 0;
  INI_LIST_NODE* first_ = nullptr;
};

}  // namespace qv
