// Skin files: the skin main ini in the skin folder names one ini file per kind
// of window part or control in [configuration files]; each control file keeps
// its bitmaps in [resources] (names without ".bmp", relative to the control
// file's folder), its colours in [colors] and its sizes in [dimensions]. The
// readers below turn those values into our own records of the window parts
// (frames, menu, status bar, captured pieces, knights, LEDs, panel colours).
#pragma once

#include <QFont>
#include <QImage>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

// A colour word: red in the low byte, then green, then blue (0x00BBGGRR).
using SkinColor = std::uint32_t;

// "RRGGBB" or "0xRRGGBB" (hexadecimal) gives 0x00BBGGRR; a text containing
// "RGB" gives the three decimal numbers at its start as red, green, blue (black
// when they do not scan). Anything unreadable is black.
SkinColor ParseSkinColor(std::string_view text);
// 600 for "bold", 400 for "normal", else 0 (the font's own weight).
int FontWeightFromStyle(std::string_view style);
// A QFont of the face, pixel size and weight (0: the face's default).
QFont SkinFont(const std::string& face, int size, int weight);

// The current skin main ini, "" before the first skin is set.
const std::string& SkinMainIni();
// False when the path equals the current one ignoring letter case.
bool SetSkinMainIni(const std::string& path);
// The [configuration files] value of the key in the current main ini, "none.ini"
// when missing.
std::string SkinConfigFileName(std::string_view key);
// The names a skin's files give may walk through the skin folder (a control
// file of one skin may use "..\Default\bmp\x") but never out of it.
// <skin folder>/<relative>, read lexically ("a\\..\\b" is "b") and with its
// letter case resolved; "" when the name leaves the skin folder.
std::string SkinFolderFile(std::string_view relative);
// <skin folder>/<value of the key>; <skin folder>/none.ini when the value
// leaves the skin folder.
std::string SkinFilePath(std::string_view key);
std::string SkinMenuDataPath();
// [properties] value of <skin folder>/<file>, "" when missing.
std::string ReadSkinProperty(const std::string& file, std::string_view key);

// Readers of a control file (its full path). A bitmap name that leaves the
// skin folder gives no bitmap.
QImage ReadSkinBitmap(const std::string& controlFile, std::string_view key);
SkinColor ReadSkinColor(const std::string& controlFile, std::string_view key);
int ReadSkinDimension(const std::string& controlFile, std::string_view key);
std::string ReadSkinResourceText(const std::string& controlFile, std::string_view key);
int ReadSkinResourceInt(const std::string& controlFile, std::string_view key);
// A bitmap file of a folder, by its full name ("led_off.bmp"); null when missing.
QImage ReadFolderBitmap(const std::string& folder, std::string_view fileName);

// A window frame. The caption, edge and corner pictures are the same for the
// active and the inactive window.
struct FrameSkin {
  bool loaded = false;
  bool ownFrame = true;  // false for the main window's frame
  QFont captionFont;
  SkinColor activeCaptionText = 0;
  SkinColor inactiveCaptionText = 0;
  // sysmenu, minimize, maximize, close, restore, speaker, speaker1: up, down.
  std::array<QImage, 14> buttons;
  std::array<QImage, 3> caption;  // left, centre, right
  std::array<QImage, 3> left;     // top, centre, bottom
  std::array<QImage, 3> right;
  std::array<QImage, 3> top;  // left, centre, right
  std::array<QImage, 3> bottom;
  std::array<QImage, 4> corners;  // top left, top right, bottom left, bottom right
  QImage resizeCorner, background, altBackground, gradient;
  int centerCaption = 0;
  int closeOffsetX = 0, closeOffsetY = 0;
  int minOffsetX = 0, minOffsetY = 0;
  int maxOffsetX = 0, maxOffsetY = 0;
  int shrinkOffsetX = 0, shrinkOffsetY = 0;
  int captionOffsetX = 0, captionOffsetY = 0;
  int minimizedWindowSize = 0;
};

