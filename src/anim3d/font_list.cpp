#include "anim3d/font_list.h"

namespace qv {

FontList::FontList() {
  // Labels in one bold sans font; sizes are in pixels of the label texture.
  fonts_.push_back(MenuFont{"Sans", 48, true});
}

const MenuFont* FontList::Font(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return &fonts_[static_cast<std::size_t>(index)];
}

const FontList& TheFontList() {
  static const FontList list;
  return list;
}

}  // namespace qv
