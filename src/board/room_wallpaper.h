// Room wallpapers: every room's background is a bitmap of the wallpaper
// folder (tiled or stretched over the room window) or a vertical two-colour
// gradient. A room's choice is kept in its section of the current layout
// file ("WallpaperType", "WallpaperFile", "gradient"); the lobby takes its
// bitmap from the skin. Options > Wallpaper... runs the "Select Wallpaper"
// dialog. Only 24-bit bitmaps serve as wallpapers: any other file, whether a
// layout file, the dialog, the file browser or a board set names it, is
// refused with a notice. Main thread only.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>

#include "gui/data/bitmap_file.h"
#include "platform/hook_slots.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qv {

struct RoomInfo;

// What the wallpaper dialog calls in the layers above the board.
struct WallpaperHooks {
  // The colour picker: true with the chosen colour (red in the low byte)
  // when the user confirms; the colour stays as it was otherwise.
  std::function<bool(QWidget* owner, std::uint32_t& colour)> pickColor;
};
WallpaperHooks& TheWallpaperHooks();
void VisitSlots(const WallpaperHooks& table, const SlotVisit& visit);

// The room's default bitmap ("Pawns.bmp" for the game room, "" for rooms
// without one).
std::string DefaultWallpaperFile(int room);
// A wallpaper file name as a path: an absolute name stays as it is, any other
// lies in the wallpaper folder ("Sub\a.bmp" in its subfolder Sub).
std::string WallpaperFilePath(const std::string& name);

// Text 96: a file that is no 24-bit bitmap cannot be a wallpaper.
void RefuseWallpaperFile(QWidget* owner);
// Reads the file as the room's picture. A file that cannot be read leaves the
// 1 x 1 placeholder; one that is no 24-bit bitmap too, after the notice.
BitmapStatus ReadRoomWallpaper(RoomInfo* room, const std::string& path, QWidget* owner);

// The room's wallpaper settings from the current layout file and its picture;
// file names the default bitmap (empty: the room's own default). The lobby
// reads its bitmap again only when the skin names another one.
void LoadRoomWallpaper(const std::string& file, RoomInfo* room);

// What the dialog edits.
struct WallpaperChoice {
  std::string path;
  bool bitmap = true;
  std::uint32_t colour1 = 0;  // top
  std::uint32_t colour2 = 0;  // bottom
};

class WallpaperChooserDialog : public QDialog {
  Q_OBJECT

 public:
  WallpaperChooserDialog(QWidget* owner, const WallpaperChoice& choice);
  const WallpaperChoice& Choice() const { return choice_; }

  QRadioButton* BitmapButton() const { return useBitmap_; }      // 5284
  QRadioButton* GradientButton() const { return useGradient_; }  // 5283
  QLineEdit* FileField() const { return file_; }                 // 5285
  QPushButton* BrowseButton() const { return browse_; }          // 3
  // Red, green and blue of colour 1 (0..2) and colour 2 (3..5).
  QLineEdit* ColourField(int index) const { return channels_[index]; }
  QPushButton* ColourButton(int colour) const { return colour == 1 ? colour1_ : colour2_; }
  QWidget* Preview() const { return preview_; }  // 5282

  void Ok();
  void Browse();
  void PickColour(int colour);

 private:
  void KindChanged();
  void ChannelEdited(int index);
  void ShowColour(int colour);

  WallpaperChoice choice_;
  QRadioButton* useBitmap_;
  QRadioButton* useGradient_;
  QLineEdit* file_;
  QPushButton* browse_;
  QLineEdit* channels_[6];
  QPushButton* colour1_;
  QPushButton* colour2_;
  QWidget* preview_;
};

// Runs the file browser over the wallpaper folder (the skin's subfolder when
// there is one) with a preview; true with the chosen file's path when it is a
// 24-bit bitmap. Another bitmap is refused with text 96.
bool BrowseWallpaper(QWidget* owner, std::string& path);

// Options > Wallpaper...: runs the dialog for the room; after OK the room
// takes the choice and its background is drawn again. 1 after OK.
int ShowSelectWallpaperDialog(RoomInfo* room);

// Fills the wallpaper slots of the room system, the play rooms and the room
// commands (part of InstallBoard).
void InstallRoomWallpapers();

}  // namespace qv
