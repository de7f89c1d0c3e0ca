/*
 * Keeps numbered ini entries as a doubly linked chain and, when asked to save, writes each change
 * to the file at once. Load builds the chain from one read; Add and Remove change the chain and,
 * with save set, the entry's key and the high number where it moves. Nodes link and unlink
 * themselves, but first_ belongs to the list, which must correct it whenever the head changes. The
 * chain stays in rising number order, and Add depends on this to find a gap.
 */
#include "gui/data/ini_list.h"

#include <algorithm>

#include "platform/native_path.h"
#include "platform/profile_ini.h"

namespace qv {

namespace {

constexpr std::size_t kEntryMaxChars = 199;

}  // namespace

INI_LIST_NODE::INI_LIST_NODE(const char* text, INI_LIST_NODE* previous, INI_LIST_NODE* next,
                             INI_LIST* list, int number, bool save)
    : list_(list),
      previous_(previous),
      next_(next),
      number_(number),
      text_(text == nullptr ? "" : text) {
  if (previous_ != nullptr) previous_->next_ = this;
  if (next_ != nullptr) next_->previous_ = this;
  if (save) Save();
}

INI_LIST_NODE::~INI_LIST_NODE() {
  if (previous_ != nullptr) previous_->next_ = next_;
  if (next_ != nullptr) next_->previous_ = previous_;
}

std::string INI_LIST_NODE::KeyName() const {
  return list_->Prefix() + std::to_string(number_);
}

void INI_LIST_NODE::Save() {
  if (list_ == nullptr) return;
  if (text_.empty()) {
    Erase();
    return;
  }
  WriteProfileString(list_->IniPath(), list_->Section(), KeyName(), text_);
}

void INI_LIST_NODE::Erase() {
  if (list_ == nullptr) return;
  DeleteProfileKey(list_->IniPath(), list_->Section(), KeyName());
}

INI_LIST::INI_LIST(const char* iniPath, const char* section, const char* prefix, bool load)
    : iniPath_(iniPath == nullptr ? "" : iniPath),
      section_(section == nullptr ? "" : section),
      prefix_(prefix == nullptr ? "" : prefix) {
  if (load) Load();
}

INI_LIST::~INI_LIST() {
  Clear();
}

std::string INI_LIST::HighNumberKey() const {
  return prefix_ + "_highnumber";
}

void INI_LIST::Load() {
  Clear();
  if (iniPath_.empty() || section_.empty() || prefix_.empty()) return;
  // One reading of the file answers every key; the high number comes from the
  // file, so it is held to the numbers a list can have.
  ProfileDocument doc;
  doc.Load(iniPath_);
  highNumber_ = std::clamp(doc.GetInt(section_, HighNumberKey(), 0), 0, kMaxNumber);
  INI_LIST_NODE* last = nullptr;
  for (int n = 1; n <= highNumber_; ++n) {
    // A missing or empty entry leaves a gap, and nodes keep their file numbers: with a high number
    // of 3 and keys 1 and 3, the next Add takes 2.
    std::string text = doc.GetString(section_, prefix_ + std::to_string(n), "", kEntryMaxChars);
    // An entry is a zero-terminated text: a value ends at its first zero byte.
    text.erase(std::min(text.find('\0'), text.size()));
    if (text.empty()) continue;
    last = new INI_LIST_NODE(text.c_str(), last, nullptr, this, n, false);
    if (first_ == nullptr) first_ = last;
  }
}

void INI_LIST::Clear() {
  while (first_ != nullptr) {
    INI_LIST_NODE* next = first_->next_;
    delete first_;
    first_ = next;
  }
}

INI_LIST_NODE* INI_LIST::Find(const char* text) const {
  if (text == nullptr) return nullptr;
  for (INI_LIST_NODE* node = first_; node != nullptr; node = node->next_) {
    if (EqualsNoCase(node->text_, text)) return node;
  }
  return nullptr;
}

void INI_LIST::ForEach(Callback callback, void* data) const {
  if (callback == nullptr) return;
  for (INI_LIST_NODE* node = first_; node != nullptr;) {
    // The next node is taken before the callback runs, so the callback may remove the entry it is
    // given, but not the one after it.
    INI_LIST_NODE* next = node->next_;
    if (callback(node->Text(), data) == 0) return;
    node = next;
  }
}

void INI_LIST::Add(const char* text, bool save) {
  if (text == nullptr || Contains(text)) return;
  INI_LIST_NODE* walked = nullptr;
  int previous = 0;
  // Stops at the first gap. With numbers 1, 2, 4 it ends on 2, so the new node gets 3 and is
  // linked between 2 and 4; with 2 alone it takes no step and the new node becomes the head as 1.
  for (INI_LIST_NODE* node = first_; node != nullptr && node->number_ == previous + 1;
       node = node->next_) {
    walked = node;
    previous = node->number_;
  }
  int number = previous + 1;
  // An entry past the list's numbers would not be read back.
  if (number > kMaxNumber) return;
  INI_LIST_NODE* after = walked == nullptr ? first_ : walked->next_;
  auto* node = new INI_LIST_NODE(text, walked, after, this, number, save);
  if (walked == nullptr) first_ = node;
  if (number > highNumber_) SetHighNumber(number, save);
}

void INI_LIST::Remove(const char* text, bool save) {
  INI_LIST_NODE* node = Find(text);
  if (node == nullptr) return;
  // The node's previous_ link gives the next lower number, so it is read before the delete:
  // removing 5 from 1, 2, 5 leaves 2 as the high number.
  if (node->number_ == highNumber_) {
    SetHighNumber(node->previous_ == nullptr ? 0 : node->previous_->number_, save);
  }
  if (node == first_) first_ = node->next_;
  // Erase builds the key name from the node's number and list, so it must run before the delete.
  if (save) node->Erase();
  delete node;
}

void INI_LIST::SetHighNumber(int number, bool save) {
  if (number == highNumber_) return;
  highNumber_ = number;
  if (!save) return;
  if (number == 0) {
    DeleteProfileKey(iniPath_, section_, HighNumberKey());
  } else {
    WriteProfileInt(iniPath_, section_, HighNumberKey(), number);
  }
}

}  // namespace qv
