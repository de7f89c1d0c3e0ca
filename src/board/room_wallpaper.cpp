#include "board/room_wallpaper.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "app/app_state.h"
#include "app/settings.h"
#include "app/text_table.h"
#include "gui/dialogs/file_dialog.h"
#include "gui/dialogs/message_box.h"
#include "gui/skin/skin_files.h"
#include "platform/gui_thread.h"
#include "platform/native_path.h"
#include "platform/profile_ini.h"
#include "platform/qt/modality.h"
#include "shell/main_frame.h"
#include "shell/play_rooms.h"
#include "shell/room_background.h"
#include "shell/room_commands.h"
#include "shell/room_system.h"

namespace qv {
namespace {

constexpr int kTextNot24Bit = 96;
constexpr const char* kNot24BitText = "Wallpaper bitmaps must be 24 bpp.";
constexpr int kFileTypeBitmaps = 16;
constexpr std::size_t kMaxPathChars = 260;
constexpr std::uint32_t kDefaultBottom = 0x00FFFFFF;

WallpaperHooks& Hooks() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static WallpaperHooks hooks;
  return hooks;
}

// What stands in for a picture that could not be read: one black pixel.
QImage Placeholder() {
  QImage image(1, 1, QImage::Format_RGB888);
  image.fill(Qt::black);
  return image;
}

// The two colours of a "gradient" value, "%x %x" as the layout writer puts
// them; a number that does not read keeps its default.
void ParseGradient(const std::string& text, std::uint32_t out[2]) {
  // Both defaults go in first because the loop stops at the first number that does not read. "12"
  // gives 0x12 and the default bottom, and "zz ff" gives both defaults. Base 16 also accepts a 0x
  // prefix, and the mask drops everything above the three colour bytes.
  out[0] = 0;
  out[1] = kDefaultBottom;
  const char* at = text.c_str();
  for (int i = 0; i < 2; ++i) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(at, &end, 16);
    if (end == at) break;
    out[i] = static_cast<std::uint32_t>(value) & 0xFFFFFF;
    at = end;
  }
}

// The skin's own wallpaper folder (<wallpaper folder>/<skin name>), else the
// wallpaper folder itself.
std::string SkinWallpaperFolder() {
  const std::string folder = WallpaperFolder();
  // The name comes out of a skin file, so it joins the path only when it is a plain component and
  // cannot lead to another folder. The error_code form of is_directory makes a failed lookup count
  // as "no such folder" instead of throwing.
  const std::string skin = ReadSkinProperty(CurrentSkinFile(), "name");
  if (!skin.empty() && IsPlainPathComponent(skin)) {
    const std::string own = ResolveDataPath(folder, skin);
    std::error_code error;
    if (std::filesystem::is_directory(own, error)) return own;
  }
  return folder;
}

// A colour channel as typed: not a number or negative is 0, above 255 is 255.
int ClampedChannel(const QString& text, bool& changed) {
  // "300" gives 255 with changed set, and an empty field gives 0 with changed set. "007" gives 7
  // with changed clear, so the caller leaves such text as typed.
  bool ok = false;
  const long long value = text.trimmed().toLongLong(&ok);
  int channel = ok ? static_cast<int>(std::clamp<long long>(value, 0, 255)) : 0;
  changed = !ok || value != channel;
  return channel;
}

// Index 0 is red in the low byte, 1 green, 2 blue: 0x00FF8040 gives 0x40, 0x80 and 0xFF.
std::uint32_t Channel(std::uint32_t colour, int index) {
  return (colour >> (8 * index)) & 0xFF;
}

// The gradient preview of the dialog.
class GradientPreview : public QWidget {
 public:
  GradientPreview(QWidget* parent, const WallpaperChoice* choice)
      : QWidget(parent), choice_(choice) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    FillGradientV(painter, rect(), choice_->colour1, choice_->colour2);
  }

 private:
  // Points at the dialog's own choice, which is read anew at each paint. An edit therefore needs
  // only an update() to show, and the choice must exist for as long as the widget can paint.
  const WallpaperChoice* choice_;
};

// The file browser's preview of the selected file: black for anything but a
// 24-bit bitmap, a smaller picture tiled from the top-left corner, a larger
// one's top-left part at its own size.
class FilePreview : public QWidget {
 public:
  using QWidget::QWidget;

