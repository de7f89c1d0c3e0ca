// The scene file of a board-set pack (DAT/<pack>.dat) as the flat board reads
// it: the bytes go through ReadSceneFile and, as a set, through LoadFlatSetLook,
// which also decodes the pictures of the materials. The animations of a
// version 3 scene are played the way an animated set plays them: each stored
// controller loaded, reset and stepped at a few speeds, looping, on a
// destination of its kind; emitters stepped.
#include <string>

#include "board/flat_display_board.h"
#include "board/scene_file.h"
#include "fuzz_entry.h"
#include "gui_fuzz_support.h"
#include "render3d/controller.h"
#include "render3d/scene.h"

namespace {

void PlayStoredControllers(const qv::SceneFile& scene) {
  qv::r3d::Object object("<Tri>");
  auto geometry = std::make_shared<qv::r3d::Geometry>();
  geometry->positions.resize(1024);
  geometry->materials.push_back(std::make_shared<qv::r3d::Material>());
  std::int32_t word = 0;
  for (const qv::SceneAnimation& animation : scene.animations)
    for (const qv::SceneController& stored : animation.controllers) {
      if (!qv::r3d::IsKnownTrackKind(stored.kind)) continue;
      qv::r3d::TrackKeys keys;
      FuzzCheck(qv::r3d::DecodeTrackKeys(stored.kind, stored.data, keys));
      auto c = std::make_shared<qv::r3d::KeyframeController>(keys);
      FuzzCheck(qv::r3d::EncodeTrackKeys(c->Keys()) == stored.data);
      if (!c->AssignObject(&object) && !c->AssignValue(&word)) c->AssignGeometry(geometry.get());
      c->SetFollowOn(c);
      for (float speed : {1.0f, 0.0f, -1.0f, 1e30f}) {
        c->speed = speed;
        c->Reset();
        c->Action(0.02f);
        c->Action(1e6f);
      }
    }
  for (const qv::SceneObject& o : scene.objects)
    for (const qv::SceneInstance& instance : o.instances)
      if (instance.className == "ParticleGenerator") {
        qv::r3d::ParticleGenerator emitter;
        FuzzCheck(emitter.Load(instance.data));
        emitter.Reset();
        emitter.Action(0.5f);
        emitter.Action(1e6f);
        FuzzCheck(emitter.Particles().size() <= qv::r3d::ParticleGenerator::kParticleMax);
      }
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  qv::fuzz::EnsureGuiApplication();
  const std::string bytes(FuzzText(data, size));
  qv::SceneFile scene;
  std::string error;
  if (qv::ReadSceneFile(bytes, scene, &error)) {
    // A scene that reads writes back as the same bytes.
    FuzzCheck(qv::HasSceneMagic(bytes));
    FuzzCheck(qv::WriteSceneFile(scene) == bytes);
    PlayStoredControllers(scene);
  } else {
    FuzzCheck(!error.empty());
  }
  qv::FlatSetLook look;
  qv::LoadFlatSetLook(bytes, look, &error);
  return 0;
}
