// Stand-in until the avatar dialogs land: the list as the ini gives it.
#include "game/players/avatars.h"

#include "app/app_state.h"
#include "platform/native_path.h"
#include "platform/profile_ini.h"

namespace qv {

int FillAvatarList(std::vector<AvatarEntry>& list, int selectKey) {
  list.clear();
  const std::string folder = AvatarsFolder();
  if (folder.empty()) return -1;
  const std::string ini = ResolveDataPath(folder, "Avatars.ini");
  int found = -1;
  for (int key = 1; key <= kMaxAvatarKey; ++key) {
    std::string name = GetProfileString(ini, "Avatars", std::to_string(key), "", 260);
    if (name.empty()) continue;
    if (key == selectKey) found = static_cast<int>(list.size());
    list.push_back({key, std::move(name)});
  }
  return found;
}

}  // namespace qv
