// The skin of the controls: buttons (with check boxes, radio buttons and group
// boxes), edits, static texts, combo boxes, scroll bars, tabs, lists, trees,
// headers, track bars and splitters, read from the control files the skin main
// ini names, plus the two border colours of its "global" file.
#pragma once

#include <QFont>
#include <QImage>

#include <array>

#include "gui/skin/skin_files.h"

namespace qv {

// Index of the control states in the three-state arrays.
enum SkinState { kStateUp = 0, kStateDown = 1, kStateDisabled = 2 };

struct ButtonSkin {
  bool loaded = false;
  QFont font;
  // up, down, disabled, focus, hit mask, disabled check
  std::array<int, 6> textOffsetX{}, textOffsetY{};
  // up, down, up disabled, down disabled
  std::array<QImage, 4> check, radio;
  std::array<QImage, 3> left, center, right;  // by SkinState
  std::array<SkinColor, 3> text{}, checkText{}, radioText{}, groupText{};
  SkinColor groupBorder = 0;
};

struct EditSkin {
  bool loaded = false;
  bool bitmapBorder = false;  // "border_left" gave a bitmap
  SkinColor background = 0, selectedBackground = 0, focusedBackground = 0, disabledBackground = 0;
  SkinColor text = 0, disabledText = 0, selectedText = 0;
  // top left, top centre, top right, right, bottom right, bottom centre, bottom left, left
  std::array<QImage, 8> border;
  SkinColor topLeftBorder = 0, bottomRightBorder = 0;
  SkinColor topLeftBorder1 = 0, bottomRightBorder1 = 0;
  SkinColor topLeftBorder2 = 0, bottomRightBorder2 = 0;
  SkinColor topLeftBorderDisabled = 0, bottomRightBorderDisabled = 0;
  int borderWidth = 0;
};

struct StaticSkin {
  SkinColor text = 0, textHighlight = 0, altText = 0, altTextHighlight = 0, tooltipText = 0;
};

struct ComboBoxSkin {
  bool loaded = false;
  SkinColor text = 0;
};

// One scroll-bar element: normal, pressed and third-state image.
using ScrollImages = std::array<QImage, 3>;

struct ScrollSkin {
  bool loaded = false;
  ScrollImages vTop, vBottom, vThumbTop, vThumbCenter, vThumbBottom;
  ScrollImages hLeft, hRight, hThumbLeft, hThumbCenter, hThumbRight;
  // The arrows with their normal image in every state.
  ScrollImages vTopPlain, vBottomPlain, hLeftPlain, hRightPlain;
  ScrollImages vTrack, hTrack;
};

struct TabSkin {
  bool loaded = false;
  std::array<QImage, 3> left, center, right;  // by SkinState
  QImage background;
  std::array<SkinColor, 3> text{};
  SkinColor topLeftBorder = 0, bottomRightBorder = 0;
  // left, right, top, bottom
  std::array<QImage, 4> border;
  // top left, top right, bottom left, bottom right
  std::array<QImage, 4> corner;
  std::array<int, 3> offsetX{}, offsetY{};  // by SkinState
  int borderWidth = 1;
};

struct ListBoxSkin {
  bool loaded = false;
  SkinColor background = 0, selectedBackground = 0, focusedBackground = 0, text = 0,
            selectedText = 0, disabledBackground = 0;
};

struct ListViewSkin {
  bool loaded = false;
  SkinColor background = 0, selectedBackground = 0, focusedBackground = 0, text = 0,
            selectedText = 0, disabledText = 0, selectedDisabledText = 0,
            selectedDisabledBackground = 0;
};

struct TreeViewSkin {
  bool loaded = false;
  QImage plus, minus;
  int preButtonDx = 0, postButtonDx = 0;
  SkinColor text = 0, line = 0, background = 0;
};

struct HeaderSkin {
  SkinColor face = 0, highlight = 0, shadow = 0, darkShadow = 0, background = 0, text = 0;
};

struct TrackBarSkin {
  SkinColor background = 0, thumb = 0, channel = 0, ticks = 0, thumbBorder = 0, channelBorder = 0;
};

struct SplitterSkin {
  SkinColor background = 0, topLeftBorder = 0, bottomRightBorder = 0;
};

struct ControlSkinData {
  int borderWidth = 1;
  SkinColor borderColor1 = 0, borderColor2 = 0;
  int scrollArrowWidth = 0, scrollArrowHeight = 0;  // of "v_top_button_up"
  ButtonSkin button;
  EditSkin edit;
  StaticSkin staticText;
  ComboBoxSkin comboBox;
  ScrollSkin scroll;
  TabSkin tab;
  ListBoxSkin listBox;
  ListViewSkin listView;
  TreeViewSkin treeView;
  HeaderSkin header;
  TrackBarSkin trackBar;
  SplitterSkin splitter;
};

// Each loader reads the file of its key in the current skin main ini.
bool LoadStaticSkin(ControlSkinData& data);
bool LoadBorderColors(ControlSkinData& data);
bool LoadButtonSkin(ControlSkinData& data);
bool LoadScrollSkin(ControlSkinData& data);
bool LoadEditSkin(ControlSkinData& data);
bool LoadListBoxSkin(ControlSkinData& data);
bool LoadListViewSkin(ControlSkinData& data);
bool LoadTreeViewSkin(ControlSkinData& data);
bool LoadHeaderSkin(ControlSkinData& data);
bool LoadTabSkin(ControlSkinData& data);
bool LoadTrackBarSkin(ControlSkinData& data);
bool LoadComboBoxSkin(ControlSkinData& data);
bool LoadSplitterSkin(ControlSkinData& data);
// All of them in the order above.
void LoadControlSkinData(ControlSkinData& data);

}  // namespace qv
