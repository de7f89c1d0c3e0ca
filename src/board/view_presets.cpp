#include "board/view_presets.h"

#include <string>

#include "app/layout_file.h"
#include "board/board_view.h"
#include "platform/profile_ini.h"

namespace qv {
namespace {

std::string Section(int fKey) {
  return "Preset_F" + std::to_string(fKey);
}

}  // namespace

void ApplyViewPreset(int fKey, bool redraw) {
  BoardView* view = CurrentBoardView();
  if (view == nullptr || fKey < 2 || fKey > 9) return;
  const std::string file = UserLayoutFile();
  int size = file.empty() ? -1 : GetProfileInt(file, Section(fKey), "board_size", -1);
  int angle = file.empty() ? -1 : GetProfileInt(file, Section(fKey), "board_angle", -1);
  int rotation = file.empty() ? -1 : GetProfileInt(file, Section(fKey), "board_rotation", -1);
  if (size < 0) size = kDefaultBoardSize;
  if (angle < 0) angle = 0;
  if (rotation < 0) rotation = 0;
  view->SetBoardSize(size);
  view->SetTilt(angle);
  view->SetRotation(rotation);
  if (redraw) {
    view->UpdateCamera(0xFFFFFF);
    view->Refresh();
  }
}

void SaveViewPreset(int fKey) {
  BoardView* view = CurrentBoardView();
  if (view == nullptr || fKey < 2 || fKey > 9) return;
  const std::string file = UserLayoutFile();
  if (file.empty()) return;
  if (GetProfileInt(file, Section(fKey), "lock", 0) != 0) return;
  const int values[3] = {view->BoardSize(), view->Tilt(), view->Rotation()};
  static constexpr const char* kKeys[3] = {"board_size", "board_angle", "board_rotation"};
  for (int i = 0; i < 3; ++i)
    if (values[i] != -1) WriteProfileInt(file, Section(fKey), kKeys[i], values[i]);
}

}  // namespace qv
