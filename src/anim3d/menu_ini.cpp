/*
 * Turns the keys of a menu ini file into controls. MenuIni loads the document once and answers
 * typed reads from it; the Read functions join a prefix and a control name into a key, fetch the
 * values through MenuIni and hand them to a newly allocated control. Number parsing goes through
 * std::from_chars, which takes neither leading blanks, a plus sign nor "0x", so the helpers strip
 * these first. Load failures surface only through Loaded(), as the reads go on with defaults.
 */
#include "anim3d/menu_ini.h"

#include <cctype>
#include <charconv>

#include "anim3d/font_list.h"

namespace qv {

namespace {

std::string Key(std::string_view prefix, std::string_view name) {
  std::string key(prefix);
  key += name;
  return key;
}

std::string_view SkipBlanks(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0)
    text.remove_prefix(1);
  return text;
}

// The leading number of a text, as "%f" reads it; 0 when there is none.
float LeadingFloat(std::string_view text) {
  // Parsing stops at the first character that doesn't fit, so " +12px" gives 12. A number out of
  // float's range gives 0, like a text without one.
  text = SkipBlanks(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  float value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  (void)end;
  return error == std::errc() ? value : 0.0f;
}

const CFontTGA* MenuFont(int index) {
  // Null when no font list is set; the controls are then built with a null font.
  const FontList* list = MenuFontList();
  return list != nullptr ? list->Font(index) : nullptr;
}

}  // namespace

MenuIni::MenuIni(const std::string& menuDataFolder) : folder_(menuDataFolder) {
  // An empty folder stays empty: adding the slash would turn the relative name into one at the
  // file system's root.
  if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
  loaded_ = document_.Load(folder_ + kMainPageIniName);
}

std::string MenuIni::ImageFile(std::string_view value) const {
  return folder_ + std::string(value) + ".tga";
}

int MenuIni::Int(std::string_view section, std::string_view key, int defaultValue) const {
  return document_.GetInt(section, key, defaultValue);
}

float MenuIni::Float(std::string_view section, std::string_view key, float defaultValue) const {
  const std::string text = document_.GetString(section, key, {}, 32);
  // A key with only blanks counts as missing and gives the default, while "abc" goes on to
  // LeadingFloat and gives 0.
  if (SkipBlanks(text).empty()) return defaultValue;
  return LeadingFloat(text);
}

float MenuIni::Float(std::string_view section, std::string_view prefix,
                     std::string_view name) const {
  return Float(section, Key(prefix, name));
}

std::string MenuIni::Text(std::string_view section, std::string_view key) const {
  return document_.GetString(section, key, {}, kMenuTextMax);
}

std::string MenuIni::Text(std::string_view section, std::string_view prefix,
                          std::string_view name) const {
  return Text(section, Key(prefix, name));
}

std::uint32_t MenuIni::HexColour(std::string_view section, std::string_view key) const {
  const std::string value = Text(section, key);
  std::string_view text = SkipBlanks(value);
  // A lone "0x" leaves nothing to parse and ends in the default colour, as does a value of more
  // than 32 bits. Short values fill from the right: "FF" is 0x000000FF, opaque black.
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    text.remove_prefix(2);
  std::uint32_t colour = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), colour, 16);
  (void)end;
  return error == std::errc() ? colour : kMenuDefaultColour;
}

int DescAlignOf(std::string_view text) {
  // No range check here: "3" gives 3, but "A" gives 17 and a leading blank -16, so callers must
  // test the range.
  return text.empty() ? 0 : static_cast<unsigned char>(text.front()) - '0';
}

std::string CutUtf8(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  // text[end] is the first byte dropped. For "aé" (61 C3 A9) and maxBytes 2 it is A9, a
  // continuation byte, so end goes back to 1 and only "a" remains.
  std::size_t end = maxBytes;
  // Back over continuation bytes to the start of the character that the cut
  // would split.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
    --end;
  return std::string(text.substr(0, end));
}

std::string SeriesName(std::string_view base, int index) {
  return std::string(base) + std::to_string(index);
}

