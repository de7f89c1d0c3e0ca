/*
 * Turns a player's name and address into one key and uses it to look up, flip or read back entries
 * in two INI_LIST objects. The public methods pass their own list first and the opposite one
 * second to shared helpers, so both marks follow the same rules. A single instance sits behind
 * OpenLists: opening replaces it and closing empties it. A pointer taken from TheLanPlayerLists
 * before either step dangles afterwards.
 */
#include "community/ui/lan_player_lists.h"

#include "community/player_list_keys.h"
#include "gui/data/ini_list.h"
#include "platform/gui_thread.h"

namespace qv {
namespace {

std::unique_ptr<LanPlayerLists>& OpenLists() {
  QV_ASSERT_GUI_THREAD();
  static std::unique_ptr<LanPlayerLists> lists;
  return lists;
}

bool Contains(const INI_LIST& list, const std::string& name, const std::string& address) {
  return list.Contains(PlayerListKey(name, address).c_str());
}

int Collect(const char* text, void* data) {
  auto* players = static_cast<std::vector<std::pair<std::string, std::string>>*>(data);
  if (auto player = ReadPlayerListKey(text)) players->push_back(std::move(*player));
  return 1;
}

std::vector<std::pair<std::string, std::string>> Players(const INI_LIST& list) {
  std::vector<std::pair<std::string, std::string>> players;
  list.ForEach(Collect, &players);
  return players;
}

// Flips a player on one list; on joining it he leaves the other.
void Toggle(INI_LIST& list, INI_LIST& other, const std::string& name, const std::string& address) {
  // One key serves both lists, so an entry made for one can be found in the other. Taking a mark
  // off returns early and leaves the other list untouched.
  const std::string key = PlayerListKey(name, address);
  if (list.Contains(key.c_str())) {
    list.Remove(key.c_str(), true);
    return;
  }
  list.Add(key.c_str(), true);
  if (other.Contains(key.c_str())) other.Remove(key.c_str(), true);
}

}  // namespace

LanPlayerLists::LanPlayerLists(const std::string& iniPath)
    : friends_(std::make_unique<INI_LIST>(iniPath.c_str(), kFriendSection, kFriendPrefix, true)),
      ignored_(std::make_unique<INI_LIST>(iniPath.c_str(), kIgnoreSection, kIgnorePrefix, true)) {}

// Defined here, where INI_LIST is a complete type; the header only forward-declares it, and
// unique_ptr could not delete it there.
LanPlayerLists::~LanPlayerLists() = default;

bool LanPlayerLists::IsFriend(const std::string& name, const std::string& address) const {
  return Contains(*friends_, name, address);
}

bool LanPlayerLists::IsIgnored(const std::string& name, const std::string& address) const {
  return Contains(*ignored_, name, address);
}

void LanPlayerLists::ToggleFriend(const std::string& name, const std::string& address) {
  Toggle(*friends_, *ignored_, name, address);
}

void LanPlayerLists::ToggleIgnore(const std::string& name, const std::string& address) {
  Toggle(*ignored_, *friends_, name, address);
}

std::vector<std::pair<std::string, std::string>> LanPlayerLists::Friends() const {
  return Players(*friends_);
}

std::vector<std::pair<std::string, std::string>> LanPlayerLists::Ignored() const {
  return Players(*ignored_);
}

LanPlayerLists* TheLanPlayerLists() {
  return OpenLists().get();
}

void OpenLanPlayerLists(const std::string& iniPath) {
  // The new lists are constructed before the assignment destroys the old ones.
  OpenLists() = std::make_unique<LanPlayerLists>(iniPath);
}

void CloseLanPlayerLists() {
  OpenLists().reset();
}

}  // namespace qv
