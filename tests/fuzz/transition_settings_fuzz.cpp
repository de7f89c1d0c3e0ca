// DAT/TRN/Trn.ini as the set-change transitions read it: whatever the file
// holds, the settings come out in range, and every type then runs to its end
// over two small sets in a bounded number of frames with finite poses.
#include <cmath>
#include <memory>
#include <vector>

#include "anim3d/transition_manager.h"
#include "fuzz_entry.h"
#include "fuzz_temp_folder.h"

namespace {

struct SmallSet {
  std::vector<std::shared_ptr<qv::r3d::Object>> objects;
  qv::r3d::Object* Add(qv::r3d::Object* parent) {
    auto o = std::make_shared<qv::r3d::Object>("o");
    o->geometry = qv::r3d::Geometry::Box({0, 0, 0}, {1, 0.2f, 1});
    if (parent != nullptr) parent->AddChild(o);
    objects.push_back(o);
    return o.get();
  }
  void Fill(qv::TransitionSet& parts) {
    parts.root = Add(nullptr);
    parts.board = Add(parts.root);
    parts.frame = Add(parts.root);
    parts.lettersWhite = Add(parts.root);
    parts.lettersBlack = Add(parts.root);
    parts.shadowField = Add(parts.root);
    for (int i = 0; i < 64; ++i)
      parts.squares[static_cast<std::size_t>(i)] = Add(parts.root);
    for (int j = 0; j < 64; j += 5)
      parts.pieces[static_cast<std::size_t>(j)] = Add(nullptr);
  }
};

bool Finite(const qv::r3d::Transform3D& m) {
  for (const auto& row : m.r)
    for (float v : row)
      if (!std::isfinite(v)) return false;
  return std::isfinite(m.t.x) && std::isfinite(m.t.y) && std::isfinite(m.t.z);
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string path = qv::FuzzTempFolder::Write("DAT/TRN/Trn.ini", data, size);
  qv::TransitionManager manager;
  manager.LoadTransitionSettings(path);
  const qv::TransitionSettings& s = manager.Settings();
  FuzzCheck(!manager.IsEnabled(qv::kTransitionUnused));
  FuzzCheck(s.turnSets >= 1 && s.turnSets <= qv::kTransitionSetsMax);
  FuzzCheck(s.fallSets >= 1 && s.fallSets <= qv::kTransitionSetsMax);
  for (const auto& set : s.turnSlot)
    for (auto slot : set)
      FuzzCheck(slot < 64);
  for (float t : {s.flipDuration, s.swingFlipTime, s.spiralInTime, s.spiralOutTime, s.turnDuration,
                  s.turnTime, s.fallOutTime, s.fallSpread, s.fallInTime})
    FuzzCheck(t > 0 && t <= 10);
  for (const qv::EaseKeys* keys : {&s.flipKeys, &s.swingKeys, &s.spiralInKeys, &s.spiralOutKeys,
                                   &s.fallOutKeys, &s.fallInKeys})
    for (float k : *keys)
      FuzzCheck(k >= 0 && k <= 1);
  FuzzCheck(std::isfinite(s.fallOutHeight) && std::isfinite(s.fallInHeight));

  for (int type = 0; type < qv::kTransitionTypes; ++type) {
    for (int round = 0; round < 2; ++round) {
      SmallSet newSet, oldSet;
      qv::r3d::Camera camera;
      qv::TransitionBoard board;
      newSet.Fill(board.current);
      oldSet.Fill(board.kept);
      board.kept.flat = type == qv::kTransitionFlip || (type == qv::kTransitionSwing && round == 0);
      board.current.flat =
          type == qv::kTransitionFlip || (type == qv::kTransitionSwing && round == 1);
      board.camera = &camera;
      board.rotationMilli = static_cast<int>(size * 97 % 6283);
      board.tiltMilli = static_cast<int>(size * 31 % 1257);
      board.firstFrame = true;
      board.done = false;
      manager.SetBoard(&board);
      manager.SetCurrentType(type);
      manager.Step(0);
      // Frames of the longest time the loader measures (1/6 s): the 10 s
      // longest change ends within 60 of them.
      int frames = 0;
      while (!board.done && frames < 64) {
        manager.Step(1.0f / 6);
        ++frames;
      }
      FuzzCheck(board.done);
      FuzzCheck(Finite(camera.transform));
      for (qv::r3d::Object* square : board.current.squares)
        FuzzCheck(Finite(square->World()));
      manager.NextTransitionType();
    }
  }
  return 0;
}