  void Show(const std::string& path) {
    // Nothing is read while the same path stays selected, so a file changed on disk in the
    // meantime keeps its old preview.
    if (path == cachedPath_) return;
    cachedPath_ = path;
    const BitmapFile file = path.empty() ? BitmapFile{} : ReadBitmapFile(path);
    image_ = file.status == BitmapStatus::kOk ? file.image : QImage();
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    // Must come before the loops: a null image has height and width 0, and the steps would never
    // advance.
    if (image_.isNull()) return;
    for (int y = 0; y < height(); y += image_.height())
      for (int x = 0; x < width(); x += image_.width())
        painter.drawImage(QPoint(x, y), image_);
  }

 private:
  std::string cachedPath_ = "\n";  // no path is ever this
  QImage image_;
};

// A path in the wallpaper folder is shown (and typed) relative to it.
std::string ShownWallpaperName(const std::string& path) {
  // The slash keeps a sibling folder from matching: with the folder "/w", the path "/w2/a.bmp" is
  // returned whole. WallpaperFilePath turns the shortened name back into a path.
  const std::string folder = WallpaperFolder() + "/";
  if (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0)
    return path.substr(folder.size());
  return path;
}

void AddFilePreview(FileDialog& dialog) {
  const int extra = 150;
  const int side = 128;
  QListWidget* files = dialog.FileList();
  // The dialog grows first, and the preview is then placed in the new strip: 8 pixels of gap, 128
  // of picture and 14 left over of the 150.
  dialog.setFixedSize(dialog.width() + extra, dialog.height());
  auto* preview = new FilePreview(&dialog);
  preview->setObjectName("wallpaperPreview");
  preview->setGeometry(dialog.width() - extra + 8, files->y(), side, side);
  auto show = [preview, files] {
    const QListWidgetItem* item = files->currentItem();
    // A folder previews nothing.
    if (item == nullptr || item->data(Qt::UserRole).toInt() == kFileFolder) {
      preview->Show({});
      return;
    }
    // A relative item text is resolved against the process's current directory, so the preview
    // finds the file only while that is the folder being listed.
    preview->Show(QDir::current().filePath(item->text()).toStdString());
  };
  // With the preview as context object the connection ends when the preview is destroyed. The
  // direct call below covers a row that was current before the connection existed.
  QObject::connect(files, &QListWidget::currentItemChanged, preview, show);
  show();
}

}  // namespace

WallpaperHooks& TheWallpaperHooks() {
  return Hooks();
}

void VisitSlots(const WallpaperHooks& table, const SlotVisit& visit) {
  // A hook added to WallpaperHooks needs its own line here, or visitors will not see it.
  QV_VISIT_SLOT(visit, table, pickColor);
}

// Used only where the layout file names no file. The lobby falls to the empty default because
// LoadRoomWallpaper takes its picture from the skin.
std::string DefaultWallpaperFile(int room) {
  switch (room) {
    case kRoomGame:
    case kRoomSetupBoard:
      return "Pawns.bmp";
    case kRoomKids:
    case kRoomKidsAcademy:
      return "Kings.bmp";
    case kRoomAcademy:
      return "MarbleLightBrown.bmp";
    case kRoomLibrary:
    case kRoomPuzzle:
    case kRoomTournament2:
    case kRoomLan:
      return "Wood.bmp";
    case kRoomDatabase:
      return "WoodTile.bmp";
    case kRoomTournament:
      return "Burl.bmp";
    case kRoomOnline:
      return "Space.bmp";
    default:
      return {};
  }
}

std::string WallpaperFilePath(const std::string& name) {
  if (!name.empty() && name.front() == '/') return name;
  return ResolveDataPath(WallpaperFolder(), name);
}

void RefuseWallpaperFile(QWidget* owner) {
  std::string text = LoadText(kTextNot24Bit);
  if (text.empty()) text = kNot24BitText;
  ShowMessageBoxFor(text, kMbOk, owner);
}

