// Engine objects made from a scene file's stored parts: shared by the board
// set loader and the 3D scene menu's loader.
#pragma once

#include <memory>
#include <vector>

#include "board/scene_file.h"
#include "render3d/scene.h"

namespace qv {

// translate(position) * rotate(quaternion) * scale; a rotation that is no
// quaternion (zero or not finite) leaves the identity turn.
r3d::Transform3D SceneLocalTransform(const SceneObject& object);
// The object's triangles, or a box over its stated bounds when it has none.
std::shared_ptr<r3d::Geometry> SceneGeometryOf(const SceneObject& object);
// An instance stored with an object, made through its registered class and
// kept when it is a controller; a class no one registered, or data it
// refuses, makes none.
void AdoptSceneInstance(r3d::Object& object, const SceneInstance& stored);
// The scene's stored animations with their keyframe controllers (tracks of
// kinds no controller plays are left out).
std::vector<std::shared_ptr<r3d::RuntimeInstance>> SceneAnimationsOf(const SceneFile& scene);

}  // namespace qv
