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
#include <string>

#include "app/app_state.h"
#include "board/scene_file.h"
#include "chess/board.h"
#include "game/game_record.h"
#include "gui/skin/board_set_catalogue.h"

namespace qv {

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The smallest scene a flat set needs, in plain colours.
inline SceneFile FlatScene() {
  SceneFile scene;
  for (int i = 0; i < 17; ++i) {
    SceneObject o;
    o.name = kSceneObjectNames[i];
    const int materials = i == kSceneCursors ? kCursorMaterialsMin : (i == kSceneField ? 2 : 1);
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(i % 2 == 0 ? Qt::black : Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    for (int m = 0; m < materials; ++m)
      o.materials.push_back(
          SceneMaterial{0x808080FF, i < 12 ? bytes.toStdString() : std::string()});
    scene.objects.push_back(std::move(o));
  }
  return scene;
}

// A registered, current game from the initial position.
class CurrentGameHolder {
 public:
  explicit CurrentGameHolder(const Board88* start = nullptr, int side = kWhite) {
    game_ = CreateGame(0x100, nullptr, nullptr, nullptr, nullptr, start, nullptr, side, 1, 0);
    RegisterGame(game_, 1);
    SetCurrentGame(game_);
  }
  ~CurrentGameHolder() {
    UnregisterGame(game_);
    DestroyGame(game_);
  }
  GameRecord* game() const { return game_; }

 private:
  GameRecord* game_ = nullptr;
};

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

class Board3DFolder {
 public:
  Board3DFolder() {
    root_ = std::filesystem::temp_directory_path() /
            ("qv_board3d_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(dat());
    WriteBytes(dat() / "A0_Test.dat", WriteSceneFile(TestScene3D()));
    WriteBytes(dat() / "B1_Flat.dat", WriteSceneFile(FlatScene()));
    CreateAppState(root_.string());
    ScanDatCatalogue();
  }
  ~Board3DFolder() {
    FreeDatCatalogue();
    FreeAppState();
    std::error_code error;
    std::filesystem::remove_all(root_, error);
  }
  std::filesystem::path dat() const { return root_ / "Data" / "DAT"; }

 private:
  static inline int counter_ = 0;
  std::filesystem::path root_;
};

}  // namespace qv
