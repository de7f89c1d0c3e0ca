// The start page's scene file made into engine objects for the scene menu
// (anim3d/menu3d_scene.h): objects with their geometry, materials, pictures
// and stored instances under one new root, the scene's stored animations
// registered for the animation control to find (replacing the previous
// menu scene's), and the buttons' pictures named "Button<N>m<material>1.tga"
// so the menu finds their state pictures beside them ("...m<material>0.tga",
// "2", "3") in the scene's texture folder. GUI thread only.
#pragma once

#include <memory>
#include <string>

#include "board/scene_file.h"
#include "render3d/scene.h"

namespace qv {

// The scene's objects under a new root "<Menu3DScene>"; an object whose
// parent index is out of range or on a loop of parents hangs under the root.
// Registers nothing.
std::shared_ptr<r3d::Object> BuildMenuSceneObjects(const SceneFile& scene);

// Reads and builds the scene file at path, registers its animations and
// takes textureFolder as the folder LoadMenuSceneTexture reads; null (and
// nothing registered) when the file does not read or holds no objects.
std::shared_ptr<r3d::Object> LoadMenuScene(const std::string& path,
                                           const std::string& textureFolder);

// A picture of the last loaded scene's texture folder by plain file name
// (TGA); null when absent, undecodable or the name is not a plain name.
std::shared_ptr<r3d::Texture> LoadMenuSceneTexture(const std::string& name);

// Forgets the registered animations of the last loaded scene.
void ForgetMenuSceneAnimations();

}  // namespace qv
