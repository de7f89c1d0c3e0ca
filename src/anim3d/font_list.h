// The menus' fonts and captions. `FontList` holds the ten bitmap fonts of the
// 3D menus by index (0 the texts and captions of the skin, 1 the board's
// square labels, 2 description boxes, 9 the circle buttons' descriptions);
// the root menu owns one and makes it the current list. Until a root menu
// does, the list loaded once after InstallAnim3D stands in. `MenuCaption`
// looks a caption up by number in the menu string table.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "anim3d/font.h"

namespace qv {

class FontList {
 public:
  FontList() = default;
  FontList(const FontList&) = delete;
  FontList& operator=(const FontList&) = delete;
  ~FontList() { FreeAll(); }

  // Room for n fonts, all empty (the fonts held before go).
  void Create(int n);
  // A new font from the file in the next free place; nothing when the list
  // is full or there is no name.
  void Add(const char* file);
  // The index-th font; null outside the list or for an empty place.
  CFontTGA* Font(int index) const;
  // The ten menu fonts of Data\Fonts in index order.
  void LoadMenuFonts();
  // Deletes every font and the places for them.
  void FreeAll();
  int Capacity() const { return capacity_; }
  int Count() const { return count_; }

 private:
  int capacity_ = 0;
  int count_ = 0;
  std::vector<std::unique_ptr<CFontTGA>> fonts_;
};

// The ten menu font files, relative to the program folder.
inline constexpr int kMenuFontCount = 10;
extern const char* const kMenuFontFiles[kMenuFontCount];

// The current menu font list: the root menu's, else the start-up list (loaded
// on the first call once UseStartupMenuFonts ran); null before either.
FontList* MenuFontList();
// The root menu's list from now on (null: back to the start-up list).
void SetMenuFontList(FontList* list);
void UseStartupMenuFonts();

// The menu string table: the ini file the captions come from. The root menu
// loads it with no name, so there is none and every caption is empty (the
// button pictures carry their words).
void LoadMenuStrings(const std::string& file);
// The caption of a number: the table's [STRINGS] entry, "" without one.
std::string MenuCaption(int number);

}  // namespace qv
