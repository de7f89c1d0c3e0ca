// A small 3D set built in code: a 20 x 20 board at height 0 with a frame, the
// letters, the markers' materials and twelve figures; and a program folder
// holding it as "A0_Test.dat" beside a flat set "B1_Flat.dat". The including
// test program makes its own QApplication.
#pragma once

#include <gtest/gtest.h>
#include <QBuffer>
#include <QImage>

#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/app_state.h"
#include "board/board_view.h"
#include "board/scene_file.h"
#include "chess/board.h"
#include "game/game_record.h"
#include "gui/skin/board_set_catalogue.h"

#include "../board/board_folder.h"

namespace qv {

inline constexpr float kTestBoardHalf = 10;

inline SceneObject TestObject(const std::string& name, std::array<float, 3> min,
                              std::array<float, 3> max, int materials, std::uint32_t colour) {
  SceneObject o;
  o.name = name;
  o.boundsMin = min;
  o.boundsMax = max;
  for (int m = 0; m < materials; ++m) {
    // Each material its own shade, so markers tell apart in pictures.
    const std::uint32_t shade = colour - static_cast<std::uint32_t>(m) * 0x0C0C0C00u;
    o.materials.push_back(SceneMaterial{shade, {}});
  }
  return o;
}

inline SceneFile TestScene3D() {
  SceneFile scene;
  for (int i = 0; i < 12; ++i)
    scene.objects.push_back(TestObject(kSceneObjectNames[i], {-0.8f, 0, -0.8f},
                                       {0.8f, 1.0f + 0.3f * static_cast<float>(i / 2), 0.8f}, 1,
                                       i % 2 == 0 ? 0x303030FFu : 0xE8E0D0FFu));
  const float h = kTestBoardHalf;
  scene.objects.push_back(TestObject("Field", {-h, -0.5f, -h}, {h, 0, h}, 2, 0xD8C8A0FFu));
  scene.objects.back().materials[1].colour = 0x705030FFu;
  scene.objects.push_back(
      TestObject("Frame", {-h - 1, -0.5f, -h - 1}, {h + 1, 0.3f, h + 1}, 1, 0x4A301EFFu));
  scene.objects.push_back(TestObject("LettersW", {-h, 0, -h - 1}, {h, 0.35f, -h}, 1, 0xF0F0F0FFu));
  scene.objects.push_back(TestObject("LettersB", {-h, 0, h}, {h, 0.35f, h + 1}, 1, 0xF0F0F0FFu));
  scene.objects.push_back(TestObject("Cursors", {0, 0, 0}, {0, 0, 0}, 16, 0x30C030C0u));
  scene.objects.push_back(
      TestObject("Shadow", {0, 0, 0}, {0, 0, 0}, kShadowMaterialsMin, 0x00000080u));
  return scene;
}

// The program folder with the 3D set "A0_Test.dat" and the flat "B1_Flat.dat".
class Board3DFolder : public BoardFolder {
 public:
  Board3DFolder()
      : BoardFolder(Packs{{"A0_Test.dat", TestScene3D()},
                          {"B1_Flat.dat", TinyFlatScene(Qt::black, Qt::white)}}) {}
};

// A board view of 800 x 600 pixels showing the start position on the test set
// (3D when the display services can make a 3D display).
inline std::unique_ptr<BoardView> TestSetView() {
  auto view = std::make_unique<BoardView>(1, false);
  Board88 board;
  SetInitialPosition(board);
  view->SetPosition(&board);
  view->SelectBoardSet("Test");
  const QRect rect(0, 0, 800, 600);
  view->SetViewRect(&rect);
  return view;
}

}  // namespace qv
