/*
 * Keeps the menus' fonts by index and decides which list menu code gets: one given to
 * SetMenuFontList wins, else a static list once UseStartupMenuFonts has run, else null.
 * MenuCaption reads from whatever file name LoadMenuStrings last stored.
 */
#include "anim3d/font_list.h"

#include <algorithm>

#include "platform/profile_ini.h"

namespace qv {

// The position is the index callers ask for, so reordering changes fonts: the kids page takes 0
// for captions, 7 for the clock and 8 for the player name.
const char* const kMenuFontFiles[kMenuFontCount] = {
    "Data\\Fonts\\chess16.tga",       "Data\\Fonts\\chess21.tga",    "Data\\Fonts\\chess14.tga",
    "Data\\Fonts\\battle.tga",        "Data\\Fonts\\chessb.tga",     "Data\\Fonts\\battle2.tga",
    "Data\\Fonts\\chess18.tga",       "Data\\Fonts\\Font_Clock.tga", "Data\\Fonts\\Font_Name.tga",
    "Data\\Fonts\\Font_MainFrame.tga"};

namespace {

FontList* gMenuFonts = nullptr;
bool gStartupFontsWanted = false;
std::string gMenuStringsFile;

}  // namespace

void FontList::Create(int n) {
  fonts_.clear();
  capacity_ = std::max(n, 0);
  fonts_.resize(static_cast<std::size_t>(capacity_));
}

void FontList::Add(const char* file) {
  if (file == nullptr || count_ >= capacity_) return;
  fonts_[static_cast<std::size_t>(count_)] = std::make_unique<CFontTGA>(file);
  ++count_;
}

CFontTGA* FontList::Font(int index) const {
  if (index < 0 || index >= count_ || index >= capacity_) return nullptr;
  return fonts_[static_cast<std::size_t>(index)].get();
}

void FontList::LoadMenuFonts() {
  Create(kMenuFontCount);
  for (const char* file : kMenuFontFiles)
    Add(file);
}

void FontList::FreeAll() {
  fonts_.clear();
  capacity_ = 0;
  // A list loaded again after this starts at its first place.
  count_ = 0;
}

FontList* MenuFontList() {
  if (gMenuFonts != nullptr) return gMenuFonts;
  if (!gStartupFontsWanted) return nullptr;
  static FontList startup;
  // A static initialiser runs once, so later calls skip the loading.
  static const bool loaded = (startup.LoadMenuFonts(), true);
  (void)loaded;
  return &startup;
}

// The list is borrowed: pass null before destroying it, or MenuFontList goes on returning a
// dangling pointer.
void SetMenuFontList(FontList* list) {
  gMenuFonts = list;
}

void UseStartupMenuFonts() {
  gStartupFontsWanted = true;
}

void LoadMenuStrings(const std::string& file) {
  gMenuStringsFile = file;
}

std::string MenuCaption(int number) {
  if (gMenuStringsFile.empty()) return {};
  return GetProfileString(gMenuStringsFile, "STRINGS", std::to_string(number), "");
}

}  // namespace qv
