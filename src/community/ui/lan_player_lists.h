// The friend and ignore lists of the LAN room: two numbered-key lists in the
// current user's ini file (sections "razava_buddies" and "razava_ignored"),
// one escaped "name_address" entry per player (community/player_list_keys.h),
// opened when a room is entered and closed when it is left. A friend is
// never ignored and an ignored player never a friend: making one the other
// takes him off the first list in the same step. With the online service the
// service's own lists count and these are not consulted. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qv {

class INI_LIST;

class LanPlayerLists {
 public:
  // Loads both lists from the ini file.
  explicit LanPlayerLists(const std::string& iniPath);
  ~LanPlayerLists();

  bool IsFriend(const std::string& name, const std::string& address) const;
  bool IsIgnored(const std::string& name, const std::string& address) const;
  // Flip the mark; the other list loses the player when he gains this one.
  void ToggleFriend(const std::string& name, const std::string& address);
  void ToggleIgnore(const std::string& name, const std::string& address);
  // The players of each list (entries that do not read back are skipped).
  std::vector<std::pair<std::string, std::string>> Friends() const;
  std::vector<std::pair<std::string, std::string>> Ignored() const;

 private:
  std::unique_ptr<INI_LIST> friends_;
  std::unique_ptr<INI_LIST> ignored_;
};

// The lists of the room entered last; null outside the rooms and with the
// online service.
LanPlayerLists* TheLanPlayerLists();
void OpenLanPlayerLists(const std::string& iniPath);
void CloseLanPlayerLists();

}  // namespace qv
