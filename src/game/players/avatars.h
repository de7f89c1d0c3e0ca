// The avatar list: the numbered pictures a player chooses from, named in
// "Avatars.ini" of the avatars folder.
#pragma once

#include <string>
#include <vector>

namespace qv {

struct AvatarEntry {
  int key = 0;
  std::string name;  // the bitmap's name without ".bmp"
};

inline constexpr int kMaxAvatarKey = 127;

// Fills the list with keys 1..127 of [Avatars] in order, each key that has a
// value; answers the list index of selectKey, -1 when it is not listed.
int FillAvatarList(std::vector<AvatarEntry>& list, int selectKey);

}  // namespace qv
