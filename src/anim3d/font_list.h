// The fonts the 3D board writes with (square labels): a short list of font
// descriptions, by index. Until the menu fonts exist one system font stands
// in; the 3D board renders its text with Qt.
#pragma once

#include <string>
#include <vector>

namespace qv {

struct MenuFont {
  std::string family;
  int pixelSize = 16;
  bool bold = false;
};

class FontList {
 public:
  FontList();
  // The index-th font, null for an index outside the list.
  const MenuFont* Font(int index) const;
  int Count() const { return static_cast<int>(fonts_.size()); }

 private:
  std::vector<MenuFont> fonts_;
};

// The program's font list.
const FontList& TheFontList();

}  // namespace qv
