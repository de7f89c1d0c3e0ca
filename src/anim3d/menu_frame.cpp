/*
 * Ties the menu tree and its input to the frame loop. A step reads the input, then runs the root's
 * Action, which sets the redraw flag that the step takes; the draw calls go to the same root.
 * Without a root nothing steps or draws.
 */
#include "anim3d/menu_frame.h"

#include "anim3d/circle_button.h"
#include "anim3d/menu_input.h"
#include "anim3d/root_menu.h"

namespace qv {

bool StepMenu3D(float seconds) {
  const bool keys = TheMenuInput().Update(seconds);
  sMenu* root = RootMenu();
  if (root != nullptr && root->lobbyRequest == -1) root->Action(seconds);
  // The flag is taken first: with the operands swapped, a key would skip the call and leave the
  // flag set for another frame.
  return TakeMenuRedraw() || keys;
}

// The menus lie flat over the view: no depth test for them.
void DrawMenu3DBackground(r3d::RenderDevice& device, const r3d::Camera& camera) {
  sMenu* root = RootMenu();
  if (root == nullptr || !root->background) return;
  device.SetDepthTest(false);
  root->DrawBackground(device, camera);
  device.SetDepthTest(true);
}

void DrawMenu3D(r3d::RenderDevice& device, const r3d::Camera& camera) {
  sMenu* root = RootMenu();
  if (root == nullptr) return;
  device.SetDepthTest(false);
  root->Draw(device, camera);
  device.SetDepthTest(true);
}

bool Menu3DWantsFrames() {
  if (RootMenu() == nullptr) return false;
  // An animating item suspends the input at each step, so Suspended() keeps frames coming until it
  // ends.
  if (MenuRedrawPending() || TheMenuInput().Suspended()) return true;
  return Menu3DDescriptionWaits();
}

bool Menu3DDescriptionWaits() {
  if (RootMenu() == nullptr) return false;
  const sMenuItem* focused = FocusedItem();
  if (focused == nullptr || !focused->IsKindOf(kClassCircleButton)) return false;
  const auto* button = static_cast<const sCircleButton*>(focused);
  return !button->descriptionShown && !button->description.empty() && button->descriptionBoxEnabled;
}

int TakeMenu3DLobbyRequest() {
  sMenu* root = RootMenu();
  if (root == nullptr || root->lobbyRequest == -1) return -1;
  const int request = root->lobbyRequest;
  root->lobbyRequest = -1;
  return request;
}

}  // namespace qv
