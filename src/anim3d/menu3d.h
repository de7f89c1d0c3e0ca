// The 3D scene menu the board draws over itself on the start page; see
// anim3d/menu3d_scene.h.
#pragma once

#include "anim3d/menu3d_scene.h"
