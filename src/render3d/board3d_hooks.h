// What the 3D board asks of the 3D animation layer above it, filled by that
// layer's InstallAnim3D(). Empty slots: no labels.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace qv {

struct LabelFont {
  std::string family;
  int pixelSize = 16;
  bool bold = false;
};

struct Board3DHooks {
  // The font of an index in the menu font list; nothing outside the list.
  std::function<std::optional<LabelFont>(int index)> labelFont;
};
Board3DHooks& TheBoard3DHooks();

}  // namespace qv