sStaticBitmap* ReadMenuBitmap(sMenuItem* parent, const MenuIni& ini, std::string_view section,
                              std::string_view name) {
  auto* bitmap = new sStaticBitmap(parent, ini.ImageFile(ini.Text(section, "Img-", name)));
  bitmap->SetRect(ini.Float(section, "x-", name), ini.Float(section, "y-", name),
                  ini.Float(section, "dx-", name), ini.Float(section, "dy-", name), 0);
  bitmap->fillMode = 0;
  bitmap->alpha = 1;
  bitmap->colour[0] = bitmap->colour[1] = bitmap->colour[2] = 1;
  return bitmap;
}

sStaticText* ReadMenuText(sMenuItem* parent, const MenuIni& ini, std::string_view section,
                          std::string_view name, std::uint32_t id) {
  auto* text = new sStaticText(parent, nullptr, id, "no user", MenuFont(0), 0);
  text->SetRect(ini.Float(section, "x-", name), ini.Float(section, "y-", name),
                ini.Float(section, "dx-", name), ini.Float(section, "dy-", name), 0);
  // Red sits in the top byte and alpha in the lowest: 0xFF8000FF gives red 1, green 128/255 (about
  // 0.5), blue 0 and alpha 1. The shift binds tighter than the mask.
  const std::uint32_t c = ini.HexColour(section, Key("color-", name));
  text->colour[0] = static_cast<float>(c >> 24 & 0xFF) / 255.0f;
  text->colour[1] = static_cast<float>(c >> 16 & 0xFF) / 255.0f;
  text->colour[2] = static_cast<float>(c >> 8 & 0xFF) / 255.0f;
  text->alpha = static_cast<float>(c & 0xFF) / 255.0f;
  return text;
}

sButton* ReadPushButton(sMenuItem* parent, const MenuIni& ini, std::string_view section,
                        std::string_view name, std::uint32_t id) {
  auto* button = new sButton(parent, nullptr, id, kVisualSelectable, kMenuEnterKey, true, 3);
  button->SetRect(ini.Float(section, "x-", name), ini.Float(section, "y-", name),
                  ini.Float(section, "dx-", name), ini.Float(section, "dy-", name), 0);
  // The index is the visual state, so kMenuStatePrefixes and kMenuCaptionColours must keep the
  // same order.
  for (int s = 0; s < 4; ++s)
    button->SetImage(s, ini.ImageFile(ini.Text(section, kMenuStatePrefixes[s], name)));
  button->SetFont(MenuFont(0));
  button->SetTextById(0);
  button->textFlags = 5;
  for (std::size_t s = 0; s < 4; ++s)
    button->textColours[s] = kMenuCaptionColours[s];
  button->crossfadeTime = 0;
  button->fillMode = 0;
  return button;
}

sRotationBitmap* ReadRotatingBitmap(sMenuItem* parent, const MenuIni& ini, std::string_view section,
                                    std::string_view name) {
  auto* bitmap = new sRotationBitmap(parent, ini.ImageFile(ini.Text(section, "tga-", name)));
  bitmap->SetPivot(ini.Float(section, "localx-", name), ini.Float(section, "localy-", name));
  // The size from "dx-" and "dy-" isn't passed here; SetSize gives it last, after the texture
  // coordinates.
  bitmap->SetRect(ini.Float(section, "screenx-", name), ini.Float(section, "screeny-", name), -1,
                  -1, 0);
  std::array<std::array<float, 2>, 4> uv{};
  // The keys count corners from 1 and the array from 0: "texcoordsU1-" fills uv[0].
  for (int i = 1; i <= 4; ++i) {
    const std::string n = std::to_string(i);
    uv[static_cast<std::size_t>(i - 1)] = {ini.Float(section, "texcoordsU" + n + "-", name),
                                           ini.Float(section, "texcoordsV" + n + "-", name)};
  }
  bitmap->SetTexCoords(uv, true);
  bitmap->SetSize(ini.Float(section, "dx-", name), ini.Float(section, "dy-", name));
  return bitmap;
}

void ReadTextSeries(sMenuItem* parent, sStaticText** out, int n, const MenuIni& ini,
                    std::string_view section, std::string_view base, std::uint32_t firstId) {
  // The caller's array needs room for n pointers. With base "Play" and firstId 10, i = 2 reads the
  // control "Play2" and gives it id 12; an n of 0 writes nothing.
  for (int i = 0; i < n; ++i)
    out[i] = ReadMenuText(parent, ini, section, SeriesName(base, i),
                          firstId + static_cast<std::uint32_t>(i));
}

}  // namespace qv
