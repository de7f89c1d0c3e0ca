// Test pieces of the board that need no QApplication of their own: a program
// folder with small set packs, and a game made current. board_fixture.h adds
// the test programs' QApplication; a test making its own includes this alone.
#pragma once

#include <unistd.h>
#include <QBuffer>
#include <QImage>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "board/scene_file.h"
#include "chess/fen.h"
#include "game/game_record.h"
#include "gui/skin/board_set_catalogue.h"

namespace qv {

inline std::string TinyPng(QColor colour) {
  QImage image(8, 8, QImage::Format_ARGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// The smallest scene a flat set needs; its pictures alternate between the two
// colours object by object.
inline SceneFile TinyFlatScene(QColor even = Qt::red, QColor odd = Qt::red) {
  SceneFile scene;
  for (int i = 0; i < 17; ++i) {
    SceneObject o;
    o.name = kSceneObjectNames[i];
    const int materials = i == kSceneCursors ? kCursorMaterialsMin : (i == kSceneField ? 2 : 1);
    for (int m = 0; m < materials; ++m)
      o.materials.push_back(
          SceneMaterial{0x808080FF, i < 12 ? TinyPng(i % 2 == 0 ? even : odd) : std::string()});
    scene.objects.push_back(std::move(o));
  }
  return scene;
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// <tmp>/Data/DAT holding the given packs (by default "B1_Tiny.dat" and
// "B1_Other.dat"), the program's folder while it lives.
class BoardFolder {
 public:
  using Packs = std::vector<std::pair<std::string, SceneFile>>;
  BoardFolder()
      : BoardFolder(Packs{{"B1_Tiny.dat", TinyFlatScene()}, {"B1_Other.dat", TinyFlatScene()}}) {}
  explicit BoardFolder(const Packs& packs) {
    root_ = std::filesystem::temp_directory_path() /
            ("qv_board_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(dat());
    for (const auto& [name, scene] : packs)
      WriteBytes(dat() / name, WriteSceneFile(scene));
    CreateAppState(root_.string());
    ScanDatCatalogue();
  }
  ~BoardFolder() {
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

inline Board88 FromFen(const char* fen) {
  Board88 board;
  int side = kWhite, number = 1;
  EXPECT_EQ(ParseFen(fen, board, side, number), kFenOk) << fen;
  return board;
}

// A registered, current game from a position (null: the initial position).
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

}  // namespace qv
