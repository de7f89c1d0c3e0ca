// Writes the replayed corpus of the 3D set-pack fuzz entry:
//   make_set_pack_3d_corpus tests/fuzz/corpus/set_pack_3d
// Small packs built on the box set of set_pack_3d_support.h: the plain set in
// both file versions, one with triangles, turns, scales and a picture, one
// with its own squares and a hierarchy the board accepts, and damaged ones
// ("bad_..."), each refused by the 3D board for one reason.
#include <QGuiApplication>
#include <QRect>
#include <cstdio>
#include <fstream>
#include <string>

#include "board/scene_file.h"
#include "render3d/tga_image.h"
#include "render3d/ui/display_board_3d.h"
#include "set_pack_3d_support.h"

namespace qv::fuzz {
namespace {

std::string g_folder;
int g_failures = 0;

// Writes the pack once the board answers it as named: shown or refused.
void Write(const std::string& name, const SceneFile& scene) {
  const std::string bytes = WriteSceneFile(scene);
  SceneFile read;
  if (bytes.empty() || !ReadSceneFile(bytes, read)) {
    std::fprintf(stderr, "%s does not write and read back\n", name.c_str());
    ++g_failures;
    return;
  }
  DisplayBoard3D board(nullptr);
  const QRect view(0, 0, 320, 240);
  board.Resize(&view);
  std::string error;
  const bool loads = board.LoadScene(read, &error);
  if (loads == name.starts_with("bad_")) {
    std::fprintf(stderr, "%s %s\n", name.c_str(),
                 loads ? "loads" : ("is refused: " + error).c_str());
    ++g_failures;
  }
  std::ofstream out(g_folder + "/" + name, std::ios::binary);
  out << bytes;
}

// The box set in version 2, with what only version 2 holds.
SceneFile ModelledPack() {
  SceneFile scene = SmallSetPack();
  scene.version = kSceneVersion;
  SceneObject& field = *PackObject(scene, "Field");
  field.geometry.positions = {{-8, 0, -8}, {8, 0, -8}, {8, 0, 8}, {-8, 0, 8}};
  field.geometry.normals = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
  field.geometry.texCoords = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  field.geometry.groups = {SceneTriangles{0, {0, 2, 1, 0, 3, 2}}};
  field.materials[0].flags = kSceneMaterialMirror;
  TgaImage wood = MakeTgaImage(2, 2, 0xC09060FFu);
  field.materials[0].image = WriteTga(wood);
  SceneObject& king = *PackObject(scene, "KingW");
  king.rotation = {0, 0.7071068f, 0, 0.7071068f};
  king.scale = {1.2f, 1.2f, 1.2f};
  SceneObject cross =
      PackBox("KingW_cross", {-0.1f, 2.4f, -0.1f}, {0.1f, 2.9f, 0.1f}, 1, 0xF0E8D8FFu);
  cross.parent = PackIndex(scene, "KingW");
  scene.objects.push_back(cross);
  PackObject(scene, "LettersB")->visible = false;
  return scene;
}

// Squares of its own under the field, the letters on the frame and the frame
// on the field: a hierarchy the board keeps as it is.
SceneFile SquaresPack() {
  SceneFile scene = SmallSetPack();
  const std::int32_t field = PackIndex(scene, "Field");
  PackObject(scene, "Frame")->parent = field;
  PackObject(scene, "LettersW")->parent = PackIndex(scene, "Frame");
  for (int i = 0; i < kSceneSquareCount; ++i) {
    const float x = -8 + 2 * static_cast<float>(i % 8), z = -8 + 2 * static_cast<float>(i / 8);
    SceneObject square = PackBox(SquareFieldName(i), {x, 0, z}, {x + 2, 0.02f, z + 2}, 1,
                                 (i % 8 + i / 8) % 2 == 0 ? 0x684828FFu : 0xD0B890FFu);
    square.parent = field;
    scene.objects.push_back(square);
  }
  return scene;
}

void WriteCorpus() {
  Write("box_set_v1.dat", SmallSetPack());
  SceneFile scene = SmallSetPack();
  scene.version = kSceneVersion;
  Write("box_set_v2.dat", scene);
  Write("modelled_set.dat", ModelledPack());
  Write("own_squares.dat", SquaresPack());

  scene = SmallSetPack();
  PackObject(scene, "RookW")->parent = PackIndex(scene, "RookB");
  Write("bad_figure_in_figure.dat", scene);
  scene = SmallSetPack();
  PackObject(scene, "Frame")->parent = PackIndex(scene, "PawnB");
  Write("bad_frame_in_figure.dat", scene);
  scene = SmallSetPack();
  PackObject(scene, "Field")->parent = PackIndex(scene, "Shadow");
  Write("bad_field_in_shadow.dat", scene);
  scene = SmallSetPack();
  PackObject(scene, "Cursors")->parent = PackIndex(scene, "QueenB");
  Write("bad_cursors_in_figure.dat", scene);
  scene = SmallSetPack();
  scene.objects.push_back(*PackObject(scene, "KingB"));
  Write("bad_king_twice.dat", scene);
  scene = ModelledPack();
  for (auto& p : PackObject(scene, "Field")->geometry.positions) {
    p[0] *= 1.25e29f;
    p[2] *= 1.25e29f;
  }
  Write("bad_field_vertices_1e30.dat", scene);
  scene = ModelledPack();
  PackObject(scene, "Frame")->scale = {1e20f, 1, 1e20f};
  Write("bad_frame_scaled_far.dat", scene);
  scene = SmallSetPack();
  scene.objects.erase(scene.objects.begin() + PackIndex(scene, "BishopW"));
  Write("bad_missing_figure.dat", scene);
}

}  // namespace
}  // namespace qv::fuzz

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_set_pack_3d_corpus <folder>\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  qv::fuzz::g_folder = argv[1];
  qv::fuzz::WriteCorpus();
  return qv::fuzz::g_failures == 0 ? 0 : 1;
}