BitmapStatus ReadRoomWallpaper(RoomInfo* room, const std::string& path, QWidget* owner) {
  // The path is not stored here; callers set room->wallpaperPath themselves. A file that cannot be
  // read at all gets the placeholder without a notice.
  const BitmapFile file = ReadBitmapFile(path);
  room->wallpaper = file.status == BitmapStatus::kOk ? file.image : Placeholder();
  if (file.status == BitmapStatus::kNotBitmap || file.status == BitmapStatus::kOtherDepth)
    RefuseWallpaperFile(owner);
  return file.status;
}

void LoadRoomWallpaper(const std::string& file, RoomInfo* room) {
  if (room == nullptr) return;
  const int id = static_cast<int>(room->id);
  // A name given by the caller outranks the room's own default, but both lose to a "WallpaperFile"
  // entry in the layout.
  const std::string defaultFile = file.empty() ? DefaultWallpaperFile(id) : file;
  if (id != kRoomLobby) {
    const std::string layout = CurrentLayoutFile();
    const char* section = RoomSectionName(id);
    ParseGradient(GetProfileString(layout, section, "gradient", "0 0x00ffffff"), room->gradient);
    const std::string name = GetProfileString(layout, section, "WallpaperFile", defaultFile);
    // Any value other than exactly "bitmap" selects the gradient.
    room->wallpaperKind =
        GetProfileString(layout, section, "WallpaperType", "bitmap") == "bitmap" ? 1 : 0;
    room->wallpaper = QImage();
    // A room without a wallpaper of its own (the encyclopedia, the mini
    // games) names no file: it keeps the placeholder, and the wallpaper
    // folder itself is never read as a picture.
    room->wallpaperPath = name.empty() ? std::string() : WallpaperFilePath(name);
    // A gradient room skips the read but keeps its path, so the dialog can still show the file
    // name.
    if (room->wallpaperKind == 1 && !name.empty())
      ReadRoomWallpaper(room, room->wallpaperPath, TheMainFrame());
  } else {
    room->gradient[0] = 0;
    room->gradient[1] = 0;
    const std::string name = ReadSkinProperty(CurrentSkinFile(), "lobby_wallpaper");
    const std::string path = name.empty() ? std::string() : SkinFolderFile(name);
    // The same path with a picture at hand is not read again. A placeholder counts as a picture,
    // so a refused lobby file does not bring up its notice at every load.
    if (path != room->wallpaperPath || room->wallpaper.isNull()) {
      room->wallpaperPath = path;
      room->wallpaperKind = 1;
      room->wallpaper = QImage();
      if (!path.empty()) ReadRoomWallpaper(room, path, TheMainFrame());
    }
  }
  // Catches what was never read: gradient rooms, empty names and a skin without a lobby picture.
  if (room->wallpaper.isNull()) room->wallpaper = Placeholder();
}

// ---- The dialog -----------------------------------------------------------------

