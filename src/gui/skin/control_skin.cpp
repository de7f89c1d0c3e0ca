/*
 * Fills a ControlSkinData with the images, colours and sizes of the window controls. The loaders
 * are alike: SkinFilePath gives the skin file, and its values are read key by key into one part of
 * the structure. They write to separate parts, so LoadControlSkinData could run them in another
 * order, and a single one can be called again alone. Their result is true throughout, so it does
 * not tell of a missing key. Where a value is derived from an image, the image has to be read
 * first.
 */
#include "gui/skin/control_skin.h"

#include <string>

namespace qv {
namespace {

// N is deduced from the array and from the key list, so a list of another length does not compile.
// Key i fills element i, which makes the order of the lists below part of the data's layout.
template <std::size_t N>
void Bitmaps(const std::string& file, std::array<QImage, N>& out, const char* const (&keys)[N]) {
  for (std::size_t i = 0; i < N; ++i)
    out[i] = ReadSkinBitmap(file, keys[i]);
}
template <std::size_t N>
void Colors(const std::string& file, std::array<SkinColor, N>& out, const char* const (&keys)[N]) {
  for (std::size_t i = 0; i < N; ++i)
    out[i] = ReadSkinColor(file, keys[i]);
}
// The three-state keys <prefix>_up, _down, _disabled.
void ThreeBitmaps(const std::string& file, std::array<QImage, 3>& out, const std::string& prefix) {
  out[0] = ReadSkinBitmap(file, prefix + "_up");
  out[1] = ReadSkinBitmap(file, prefix + "_down");
  out[2] = ReadSkinBitmap(file, prefix + "_disabled");
}
void ThreeColors(const std::string& file, std::array<SkinColor, 3>& out,
                 const std::string& prefix) {
  out[0] = ReadSkinColor(file, prefix + "_up");
  out[1] = ReadSkinColor(file, prefix + "_down");
  out[2] = ReadSkinColor(file, prefix + "_disabled");
}
// Normal and pressed image, the third state repeating one of them.
ScrollImages Scroll(const std::string& file, const std::string& prefix, bool thirdPressed) {
  // "v_thumb_top" with thirdPressed false gives v_thumb_top_up, v_thumb_top_down and
  // v_thumb_top_up again; with true the third would be the down image. QImage shares its pixels
  // between copies, so the repeat costs no second picture.
  ScrollImages images;
  images[0] = ReadSkinBitmap(file, prefix + "_up");
  images[1] = ReadSkinBitmap(file, prefix + "_down");
  images[2] = thirdPressed ? images[1] : images[0];
  return images;
}
// For parts that look the same in all three states but are kept in the same three-image type.
ScrollImages Same(const QImage& image) {
  return {image, image, image};
}

}  // namespace

bool LoadStaticSkin(ControlSkinData& data) {
  const std::string file = SkinFilePath("static");
  data.staticText.text = ReadSkinColor(file, "text_color");
  // The spelling highlite belongs to the key: another spelling would ask the skin file for a
  // different entry.
  data.staticText.textHighlight = ReadSkinColor(file, "text_highlite_color");
  data.staticText.altText = ReadSkinColor(file, "alt_text_color");
  data.staticText.altTextHighlight = ReadSkinColor(file, "alt_text_highlite_color");
  data.staticText.tooltipText = ReadSkinColor(file, "tooltip_text_color");
  return true;
}

bool LoadBorderColors(ControlSkinData& data) {
  // These two colours come from the global file, not from that of a single control.
  const std::string file = SkinFilePath("global");
  data.borderColor1 = ReadSkinColor(file, "border_color1");
  data.borderColor2 = ReadSkinColor(file, "border_color2");
  return true;
}

bool LoadButtonSkin(ControlSkinData& data) {
  const std::string file = SkinFilePath("button");
  ButtonSkin& b = data.button;
  // Starts again from the defaults, so a field that is not assigned below keeps nothing from the
  // skin loaded before.
  b = ButtonSkin();
  // The font is set here and not read from the skin file.
  b.font = SkinFont("QuorvaneX", 16, 0);
  // In both lists down adds 1 to the index and disabled adds 2, so check_down_disabled is 3.
  static const char* const kCheck[4] = {"check_up", "check_down", "check_up_disabled",
                                        "check_down_disabled"};
  static const char* const kRadio[4] = {"radio_up", "radio_down", "radio_up_disabled",
                                        "radio_down_disabled"};
  Bitmaps(file, b.check, kCheck);
  Bitmaps(file, b.radio, kRadio);
  ThreeBitmaps(file, b.left, "button_left");
  ThreeBitmaps(file, b.center, "button_center");
  ThreeBitmaps(file, b.right, "button_right");
  ThreeColors(file, b.text, "text_color");
  ThreeColors(file, b.checkText, "chkbox_text_color");
  ThreeColors(file, b.radioText, "radio_text_color");
  ThreeColors(file, b.groupText, "group_text_color");
  b.groupBorder = ReadSkinColor(file, "group_border_color");
  static const char* const kStates[6] = {"up",    "down",    "disabled",
                                         "focus", "hitmask", "disable_check"};
  // The index stands for the same state in both arrays: 3 reads text_offset_x_focus and
  // text_offset_y_focus.
  for (int i = 0; i < 6; ++i) {
    b.textOffsetX[i] = ReadSkinDimension(file, std::string("text_offset_x_") + kStates[i]);
    b.textOffsetY[i] = ReadSkinDimension(file, std::string("text_offset_y_") + kStates[i]);
  }
  b.loaded = true;
  return true;
}

bool LoadScrollSkin(ControlSkinData& data) {
  const std::string file = SkinFilePath("scroll");
  ScrollSkin& s = data.scroll;
  s = ScrollSkin();
  // Arrow buttons repeat the pressed image as their third state, the thumb pieces the normal one.
  s.vTop = Scroll(file, "v_top_button", true);
  s.vBottom = Scroll(file, "v_bottom_button", true);
  s.vThumbTop = Scroll(file, "v_thumb_top", false);
  s.vThumbCenter = Scroll(file, "v_thumb_center", false);
  s.vThumbBottom = Scroll(file, "v_thumb_bottom", false);
  s.hLeft = Scroll(file, "h_left_button", true);
  s.hRight = Scroll(file, "h_right_button", true);
  s.hThumbLeft = Scroll(file, "h_thumb_left", false);
  s.hThumbCenter = Scroll(file, "h_thumb_center", false);
  s.hThumbRight = Scroll(file, "h_thumb_right", false);
  // The plain sets show the normal arrow image in all three states. They copy element 0 of the
  // sets above and therefore must follow them.
  s.vTopPlain = Same(s.vTop[0]);
  s.vBottomPlain = Same(s.vBottom[0]);
  s.hLeftPlain = Same(s.hLeft[0]);
  s.hRightPlain = Same(s.hRight[0]);
  s.vTrack = Same(ReadSkinBitmap(file, "v_track_up"));
  s.hTrack = Scroll(file, "h_track", true);
  // The normal image of the top arrow gives the arrow size kept for the whole structure: 16 and 17
  // for an image of 16 by 17 pixels. Without that image both are 0.
  data.scrollArrowWidth = s.vTop[0].isNull() ? 0 : s.vTop[0].width();
  data.scrollArrowHeight = s.vTop[0].isNull() ? 0 : s.vTop[0].height();
  s.loaded = true;
  return true;
}

bool LoadEditSkin(ControlSkinData& data) {
  const std::string file = SkinFilePath("edit");
  EditSkin& e = data.edit;
  e = EditSkin();
  e.background = ReadSkinColor(file, "background_color");
  e.selectedBackground = ReadSkinColor(file, "selected_background_color");
  e.focusedBackground = ReadSkinColor(file, "focused_background_color");
  e.disabledBackground = ReadSkinColor(file, "disabled_background_color");
  e.text = ReadSkinColor(file, "text_color");
  e.disabledText = ReadSkinColor(file, "disabled_text_color");
  e.selectedText = ReadSkinColor(file, "selected_text_color");
  // Clockwise from the top left corner, which puts border_left at 7; the code below relies on that
  // index.
  static const char* const kBorder[8] = {
      "border_top_left",     "border_top_center",    "border_top_right",   "border_right",
      "border_bottom_right", "border_bottom_center", "border_bottom_left", "border_left"};
  Bitmaps(file, e.border, kBorder);
  e.topLeftBorder = ReadSkinColor(file, "top_left_border_color");
  e.bottomRightBorder = ReadSkinColor(file, "bottom_right_border_color");
  e.topLeftBorder1 = ReadSkinColor(file, "top_left_border_color1");
  e.bottomRightBorder1 = ReadSkinColor(file, "bottom_right_border_color1");
  e.topLeftBorder2 = ReadSkinColor(file, "top_left_border_color2");
  e.bottomRightBorder2 = ReadSkinColor(file, "bottom_right_border_color2");
  e.topLeftBorderDisabled = ReadSkinColor(file, "top_left_border_color_disabled");
  e.bottomRightBorderDisabled = ReadSkinColor(file, "bottom_right_border_color_disabled");
  // The left piece alone decides. If it was read, bitmapBorder is true and the border is as wide
  // as that piece; otherwise the border_width key gives the width. The other seven pieces are not
  // checked and may be null.
  const QImage& left = e.border[7];
  e.bitmapBorder = !left.isNull();
  e.borderWidth = e.bitmapBorder ? left.width() : ReadSkinDimension(file, "border_width");
  e.loaded = true;
  return true;
}

bool LoadListBoxSkin(ControlSkinData& data) {
  const std::string file = SkinFilePath("list_box");
  // Not reset first, unlike the edit skin: the listed fields are overwritten and a field not
  // listed keeps its earlier value.
  ListBoxSkin& l = data.listBox;
  l.background = ReadSkinColor(file, "background_color");
  l.selectedBackground = ReadSkinColor(file, "selected_background_color");
  l.focusedBackground = ReadSkinColor(file, "focused_background_color");
  l.text = ReadSkinColor(file, "text_color");
  l.selectedText = ReadSkinColor(file, "selected_text_color");
  l.disabledBackground = ReadSkinColor(file, "disabled_background_color");
  l.loaded = true;
  return true;
}

bool LoadListViewSkin(ControlSkinData& data) {
  const std::string file = SkinFilePath("list_view");
  ListViewSkin& l = data.listView;
  l.background = ReadSkinColor(file, "background_color");
  l.selectedBackground = ReadSkinColor(file, "selected_background_color");
  l.focusedBackground = ReadSkinColor(file, "focused_background_color");
  l.text = ReadSkinColor(file, "text_color");
  l.selectedText = ReadSkinColor(file, "selected_text_color");
  l.disabledText = ReadSkinColor(file, "disabled_text_color");
  // This loader also reads colours for a row that is selected and disabled at once;
  // LoadListBoxSkin reads none.
  l.selectedDisabledText = ReadSkinColor(file, "selected_disabled_text_color");
  l.selectedDisabledBackground = ReadSkinColor(file, "selected_disabled_background_color");
  l.loaded = true;
  return true;
}

bool LoadTreeViewSkin(ControlSkinData& data) {
  const std::string file = SkinFilePath("tree_view");
  TreeViewSkin& t = data.treeView;
  t.plus = ReadSkinBitmap(file, "tree_plus");
  t.minus = ReadSkinBitmap(file, "tree_minus");
  t.preButtonDx = ReadSkinDimension(file, "tree_prebutton_dx");
  t.postButtonDx = ReadSkinDimension(file, "tree_postbutton_dx");
  t.text = ReadSkinColor(file, "tree_text_color");
  t.line = ReadSkinColor(file, "tree_line_color");
  t.background = ReadSkinColor(file, "tree_background_color");
  t.loaded = true;
  return true;
}

bool LoadHeaderSkin(ControlSkinData& data) {
  const std::string file = SkinFilePath("control_header");
  // No loaded flag is set here, nor in the loaders of static text, border colours, track bar and
  // splitter.
  HeaderSkin& h = data.header;
  h.face = ReadSkinColor(file, "header_btnface_color");
  h.highlight = ReadSkinColor(file, "header_btnhighlight_color");
  h.shadow = ReadSkinColor(file, "header_btnshadow_color");
  h.darkShadow = ReadSkinColor(file, "header_btndarkshadow_color");
  h.background = ReadSkinColor(file, "header_background_color");
  h.text = ReadSkinColor(file, "header_text_color");
  return true;
}

bool LoadTabSkin(ControlSkinData& data) {
  const std::string file = SkinFilePath("tab");
  TabSkin& t = data.tab;
  t = TabSkin();
  ThreeBitmaps(file, t.left, "tab_left");
  ThreeBitmaps(file, t.center, "tab_center");
  ThreeBitmaps(file, t.right, "tab_right");
  t.background = ReadSkinBitmap(file, "background");
  ThreeColors(file, t.text, "text_color");
  static const char* const kStates[3] = {"up", "down", "disabled"};
  for (int i = 0; i < 3; ++i) {
    // The state comes first in these keys, as in up_offset_x, while the button's have it last, as
    // in text_offset_x_up.
    t.offsetX[i] = ReadSkinDimension(file, std::string(kStates[i]) + "_offset_x");
    t.offsetY[i] = ReadSkinDimension(file, std::string(kStates[i]) + "_offset_y");
  }
  t.borderWidth = ReadSkinDimension(file, "border_width");
  // A width of 0 is raised to 1, so a 0 in the skin does not switch the border off.
  if (t.borderWidth == 0) t.borderWidth = 1;
  t.topLeftBorder = ReadSkinColor(file, "top_left_border_color");
  t.bottomRightBorder = ReadSkinColor(file, "bottom_right_border_color");
  // Left, right, top, bottom: not the clockwise order of the edit border.
  static const char* const kBorder[4] = {"tab_border_left", "tab_border_right", "tab_border_top",
                                         "tab_border_bottom"};
  static const char* const kCorner[4] = {"tab_corner_top_left", "tab_corner_top_right",
                                         "tab_corner_bottom_left", "tab_corner_bottom_right"};
  Bitmaps(file, t.border, kBorder);
  Bitmaps(file, t.corner, kCorner);
  t.loaded = true;
  return true;
}

bool LoadTrackBarSkin(ControlSkinData& data) {
  const std::string file = SkinFilePath("track_bar");
  TrackBarSkin& t = data.trackBar;
  t.background = ReadSkinColor(file, "trackbar_background_color");
  t.thumb = ReadSkinColor(file, "trackbar_thumb_color");
  t.channel = ReadSkinColor(file, "trackbar_channel_color");
  t.ticks = ReadSkinColor(file, "trackbar_ticks_color");
  t.thumbBorder = ReadSkinColor(file, "trackbar_thumb_bordercolor");
  t.channelBorder = ReadSkinColor(file, "trackbar_channel_bordercolor");
  return true;
}

bool LoadComboBoxSkin(ControlSkinData& data) {
  const std::string file = SkinFilePath("combo_box");
  // After the reset the text colour is the only value taken from the skin; the rest are the
  // defaults.
  data.comboBox = ComboBoxSkin();
  data.comboBox.text = ReadSkinColor(file, "combo_text_color");
  data.comboBox.loaded = true;
  return true;
}

bool LoadSplitterSkin(ControlSkinData& data) {
  const std::string file = SkinFilePath("splitter");
  // The keys have one t in spliter, though the name given to SkinFilePath has two; the two
  // spellings are separate strings.
  data.splitter.background = ReadSkinColor(file, "spliter_background_color");
  data.splitter.topLeftBorder = ReadSkinColor(file, "spliter_top_left_border_color");
  data.splitter.bottomRightBorder = ReadSkinColor(file, "spliter_bottom_right_border_color");
  return true;
}

void LoadControlSkinData(ControlSkinData& data) {
  // A fixed value, not taken from the skin files. data itself is not reset, so the loaders without
  // a reset of their own write over what it held.
  data.borderWidth = 1;
  LoadStaticSkin(data);
  LoadBorderColors(data);
  LoadButtonSkin(data);
  LoadScrollSkin(data);
  LoadEditSkin(data);
  LoadListBoxSkin(data);
  LoadListViewSkin(data);
  LoadTreeViewSkin(data);
  LoadHeaderSkin(data);
  LoadTabSkin(data);
  LoadTrackBarSkin(data);
  LoadComboBoxSkin(data);
  LoadSplitterSkin(data);
}

}  // namespace qv
