// The 3D menu's part of a frame, for whatever draws the room's board: the
// step (the menu input, then the tree, skipped while a lobby request waits
// for the main loop) and the two drawing passes (the start screen's
// background before the board, the menu over it). GUI thread only.
#pragma once

#include "render3d/camera.h"
#include "render3d/render_device.h"

namespace qv {

// Steps the menu input and the root menu; answers whether the menu asks
// for a frame to be drawn.
bool StepMenu3D(float seconds);
void DrawMenu3DBackground(r3d::RenderDevice& device, const r3d::Camera& camera);
void DrawMenu3D(r3d::RenderDevice& device, const r3d::Camera& camera);
// The menu wants frames: something fades or moves, or a description waits
// for the pointer's rest to end.
bool Menu3DWantsFrames();
// Only the last: the focused round button's description waits to show.
bool Menu3DDescriptionWaits();
// The lobby request the menu holds, cleared (-1 when there is none).
int TakeMenu3DLobbyRequest();

}  // namespace qv
