#include "anim3d/install_anim3d.h"

#include "anim3d/font_list.h"
#include "render3d/board3d_hooks.h"

namespace qv {

void InstallAnim3D() {
  TheBoard3DHooks().labelFont = [](int index) -> std::optional<LabelFont> {
    const MenuFont* font = TheFontList().Font(index);
    if (font == nullptr) return std::nullopt;
    return LabelFont{font->family, font->pixelSize, font->bold};
  };
}

}  // namespace qv