struct MenuSkin {
  bool loaded = false;
  std::string fontFace;  // at most 47 characters
  int fontSize = 0;
  QFont barFont, popupFont;
  int itemSpacing = 0;
  int insetXActive = 0, insetYActive = 0, insetXInactive = 0, insetYInactive = 0;
  SkinColor barTextActive = 0, barTextInactive = 0;
  SkinColor textUp = 0, textDown = 0, backgroundUp = 0, backgroundDown = 0;
  SkinColor grayedUp = 0, grayedDown = 0, border = 0;
  std::array<QImage, 3> bar;  // left, centre, right
  std::array<QImage, 3> barItemUp, barItemDown;
  // top left, top centre, top right, right, bottom right, bottom centre, bottom left, left
  std::array<QImage, 8> border8;
  std::array<QImage, 3> separator;
  QImage checkUp, checkDown, popupUp, popupDown;
};

struct StatusBarSkin {
  bool loaded = false;
  QFont font;
  QImage divider;
  SkinColor progressColor = 0;
  SkinColor textColor = 0;
};

struct CapturedPiecesSkin {
  bool loaded = false;
  // [0] white, [1] black; king, queen, rook, bishop, knight, pawn.
  std::array<std::array<QImage, 6>, 2> pieces;
  SkinColor textWhite = 0, textBlack = 0;
  int distX = 0, distY = 0;
  int pawnHeight = 0, pawnWidth = 0;
  int fontSpace = 0;
  int width = 0, height = 0;
};

struct KnightBitmaps {
  bool loaded = false;
  QImage whiteDown, blackDown, whiteUp, blackUp;
  int height = 0, width = 0;
};

struct LedBitmaps {
  bool loaded = false;
  QImage off, on;
  int width = 0;
};

// The colours the game panels, lists, chat and charts draw with ("global").
struct PanelColors {
  struct Side {
    SkinColor name = 0, timeControl = 0, rating = 0, clockOn = 0, clockOnBack = 0, clockOff = 0,
              clockOffBack = 0, lastMove = 0;
  };
  Side white, black;
  SkinColor moveListDisabled = 0, moveListSelected = 0;
  SkinColor persSelectedText = 0, persSelectedBack = 0, persSelectedBorder = 0,
            persSelectedInnerBorder = 0, persNormalText = 0, persNormalBack = 0,
            persNormalBorder = 0, persNormalInnerBorder = 0, persBorderBack = 0;
  std::array<QImage, 3> faceMasks, faceMaskAlphas;
  SkinColor chatAdminText = 0, chatText = 0, chatBack = 0;
  SkinColor closeText = 0, closeTextSelected = 0, closeBackSelected = 0;
  SkinColor nag = 0, comment = 0, gameResult = 0, other = 0, moveNumber = 0, redText = 0,
            greenText = 0;
  SkinColor statsText1 = 0, statsText2 = 0, statsBarBorder = 0, statsWin = 0, statsDraw = 0,
            statsLoss = 0, statsBack = 0;
  SkinColor chartWhite = 0, chartBlack = 0, chartBack = 0, chartAxis = 0;
};

// The skin of the window parts.
struct WindowSkinDefaults {
  // thick, thin, dialog, annotation, tool tip
  std::array<FrameSkin, 5> frames;
  FrameSkin mainFrame;
  MenuSkin menu;
  StatusBarSkin statusBar;
  CapturedPiecesSkin capturedPieces;
  KnightBitmaps knights;
  LedBitmaps leds;
  PanelColors panel;
};

// The loaders read the file named by their key in the current main ini; a
// missing file or key leaves the defaults (no bitmap, black, 0). They return true.
bool LoadFrameSkin(const std::string& file, FrameSkin& frame);
bool LoadMainFrameSkin(FrameSkin& frame);
bool LoadMenuSkin(MenuSkin& menu);
bool LoadStatusBarSkin(StatusBarSkin& bar, const QFont* statusFont);
bool LoadCapturedPiecesSkin(CapturedPiecesSkin& pieces);
bool LoadKnightBitmaps(KnightBitmaps& knights);
bool LoadLedBitmaps(LedBitmaps& leds);
bool LoadPanelColors(PanelColors& panel);
// All of the above, frames in the order thick, thin, dialog, annotation, tool tip.
void LoadWindowSkinDefaults(WindowSkinDefaults& defaults);

// The colour word as a QColor.
inline QColor ToQColor(SkinColor c) {
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                static_cast<int>((c >> 16) & 0xFF));
}

}  // namespace qv
