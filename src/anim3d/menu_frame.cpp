#include "anim3d/menu_frame.h"

#include "anim3d/circle_button.h"
#include "anim3d/menu_input.h"
#include "anim3d/root_menu.h"

namespace qv {

bool StepMenu3D(float seconds) {
  const bool keys = TheMenuInput().Update(seconds);
  sMenu* root = RootMenu();
  if (root != nullptr && root->lobbyRequest == -1) root->Action(seconds);
  return TakeMenuRedraw() || keys;
}

void DrawMenu3DBackground(r3d::RenderDevice& device, const r3d::Camera& camera) {
  if (sMenu* root = RootMenu()) root->DrawBackground(device, camera);
}

void DrawMenu3D(r3d::RenderDevice& device, const r3d::Camera& camera) {
  if (sMenu* root = RootMenu()) root->Draw(device, camera);
}

bool Menu3DWantsFrames() {
  if (RootMenu() == nullptr) return false;
  if (MenuRedrawPending() || TheMenuInput().Suspended()) return true;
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
