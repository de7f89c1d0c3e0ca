// The 3D scene menu that the board draws over itself (the start menu and the
// lobby's choices). Its scene is not built yet; what stands now are the two
// flags the board's renderer sets around its calls: drawn-by-board (the menu
// draws only while the board's own frame draws it) and the board's
// reflection in the menu's scene. Standard library only; GUI thread only.
#pragma once

namespace qv {

class Menu3D {
 public:
  // The board sets this around its call of the menu's draw.
  void SetDrawnByBoard(bool on) { drawnByBoard_ = on; }
  bool DrawnByBoard() const { return drawnByBoard_; }
  // Whether the menu's scene draws the board's reflection; on for a new menu.
  void SetReflection(bool on) { reflectionOn_ = on; }
  bool GetReflection() const { return reflectionOn_; }

 private:
  bool drawnByBoard_ = false;
  bool reflectionOn_ = true;
};

}  // namespace qv
