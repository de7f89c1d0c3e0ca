// The skin's menu description, MainPage.ini in its menu data folder: every
// picture, text and button of the 3D menus by section and control name. A
// control's keys are a prefix followed by its name ("x-Join", "dx-Join",
// "Img-BackGround", ...); a numbered series names control i by the base name
// followed by i ("Play0", "Play1", ...). Pictures are named without folder or
// extension: the value v of an image key is the file <menu data folder>/v.tga.
//
// `MenuIni` holds the file in memory for the many reads of a menu build, with
// the profile rules of platform/profile_ini.h; a missing file answers every
// key's default, so a menu built from it has its controls at (0, 0) with no
// size and no pictures. The control readers make a control, link it under the
// parent (which then owns it; a null parent leaves it to the caller) and fill
// it from its keys. Standard library only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "anim3d/menu_controls.h"
#include "platform/profile_ini.h"

namespace qv {

inline constexpr char kMenuGlobalSection[] = "global";
inline constexpr char kMainPageIniName[] = "MainPage.ini";
// The longest text value read, in characters.
inline constexpr std::size_t kMenuTextMax = 255;
// The text colour when a colour key is missing or not hexadecimal.
inline constexpr std::uint32_t kMenuDefaultColour = 0xFFFFFFFF;
// The alignment of a description box: 1..4 placed by [global]'s AlignX/Y,
// 5 below the button; any other value draws no box.
inline constexpr int kDescAlignMin = 1;
inline constexpr int kDescAlignMax = 5;
// What the button readers give every button: Enter presses it, and the
// caption colours of the four visual states; the state pictures' prefixes.
inline constexpr int kMenuEnterKey = 13;
inline constexpr std::uint32_t kMenuCaptionColours[4] = {0x505050FF, 0x000000FF, 0xFFFFFFFF,
                                                         0xFFFFFFFF};
inline constexpr const char* kMenuStatePrefixes[4] = {"NotSelectable-", "Selectable-", "Selected-",
                                                      "Pressed-"};

class MenuIni {
 public:
  MenuIni() = default;
  // Reads <folder>/MainPage.ini; pictures are looked up in the same folder.
  explicit MenuIni(const std::string& menuDataFolder);

  bool Loaded() const { return loaded_; }
  const std::string& Folder() const { return folder_; }
  // The file of a picture key's value: <folder>/<value>.tga.
  std::string ImageFile(std::string_view value) const;

  int Int(std::string_view section, std::string_view key, int defaultValue = 0) const;
  // A missing key gives the default, a value that is not a number 0.
  float Float(std::string_view section, std::string_view key, float defaultValue = 0) const;
  // At most kMenuTextMax characters; "" when missing.
  std::string Text(std::string_view section, std::string_view key) const;
  // The text of prefix + name.
  std::string Text(std::string_view section, std::string_view prefix, std::string_view name) const;
  float Float(std::string_view section, std::string_view prefix, std::string_view name) const;
  // A hexadecimal 0xRRGGBBAA value (with or without "0x"); kMenuDefaultColour
  // when missing or not hexadecimal.
  std::uint32_t HexColour(std::string_view section, std::string_view key) const;
  int GlobalInt(std::string_view key) const { return Int(kMenuGlobalSection, key); }
  float GlobalIntAsFloat(std::string_view key) const { return static_cast<float>(GlobalInt(key)); }

 private:
  ProfileDocument document_;
  std::string folder_;
  bool loaded_ = false;
};

// The alignment of a "DescAlign-" text: its first character as a digit
// (0 for an empty text; the caller draws no box outside 1..5).
int DescAlignOf(std::string_view text);
// The text cut to at most maxBytes bytes without splitting a UTF-8 character.
std::string CutUtf8(std::string_view text, std::size_t maxBytes);
// The name followed by the number in decimal: the i-th control of a series.
std::string SeriesName(std::string_view base, int index);

// "Img-", "x-", "y-", "dx-", "dy-": tiled, opaque, white.
sStaticBitmap* ReadMenuBitmap(sMenuItem* parent, const MenuIni& ini, std::string_view section,
                              std::string_view name);
// "x-", "y-", "dx-", "dy-", "color-" (0xRRGGBBAA: colour and alpha); the
// font is the menu font 0 and the text "no user" until the owner sets its own.
sStaticText* ReadMenuText(sMenuItem* parent, const MenuIni& ini, std::string_view section,
                          std::string_view name, std::uint32_t id);
// The rectangle and the four state pictures ("NotSelectable-", "Selectable-",
// "Selected-", "Pressed-"); Enter presses it.
sButton* ReadPushButton(sMenuItem* parent, const MenuIni& ini, std::string_view section,
                        std::string_view name, std::uint32_t id);
// "tga-", "localx-", "localy-" (the pivot), "screenx-", "screeny-",
// "texcoordsU1-".."texcoordsV4-" (pixels), "dx-", "dy-".
sRotationBitmap* ReadRotatingBitmap(sMenuItem* parent, const MenuIni& ini, std::string_view section,
                                    std::string_view name);
// Controls base0 .. base(n-1) with the ids firstId .. firstId + n - 1.
void ReadTextSeries(sMenuItem* parent, sStaticText** out, int n, const MenuIni& ini,
                    std::string_view section, std::string_view base, std::uint32_t firstId);

}  // namespace qv
