// Builds the start page's 3D scene menu: the scene "menu.dat", its speed file
// "menu.spd" and the buttons' state pictures "Tex/Button<N>m0<s>.tga" (s = 0
// not selectable, 2 focused, 3 pressed; the selectable look is the picture
// inside the scene), once into <program folder>/DAT/MENU3D and once into the
// MENU3D folder of each skin's menu data:
// (make_menu_scenes writes it:
//   build/<kind>/tools/make_menu_scenes <program folder> <skin name>...)
// The scene (version 3) hangs under "<Menu>": the camera "<#Camera>", the
// mirror "#Mirror" the board is reflected in, three group tiles "<#1>"
// (Learn), "<#2>" (Play), "<#3>" (Kids) and inside each, under its row
// "<RowN>", its choice tiles (11-14, 21-26, 31-34), hidden until the group
// opens; an open group's choices stand in one row above the far side of the
// board. Stored animations: "EnterMenu" (the groups rise into place),
// "Open_N" and "Close_N" for every tile (a group shows or hides its row of
// choices; a choice tile dips).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "board/scene_file.h"

namespace qv::sets3d {

struct MenuScene {
  SceneFile scene;
  // The state pictures: file name, TGA bytes.
  std::vector<std::pair<std::string, std::string>> textures;
};

MenuScene BuildMenuScene();

}  // namespace qv::sets3d