WallpaperChooserDialog::WallpaperChooserDialog(QWidget* owner, const WallpaperChoice& choice)
    : QDialog(owner), choice_(choice) {
  setWindowTitle("Select Wallpaper");
  useBitmap_ = new QRadioButton("Use Bitmap", this);
  useGradient_ = new QRadioButton("Use Gradient", this);
  file_ = new QLineEdit(QString::fromStdString(ShownWallpaperName(choice.path)), this);
  file_->setMinimumWidth(220);
  file_->setMaxLength(static_cast<int>(kMaxPathChars));
  browse_ = new QPushButton("Browse...", this);
  // Without this the button would become the default while it has the focus, and Enter would open
  // the browser instead of pressing OK.
  browse_->setAutoDefault(false);
  colour1_ = new QPushButton("Color 1...", this);
  colour2_ = new QPushButton("Color 2...", this);
  for (QPushButton* button : {colour1_, colour2_}) {
    button->setAutoDefault(false);
    button->setEnabled(static_cast<bool>(Hooks().pickColor));
  }
  preview_ = new GradientPreview(this, &choice_);
  preview_->setMinimumSize(60, 90);
  auto* ok = new QPushButton("&OK", this);
  ok->setDefault(true);
  auto* cancel = new QPushButton("&Cancel", this);
  cancel->setAutoDefault(false);

  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(file_, 1);
  fileRow->addWidget(browse_);
  auto* colours = new QGridLayout;
  const char* names[3] = {"Red", "Green", "Blue"};
  for (int c = 0; c < 3; ++c)
    colours->addWidget(new QLabel(names[c], this), 0, c + 1);
  // Fields 0 to 2 belong to the first colour and 3 to 5 to the second: i = 4 lands in row 2,
  // column 2, the green of colour 2. textEdited reports typing only, so the setText calls in
  // ShowColour and ChannelEdited do not come back here.
  for (int i = 0; i < 6; ++i) {
    const int colour = i / 3;
    channels_[i] = new QLineEdit(this);
    channels_[i]->setMaxLength(5);
    channels_[i]->setFixedWidth(48);
    colours->addWidget(channels_[i], colour + 1, i % 3 + 1);
    connect(channels_[i], &QLineEdit::textEdited, this, [this, i] { ChannelEdited(i); });
  }
  colours->addWidget(colour1_, 1, 0);
  colours->addWidget(colour2_, 2, 0);
  auto* left = new QVBoxLayout;
  left->addWidget(useBitmap_);
  left->addLayout(fileRow);
  left->addSpacing(8);
  left->addWidget(useGradient_);
  left->addLayout(colours);
  auto* top = new QHBoxLayout;
  top->addLayout(left, 1);
  top->addWidget(preview_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(buttons);

  ShowColour(1);
  ShowColour(2);
  (choice.bitmap ? useBitmap_ : useGradient_)->setChecked(true);
  // The toggled signal is connected only afterwards, so the first enabling is done by hand.
  KindChanged();
  // One connection is enough: the two radio buttons exclude each other, so this one toggles at
  // every switch.
  connect(useBitmap_, &QRadioButton::toggled, this, [this] { KindChanged(); });
  connect(browse_, &QPushButton::clicked, this, &WallpaperChooserDialog::Browse);
  connect(colour1_, &QPushButton::clicked, this, [this] { PickColour(1); });
  connect(colour2_, &QPushButton::clicked, this, [this] { PickColour(2); });
  connect(ok, &QPushButton::clicked, this, &WallpaperChooserDialog::Ok);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void WallpaperChooserDialog::KindChanged() {
  // Only the enabled state changes. The path and both colours stay, so switching back and forth
  // loses nothing.
  const bool bitmap = useBitmap_->isChecked();
  file_->setEnabled(bitmap);
  browse_->setEnabled(bitmap);
  for (QLineEdit* field : channels_)
    field->setEnabled(!bitmap);
  const bool picker = static_cast<bool>(Hooks().pickColor);
  colour1_->setEnabled(!bitmap && picker);
  colour2_->setEnabled(!bitmap && picker);
}

void WallpaperChooserDialog::ShowColour(int colour) {
  const std::uint32_t value = colour == 1 ? choice_.colour1 : choice_.colour2;
  for (int c = 0; c < 3; ++c)
    channels_[(colour - 1) * 3 + c]->setText(QString::number(Channel(value, c)));
  preview_->update();
}

void WallpaperChooserDialog::ChannelEdited(int index) {
  QLineEdit* field = channels_[index];
  bool changed = false;
  const int value = ClampedChannel(field->text(), changed);
  // Corrected text is selected so that the next digit replaces it; clearing the field leaves a
  // selected 0 to type over.
  if (changed) {
    field->setText(QString::number(value));
    field->selectAll();
  }
  std::uint32_t& colour = index < 3 ? choice_.colour1 : choice_.colour2;
  const int shift = 8 * (index % 3);
  // Clears one byte and puts the new value in. With 0x00FFFFFF, index 4 and value 0x80 the shift
  // is 8 and the result 0x00FF80FF.
  colour = (colour & ~(0xFFu << shift)) | (static_cast<std::uint32_t>(value) << shift);
  preview_->update();
}

void WallpaperChooserDialog::PickColour(int colour) {
  if (!Hooks().pickColor) return;
  std::uint32_t& value = colour == 1 ? choice_.colour1 : choice_.colour2;
  // The picker works on a copy, so a cancelled pick leaves the colour alone whatever it wrote.
  std::uint32_t picked = value;
  if (!Hooks().pickColor(this, picked)) return;
  value = picked & 0xFFFFFF;
  ShowColour(colour);
}

void WallpaperChooserDialog::Ok() {
  choice_.bitmap = useBitmap_->isChecked();
  // The file is read before the dialog may close, and a refused one, missing files included, keeps
  // it open. With the gradient chosen the text is not looked at and the old path stays.
  if (choice_.bitmap) {
    const std::string path = WallpaperFilePath(file_->text().left(kMaxPathChars).toStdString());
    if (ReadBitmapFile(path).status != BitmapStatus::kOk) {
      RefuseWallpaperFile(this);
      return;
    }
    choice_.path = path;
  }
  accept();
}

void WallpaperChooserDialog::Browse() {
  std::string path;
  if (!BrowseWallpaper(this, path)) return;
  // BrowseWallpaper has already checked the file, so this accepts directly without going through
  // Ok; choosing a file closes the whole dialog.
  choice_.bitmap = useBitmap_->isChecked();
  choice_.path = path;
  file_->setText(QString::fromStdString(path));
  accept();
}

bool BrowseWallpaper(QWidget* owner, std::string& path) {
  // The shared dialog folder is saved and put back, so browsing wallpapers does not move the
  // folder set there before.
  const std::string previous = FileDialogFolder();
  SetFileDialogFolder(SkinWallpaperFolder());
  std::string name;
  std::string folder;
  const int chosen = ShowFileDialogWithTemplate(owner, name, &folder, kFileOpen, kFileTypeBitmaps,
                                                true, nullptr, nullptr, nullptr, AddFilePreview);
  SetFileDialogFolder(previous);
  if (chosen != 1 || name.empty()) return false;
  const std::string file = name.front() == '/' ? name : JoinPath(folder, name);
  const BitmapFile bitmap = ReadBitmapFile(file);
  // An unreadable file ends the browse silently, while a bitmap of the wrong kind gets the notice.
  // In both cases path keeps its old value.
  if (bitmap.status == BitmapStatus::kUnreadable) return false;
  if (bitmap.status != BitmapStatus::kOk) {
    RefuseWallpaperFile(owner);
    return false;
  }
  path = file;
  return true;
}

int ShowSelectWallpaperDialog(RoomInfo* room) {
  if (room == nullptr) return 0;
  WallpaperChoice choice;
  choice.path = room->wallpaperPath;
  choice.bitmap = room->wallpaperKind == 1;
  choice.colour1 = room->gradient[0];
  choice.colour2 = room->gradient[1];
  WallpaperChooserDialog dialog(TheMainFrame(), choice);
  if (RunModalDialog(&dialog, false) != QDialog::Accepted) return 0;
  const WallpaperChoice& chosen = dialog.Choice();
  // Both colours are taken even when a bitmap was chosen, so they are there when the user returns
  // to the gradient.
  room->gradient[0] = chosen.colour1;
  room->gradient[1] = chosen.colour2;
  const int kind = chosen.bitmap ? 1 : 0;
  // The file is read again only when the path, compared without regard to case, or the kind
  // changed; a change of colours alone needs just the redraw below.
  if (!EqualsNoCase(chosen.path, room->wallpaperPath) || kind != room->wallpaperKind) {
    room->wallpaperKind = kind;
    room->wallpaperPath = chosen.path;
    room->wallpaper = QImage();
    if (kind == 1) ReadRoomWallpaper(room, room->wallpaperPath, TheMainFrame());
    if (room->wallpaper.isNull()) room->wallpaper = Placeholder();
  }
  if (RoomWindow* window = TheRoomWindow()) window->update();
  UpdateRoomBackground(room, true);
  return 1;
}

void InstallRoomWallpapers() {
  // This slot carries no file name, and the empty string selects the room's own default; the play
  // rooms pass a default of their own.
  TheRoomServices().loadRoomWallpaper = [](RoomInfo* room) { LoadRoomWallpaper({}, room); };
  ThePlayRoomServices().loadRoomWallpaper = [](RoomInfo* room, const std::string& file) {
    LoadRoomWallpaper(file, room);
  };
  TheRoomCommandServices().wallpaperDialog = [](RoomInfo* room) {
    ShowSelectWallpaperDialog(room);
  };
}

}  // namespace qv
