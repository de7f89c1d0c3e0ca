/*
 * Turns the current skin's ini files and bitmaps into the records that the window parts are drawn
 * from. One stored path, the skin main ini, steers nearly all of it: a loader hands its key to
 * SkinFilePath, which looks up a file name there and places it inside the skin folder, and the
 * small readers then fetch bitmaps, colours, sizes and fonts from that control file.
 * SetSkinMainIni therefore has to run before the loaders, and a change of skin reaches a record
 * only when its loader runs again. Missing data stops nothing: it becomes a null image, black or
 * 0.
 */
#include "gui/skin/skin_files.h"

#include <QString>

#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "app/app_state.h"
#include "gui/skin/figurine_font.h"
#include "platform/gui_thread.h"
#include "platform/native_path.h"
#include "platform/profile_ini.h"

namespace qv {
namespace {

// Hands out the one stored path by reference, so SetSkinMainIni writes through the same call that
// the readers use.
std::string& MainIni() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static std::string path;
  return path;
}

// The folder of a file, with its last separator ("" when it has none).
std::string FolderOf(const std::string& file) {
  // Both separators count, because skin files may write paths with backslashes: "blue\menu.ini"
  // gives "blue\" and "menu.ini" gives "".
  const std::string::size_type slash = file.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

// An empty folder means the control file was named without one, so the rest stays a relative path
// instead of being joined to nothing.
std::string Under(const std::string& folder, std::string_view rest) {
  if (folder.empty()) return NativePath(rest);
  return JoinPath(folder, rest);
}

// The path read lexically ("a/b/../c" is "a/c"), so that what is checked is
// what is opened; "" when it ends outside the skin folder.
std::string InsideSkinFolder(const std::string& path) {
  namespace fs = std::filesystem;
  // An empty skin folder stands for the current directory, hence the "." as base.
  const std::string folder = SkinFolder();
  const fs::path base = fs::path(folder.empty() ? "." : folder).lexically_normal();
  const fs::path normal = fs::path(path).lexically_normal();
  // With base "skins", "skins/blue/../menu.ini" becomes "menu.ini" and passes, while
  // "skins/../x.ini" becomes "../x.ini" and is refused. The result is empty when the two paths
  // have no common root, for example one absolute and one relative. The disk is not consulted, so
  // the file need not exist.
  const fs::path relative = normal.lexically_relative(base);
  // Testing the first element is enough, because a normalised relative path can hold ".." only at
  // its front.
  if (relative.empty() || *relative.begin() == "..") return {};
  return normal.string();
}

// Reads up to three whitespace-separated decimal numbers from the start.
bool ScanThree(std::string_view text, long out[3]) {
  // strtol needs a terminated string, which a string_view does not promise.
  std::string copy(text);
  const char* p = copy.c_str();
  for (int i = 0; i < 3; ++i) {
    char* end = nullptr;
    out[i] = std::strtol(p, &end, 10);
    // An unmoved end pointer means that no digits were found. "10, 20, 30" fails here at the
    // second number, as strtol does not step over the comma. After false, out is only partly
    // filled and must not be used.
    if (end == p) return false;
    p = end;
  }
  return true;
}

// Pairs an ini key with the colour member it fills, so a loader can list its colours as a table.
// The record type is part of the row type, so a row for another record does not compile.
template <typename Record>
struct ColorKey {
  const char* key;
  SkinColor Record::*field;
};
// The same pairing for the int members that come from [dimensions].
template <typename Record>
struct DimensionKey {
  const char* key;
  int Record::*field;
};

// N is deduced from the table, so a new row is read without a count to keep in step. Each member
// in the table is overwritten, with black where the key is missing.
template <typename Record, std::size_t N>
void ReadColors(const std::string& file, Record& record, const ColorKey<Record> (&keys)[N]) {
  for (const auto& k : keys)
    record.*(k.field) = ReadSkinColor(file, k.key);
}
// Works like ReadColors; a missing key stores 0.
template <typename Record, std::size_t N>
void ReadDimensions(const std::string& file, Record& record,
                    const DimensionKey<Record> (&keys)[N]) {
  for (const auto& k : keys)
    record.*(k.field) = ReadSkinDimension(file, k.key);
}
// The slot is the key's position in the list, so the order of the keys is the order of the
// record's pictures. Both arrays share N, so lists of different length do not compile.
template <std::size_t N>
void ReadBitmaps(const std::string& file, std::array<QImage, N>& out,
                 const char* const (&keys)[N]) {
  for (std::size_t i = 0; i < N; ++i)
    out[i] = ReadSkinBitmap(file, keys[i]);
}

}  // namespace

// Both notations end in the same word: "255 128 0 RGB" and "FF8000" each give 0x000080FF. The
// search for "RGB" minds letter case, and the numbers must stand before it: a text that begins
// with "RGB" scans no number and is black.
SkinColor ParseSkinColor(std::string_view text) {
  if (text.find("RGB") != std::string_view::npos) {
    long rgb[3];
    if (!ScanThree(text, rgb)) return 0;
    // Only the low byte of each number is kept, so 256 becomes 0 and -1 becomes 255.
    return static_cast<SkinColor>((rgb[0] & 0xFF) | ((rgb[1] & 0xFF) << 8) |
                                  ((rgb[2] & 0xFF) << 16));
  }
  std::string copy(text);
  // strtoul accepts an optional "0x", stops at the first character that is not a hexadecimal digit
  // and gives 0 when there is none.
  const unsigned long value = std::strtoul(copy.c_str(), nullptr, 16);
  // The text has red in the high byte and SkinColor has it in the low one, so the bytes are taken
  // apart and put back in reverse. Bits above the lowest 24 are dropped.
  const SkinColor r = (value >> 16) & 0xFF, g = (value >> 8) & 0xFF, b = value & 0xFF;
  return r | (g << 8) | (b << 16);
}

// The match is exact: "Bold" or a padded value gives 0, which SkinFont takes as leave the weight
// alone.
int FontWeightFromStyle(std::string_view style) {
  if (style == "bold") return 600;
  if (style == "normal") return 400;
  return 0;
}

// The face name kChessFontName triggers LoadFigurineFont before the QFont of that name is built.
// Size and weight are set only when positive, because QFont does not accept a pixel size of 0 or
// less and 0 is what a missing key gives.
QFont SkinFont(const std::string& face, int size, int weight) {
  if (face == kChessFontName) LoadFigurineFont();
  QFont font(QString::fromStdString(face));
  if (size > 0) font.setPixelSize(size);
  if (weight > 0) font.setWeight(static_cast<QFont::Weight>(weight));
  return font;
}

// The reference follows later changes; a caller that wants to compare with the former skin must
// copy the string first.
const std::string& SkinMainIni() {
  return MainIni();
}

// Only the path is stored here: no file is read and no loaded record changes. The stored path is
// cut to 259 characters.
bool SetSkinMainIni(const std::string& path) {
  if (EqualsNoCase(path, MainIni())) return false;
  MainIni() = path.substr(0, 259);
  return true;
}

// The main ini is looked up on each call, so the answer follows the current skin at once. The
// "none.ini" default gives the loaders a path in every case, and they need no branch for a key the
// skin leaves out.
std::string SkinConfigFileName(std::string_view key) {
  return GetProfileString(MainIni(), "configuration files", key, "none.ini", 259);
}

// The folder check comes before the letter case is resolved, and a refused name stays "" instead
// of being passed on to ResolvePathCase.
std::string SkinFolderFile(std::string_view relative) {
  const std::string path = InsideSkinFolder(JoinPath(SkinFolder(), relative));
  return path.empty() ? path : ResolvePathCase(path);
}

// The way from a key to a file: with "menu" set to "blue\menu.ini" the result is blue/menu.ini in
// the skin folder, and with "..\x.ini" it is none.ini there.
std::string SkinFilePath(std::string_view key) {
  const std::string path = SkinFolderFile(SkinConfigFileName(key));
  // A name that leaves the skin folder counts as no name at all.
  return path.empty() ? SkinFolderFile("none.ini") : path;
}

// The value of this key names a folder, not an ini file; the knight and LED loaders read their
// bitmaps from it.
std::string SkinMenuDataPath() {
  return SkinFilePath("MenuData");
}

// Takes a file name within the skin folder, not a full path like the control file readers, and
// does not use the current main ini. It can thus describe a skin that is not the current one.
std::string ReadSkinProperty(const std::string& file, std::string_view key) {
  return GetProfileString(ResolveDataPath(SkinFolder(), file), "properties", key, "", 259);
}

// For a control file blue/menu.ini in the skin folder, the value "..\Default\bmp\x" leads to
// Default/bmp/x.bmp there. The name counts from the control file's own folder, but the limit is
// the whole skin folder.
QImage ReadSkinBitmap(const std::string& controlFile, std::string_view key) {
  const std::string name = GetProfileString(controlFile, "resources", key, "", 255);
  // Must come before ".bmp" is added, or a missing key would look for a file called ".bmp".
  if (name.empty()) return {};
  const std::string path = InsideSkinFolder(Under(FolderOf(controlFile), name + ".bmp"));
  if (path.empty()) return {};
  // QImage turns out null when the file is missing or unreadable, so callers have one test,
  // isNull, for each kind of failure.
  return QImage(QString::fromStdString(ResolvePathCase(path)));
}

// The default "0" parses to black, so a missing key and a written black look the same to the
// caller.
SkinColor ReadSkinColor(const std::string& controlFile, std::string_view key) {
  return ParseSkinColor(GetProfileString(controlFile, "colors", key, "0", 31));
}

// A missing key cannot be told from a written 0. LayoutFrame builds on this: a horizontal button
// offset of 0 means that the skin sets no place.
int ReadSkinDimension(const std::string& controlFile, std::string_view key) {
  return GetProfileInt(controlFile, "dimensions", key, 0);
}

std::string ReadSkinResourceText(const std::string& controlFile, std::string_view key) {
  return GetProfileString(controlFile, "resources", key, "", 259);
}

// Font sizes stand beside the font names in [resources], which is why they do not go through
// ReadSkinDimension.
int ReadSkinResourceInt(const std::string& controlFile, std::string_view key) {
  return GetProfileInt(controlFile, "resources", key, 0);
}

// Here fileName carries its extension, unlike the names ReadSkinBitmap gets from an ini. The added
// separator keeps the folder and the name apart.
QImage ReadFolderBitmap(const std::string& folder, std::string_view fileName) {
  return QImage(QString::fromStdString(ResolvePathCase(Under(folder + "/", fileName))));
}

// Takes a path and not a key, because the same reading serves the main frame and the five other
// frames. The record is reset first, so nothing of an earlier skin stays behind; this also puts
// ownFrame back to true. The caption font is fixed and not read from the file.
bool LoadFrameSkin(const std::string& file, FrameSkin& frame) {
  frame = FrameSkin();
  frame.captionFont = SkinFont("Arial", 14, 400);
  // Up pictures have even indexes, each followed by its down picture. The constants in
  // skin_frame.cpp rely on these places, for example kCloseUp = 6 for "close_up", so a change of
  // order has to be made in both.
  static const char* const kButtons[14] = {
      "sysmenu_up",    "sysmenu_down", "minimize_up", "minimize_down", "maximize_up",
      "maximize_down", "close_up",     "close_down",  "restore_up",    "restore_down",
      "speaker_up",    "speaker_down", "speaker1_up", "speaker1_down"};
  ReadBitmaps(file, frame.buttons, kButtons);
  static const DimensionKey<FrameSkin> kDimensions[] = {
      {"center_caption", &FrameSkin::centerCaption},
      {"close_button_offset_x", &FrameSkin::closeOffsetX},
      {"close_button_offset_y", &FrameSkin::closeOffsetY},
      {"min_button_offset_x", &FrameSkin::minOffsetX},
      {"min_button_offset_y", &FrameSkin::minOffsetY},
      {"max_button_offset_x", &FrameSkin::maxOffsetX},
      {"max_button_offset_y", &FrameSkin::maxOffsetY},
      {"shrink_button_offset_x", &FrameSkin::shrinkOffsetX},
      {"shrink_button_offset_y", &FrameSkin::shrinkOffsetY},
      {"caption_offset_x", &FrameSkin::captionOffsetX},
      {"caption_offset_y", &FrameSkin::captionOffsetY},
      {"minimized_window_size", &FrameSkin::minimizedWindowSize}};
  ReadDimensions(file, frame, kDimensions);
  // In the three-piece lists the centre piece has index 1, which is the one LayoutFrame measures
  // first.
  static const char* const kCaption[3] = {"caption_left_frame", "caption_center_frame",
                                          "caption_right_frame"};
  static const char* const kLeft[3] = {"left_top_frame", "left_center_frame", "left_bottom_frame"};
  static const char* const kRight[3] = {"right_top_frame", "right_center_frame",
                                        "right_bottom_frame"};
  static const char* const kTop[3] = {"top_left_frame", "top_center_frame", "top_right_frame"};
  static const char* const kBottom[3] = {"bottom_left_frame", "bottom_center_frame",
                                         "bottom_right_frame"};
  static const char* const kCorners[4] = {"top_left_corner", "top_right_corner",
                                          "bottom_left_corner", "bottom_right_corner"};
  ReadBitmaps(file, frame.corners, kCorners);
  ReadBitmaps(file, frame.caption, kCaption);
  ReadBitmaps(file, frame.left, kLeft);
  ReadBitmaps(file, frame.right, kRight);
  ReadBitmaps(file, frame.top, kTop);
  ReadBitmaps(file, frame.bottom, kBottom);
  frame.resizeCorner = ReadSkinBitmap(file, "resize_corner");
  frame.background = ReadSkinBitmap(file, "background");
  frame.altBackground = ReadSkinBitmap(file, "altbackground");
  frame.gradient = ReadSkinBitmap(file, "gradient");
  frame.activeCaptionText = ReadSkinColor(file, "active_caption_text_color");
  frame.inactiveCaptionText = ReadSkinColor(file, "inactive_caption_text_color");
  // Says that the loader has run, not that any picture was found.
  frame.loaded = true;
  return true;
}

// ownFrame has to be cleared after the call, since LoadFrameSkin resets the whole record.
bool LoadMainFrameSkin(FrameSkin& frame) {
  LoadFrameSkin(SkinFilePath("app_frame"), frame);
  frame.ownFrame = false;
  return true;
}

bool LoadMenuSkin(MenuSkin& menu) {
  const std::string file = SkinFilePath("menu");
  menu = MenuSkin();
  menu.fontFace = ReadSkinResourceText(file, "menu_font_name").substr(0, 47);
  menu.fontSize = ReadSkinResourceInt(file, "menu_font_size");
  // The bar font uses the shortened face name kept in the record; the popup font below takes its
  // name uncut from the file.
  menu.barFont = SkinFont(menu.fontFace, menu.fontSize,
                          FontWeightFromStyle(ReadSkinResourceText(file, "menu_font_style")));
  menu.popupFont =
      SkinFont(ReadSkinResourceText(file, "popupmenu_font_name"),
               ReadSkinResourceInt(file, "popupmenu_font_size"),
               FontWeightFromStyle(ReadSkinResourceText(file, "popupmenu_font_style")));
  static const DimensionKey<MenuSkin> kDimensions[] = {
      {"menubar_item_spacing", &MenuSkin::itemSpacing},
      {"menubar_item_inset_x_active", &MenuSkin::insetXActive},
      {"menubar_item_inset_y_active", &MenuSkin::insetYActive},
      {"menubar_item_inset_x_inactive", &MenuSkin::insetXInactive},
      {"menubar_item_inset_y_inactive", &MenuSkin::insetYInactive}};
  ReadDimensions(file, menu, kDimensions);
  static const char* const kBar[3] = {"menu_bar_left", "menu_bar_center", "menu_bar_right"};
  static const char* const kItemUp[3] = {"menubar_item_left_up", "menubar_item_center_up",
                                         "menubar_item_right_up"};
  static const char* const kItemDown[3] = {"menubar_item_left_down", "menubar_item_center_down",
                                           "menubar_item_right_down"};
  // Clockwise from the top left, in the order that border8 documents.
  static const char* const kBorder[8] = {"menu_border_top_left",     "menu_border_top_center",
                                         "menu_border_top_right",    "menu_border_right",
                                         "menu_border_bottom_right", "menu_border_bottom_center",
                                         "menu_border_bottom_left",  "menu_border_left"};
  static const char* const kSeparator[3] = {"menu_separator_left", "menu_separator_center",
                                            "menu_separator_right"};
  ReadBitmaps(file, menu.bar, kBar);
  ReadBitmaps(file, menu.barItemUp, kItemUp);
  ReadBitmaps(file, menu.barItemDown, kItemDown);
  ReadBitmaps(file, menu.border8, kBorder);
  ReadBitmaps(file, menu.separator, kSeparator);
  menu.checkUp = ReadSkinBitmap(file, "menu_item_check_up");
  menu.checkDown = ReadSkinBitmap(file, "menu_item_check_down");
  menu.popupUp = ReadSkinBitmap(file, "menu_item_popup_up");
  menu.popupDown = ReadSkinBitmap(file, "menu_item_popup_down");
  static const ColorKey<MenuSkin> kColors[] = {
      {"menubar_text_color_active", &MenuSkin::barTextActive},
      {"menubar_text_color_inactive", &MenuSkin::barTextInactive},
      {"menu_text_color_up", &MenuSkin::textUp},
      {"menu_text_color_down", &MenuSkin::textDown},
      {"menu_background_color_up", &MenuSkin::backgroundUp},
      {"menu_background_color_down", &MenuSkin::backgroundDown},
      {"menu_grayed_color_up", &MenuSkin::grayedUp},
      {"menu_grayed_color_down", &MenuSkin::grayedDown},
      {"border_color", &MenuSkin::border}};
  ReadColors(file, menu, kColors);
  menu.loaded = true;
  return true;
}

// No reset is needed, as each member is assigned below. A given font is copied into the record; a
// null pointer selects the built-in face at 10 pixels with its own weight.
bool LoadStatusBarSkin(StatusBarSkin& bar, const QFont* statusFont) {
  const std::string file = SkinFilePath("status_bar");
  bar.divider = ReadSkinBitmap(file, "statusbar_divider");
  bar.progressColor = ReadSkinColor(file, "statusbar_progress_color");
  bar.textColor = ReadSkinColor(file, "statusbar_text_color");
  bar.font = statusFont != nullptr ? *statusFont : SkinFont("QuorvaneX", 10, 0);
  bar.loaded = true;
  return true;
}

bool LoadCapturedPiecesSkin(CapturedPiecesSkin& pieces) {
  const std::string file = SkinFilePath("captured_pieces");
  pieces = CapturedPiecesSkin();
  static const char* const kWhite[6] = {"king_white",   "queen_white",  "rook_white",
                                        "bishop_white", "knight_white", "pawn_white"};
  static const char* const kBlack[6] = {"king_black",   "queen_black",  "rook_black",
                                        "bishop_black", "knight_black", "pawn_black"};
  ReadBitmaps(file, pieces.pieces[0], kWhite);
  ReadBitmaps(file, pieces.pieces[1], kBlack);
  static const DimensionKey<CapturedPiecesSkin> kDimensions[] = {
      {"dist_x_from_frame", &CapturedPiecesSkin::distX},
      {"dist_y_from_frame", &CapturedPiecesSkin::distY},
      {"font_space", &CapturedPiecesSkin::fontSpace},
      {"width", &CapturedPiecesSkin::width},
      {"height", &CapturedPiecesSkin::height}};
  ReadDimensions(file, pieces, kDimensions);
  pieces.textWhite = ReadSkinColor(file, "text_color_white");
  pieces.textBlack = ReadSkinColor(file, "text_color_black");
  // The white pawn, index 5 of row 0, gives the pawn size for both colours, so this has to follow
  // the reading of the bitmaps.
  const QImage& pawn = pieces.pieces[0][5];
  pieces.pawnHeight = pawn.isNull() ? 0 : pawn.height();
  pieces.pawnWidth = pawn.isNull() ? 0 : pawn.width();
  pieces.loaded = true;
  return true;
}

// File names are fixed here; the skin chooses only the folder. The size recorded for all four
// pictures is that of whiteDown.
bool LoadKnightBitmaps(KnightBitmaps& knights) {
  const std::string folder = SkinMenuDataPath();
  knights = KnightBitmaps();
  knights.whiteDown = ReadFolderBitmap(folder, "wnd.bmp");
  knights.blackDown = ReadFolderBitmap(folder, "bnd.bmp");
  knights.whiteUp = ReadFolderBitmap(folder, "wnu.bmp");
  knights.blackUp = ReadFolderBitmap(folder, "bnu.bmp");
  knights.height = knights.whiteDown.isNull() ? 0 : knights.whiteDown.height();
  knights.width = knights.whiteDown.isNull() ? 0 : knights.whiteDown.width();
  knights.loaded = true;
  return true;
}

// Only the width of the "off" picture is recorded, so it stands for both states.
bool LoadLedBitmaps(LedBitmaps& leds) {
  const std::string folder = SkinMenuDataPath();
  leds = LedBitmaps();
  leds.off = ReadFolderBitmap(folder, "led_off.bmp");
  leds.on = ReadFolderBitmap(folder, "led_on.bmp");
  leds.width = leds.off.isNull() ? 0 : leds.off.width();
  leds.loaded = true;
  return true;
}

// The record is not reset, but each member is assigned here, missing keys as black or a null
// image. A new member needs a row or a read of its own, or it keeps the value of the previous
// skin.
bool LoadPanelColors(PanelColors& panel) {
  const std::string file = SkinFilePath("global");
  using P = PanelColors;
  using S = PanelColors::Side;
  // One table serves both sides: the loop puts "white_" or "black_" before the key, so
  // "name_color" is read as "white_name_color" and "black_name_color".
  static const ColorKey<S> kSide[] = {{"name_color", &S::name},
                                      {"tc_color", &S::timeControl},
                                      {"rating_color", &S::rating},
                                      {"clock_on_color", &S::clockOn},
                                      {"clock_on_bkcolor", &S::clockOnBack},
                                      {"clock_off_color", &S::clockOff},
                                      {"clock_off_bkcolor", &S::clockOffBack},
                                      {"last_move_color", &S::lastMove}};
  for (const auto& k : kSide) {
    panel.white.*(k.field) = ReadSkinColor(file, std::string("white_") + k.key);
    panel.black.*(k.field) = ReadSkinColor(file, std::string("black_") + k.key);
  }
  static const ColorKey<P> kColors[] = {
      {"move_list_dis_color", &P::moveListDisabled},
      {"move_list_sel_color", &P::moveListSelected},
      {"player_stats_text_color_1", &P::statsText1},
      {"player_stats_text_color_2", &P::statsText2},
      {"player_stats_bar_border_color", &P::statsBarBorder},
      {"player_stats_win_color", &P::statsWin},
      {"player_stats_draw_color", &P::statsDraw},
      {"player_stats_loss_color", &P::statsLoss},
      {"player_stats_bk_color", &P::statsBack},
      {"game_chart_white_color", &P::chartWhite},
      {"game_chart_black_color", &P::chartBlack},
      {"game_chart_bkcolor", &P::chartBack},
      {"game_chart_axis_color", &P::chartAxis},
      {"color_nag", &P::nag},
      {"color_comment", &P::comment},
      {"color_gameresult", &P::gameResult},
      {"color_other", &P::other},
      {"color_movenumber", &P::moveNumber},
      {"color_red_text", &P::redText},
      {"color_green_text", &P::greenText},
      {"pers_selectedTextColor", &P::persSelectedText},
      {"pers_selectedBkColor", &P::persSelectedBack},
      {"pers_selectedBorderColor", &P::persSelectedBorder},
      {"pers_selectedInnerBorderColor", &P::persSelectedInnerBorder},
      {"pers_normalTextColor", &P::persNormalText},
      {"pers_normalBkColor", &P::persNormalBack},
      {"pers_normalBorderColor", &P::persNormalBorder},
      {"pers_normalInnerBorderColor", &P::persNormalInnerBorder},
      {"pers_borderBkColor", &P::persBorderBack},
      {"net_chat_admin_text_color", &P::chatAdminText},
      {"net_chat_text_color", &P::chatText},
      {"net_chat_bkcolor", &P::chatBack},
      {"net_close_text", &P::closeText},
      {"net_close_text_sel", &P::closeTextSelected},
      {"net_close_bkcolor_sel", &P::closeBackSelected}};
  ReadColors(file, panel, kColors);
  for (int i = 0; i < 3; ++i) {
    // The keys count from 1 and the slots from 0: slot 0 comes from "face_mask1" and
    // "face_mask_alpha1".
    panel.faceMasks[i] = ReadSkinBitmap(file, "face_mask" + std::to_string(i + 1));
    panel.faceMaskAlphas[i] = ReadSkinBitmap(file, "face_mask_alpha" + std::to_string(i + 1));
  }
  return true;
}

void LoadWindowSkinDefaults(WindowSkinDefaults& d) {
  // SkinFrame::Record picks a frame by the number of its FrameKind, so this order has to agree
  // with that enumeration.
  static const char* const kFrames[5] = {"thick_frame", "thin_frame", "dialog_frame", "anno_frame",
                                         "tooltip_frame"};
  for (int i = 0; i < 5; ++i)
    LoadFrameSkin(SkinFilePath(kFrames[i]), d.frames[i]);
  LoadMainFrameSkin(d.mainFrame);
  LoadMenuSkin(d.menu);
  LoadStatusBarSkin(d.statusBar, nullptr);
  LoadCapturedPiecesSkin(d.capturedPieces);
  LoadKnightBitmaps(d.knights);
  LoadLedBitmaps(d.leds);
  LoadPanelColors(d.panel);
}

}  // namespace qv
