/*
 * Lets the current user pick an avatar from the numbered entries of an ini file, or import a
 * bitmap as a new entry. The dialog's list, its preview and the import all work from that ini and
 * the avatars folder, so after an import the list is simply filled again. List rows carry their
 * key as item data, and that key is what ends up in the user's record. ChooseAvatar runs the
 * dialog, then saves the key, updates the current game and publishes the change.
 */
#include "game/ui/avatar_chooser.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/app_state.h"
#include "app/common_utils.h"
#include "app/text_table.h"
#include "app/users.h"
#include "app/window_table.h"
#include "game/game_events.h"
#include "game/game_record.h"
#include "game/personality.h"
#include "game/ui/avatar_pictures.h"
#include "gui/dialogs/file_dialog.h"
#include "gui/dialogs/message_box.h"
#include "platform/app_messages.h"
#include "platform/gui_thread.h"
#include "platform/native_path.h"
#include "platform/profile_ini.h"
#include "platform/qt/modality.h"
#include "shell/window_slots.h"

namespace qv {

namespace {

constexpr int kTextAvatarExists = 60154;
constexpr int kTextWrongPicture = 60155;
constexpr int kTextCannotWrite = 305;
constexpr int kFileTypeBitmap = 16;
constexpr size_t kAvatarNameChars = 30;
constexpr const char* kAvatarsSection = "Avatars";
constexpr const char* kLimitReached = "Avatars number limit reached!";

// Holds the one driver for the whole run. It is handed out by reference, so SetChooseAvatarDriver
// assigns through it and an empty function brings the modal dialog back.
std::function<void(ChooseAvatarDialog&)>& Driver() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static std::function<void(ChooseAvatarDialog&)> driver;
  return driver;
}

std::string AvatarsIni() {
  return ResolveDataPath(AvatarsFolder(), "Avatars.ini");
}

// The avatar's name of a chosen file: without its extension (the part from
// the last '.' after the first character), at most 30 characters.
std::string AvatarNameOfFile(const std::string& file) {
  // "my.cat.bmp" gives "my.cat", while ".bmp" stays whole because its only dot is the first
  // character. The limit of 30 counts bytes, as std::string does.
  std::string name = file;
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  if (name.size() > kAvatarNameChars) name.resize(kAvatarNameChars);
  return name;
}

// The name becomes a file of the avatars folder and a value of the ini.
bool IsUsableAvatarName(const std::string& name) {
  if (!IsPlainPersonalityName(name) || IsReservedDeviceName(name)) return false;
  return name.front() != ' ' && name.back() != ' ' && name.front() != ';' && name.front() != '[';
}

int Message(const std::string& text, unsigned flags, QWidget* owner) {
  return ShowMessageBoxFor(text, flags, owner);
}

}  // namespace

void SetChooseAvatarDriver(std::function<void(ChooseAvatarDialog&)> driver) {
  Driver() = std::move(driver);
}

int FillAvatarList(QListWidget* list, int selectKey) {
  if (list == nullptr) return -1;
  list->clear();
  int found = -1;
  for (int key = 1; key <= kLastAvatarKeyInList; ++key) {
    const std::string name = AvatarName(key);
    if (name.empty()) continue;
    // The count before the item is added is the row it will get. Rows and keys differ as soon as a
    // key is unused: with only keys 1 and 5 listed, key 5 sits in row 1.
    if (key == selectKey) found = list->count();
    auto* item = new QListWidgetItem(QString::fromStdString(name), list);
    item->setData(Qt::UserRole, key);
  }
  return found;
}

int ImportAvatarFile(QWidget* owner) {
  std::string file;
  std::string folder;
  if (ShowFileDialog(owner, file, &folder, kFileOpen, kFileTypeBitmap, true, nullptr, nullptr,
                     nullptr) != 1)
    return 0;
  const std::string source = folder.empty() ? file : JoinPath(folder, file);
  std::string bytes;
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole string is taken
  // as the file name.
  const std::string name = AvatarNameOfFile(file.substr(file.find_last_of('/') + 1));
  // The picture is decoded here only to check its size and depth. What gets copied later is the
  // file's own bytes, read separately into bytes.
  if (ReadAvatarFile(source).isNull() || !ReadWholeFile(source, bytes) ||
      !IsUsableAvatarName(name)) {
    Message(LoadText(kTextWrongPicture), kMbOk, owner);
    return 0;
  }
  const std::string avatars = AvatarsFolder();
  const std::string ini = AvatarsIni();
  // The list starts at key 1: key 0 counts only as a name already taken.
  int highest = 0;
  int key = -1;
  for (int k = 0; k <= kLastAvatarKeyInList; ++k) {
    const std::string value = GetProfileString(ini, kAvatarsSection, std::to_string(k), "", 260);
    if (value.empty()) continue;
    // Ends as the highest key in use, and a new avatar goes one above it. Gaps are not filled:
    // with keys 1, 2 and 5 taken, the new key is 6.
    highest = k;
    if (EqualsNoCase(value, name)) {
      // Any answer but Yes leaves before a file or the ini has been touched.
      if (Message(LoadText(kTextAvatarExists), kMbYesNo, owner) != kIdYes) return 0;
      key = k;
      break;
    }
  }
  // Only a new name needs a free key, so replacing an avatar still works when key 127 is taken.
  if (key < 0 && highest >= kLastAvatarKeyInList) {
    Message(kLimitReached, kMbOk, owner);
    return 0;
  }
  // A replaced avatar keeps its file's spelling.
  const std::string existing =
      key >= 0 ? GetProfileString(ini, kAvatarsSection, std::to_string(key), "", 260) : name;
  const std::string target = ResolveDataPath(avatars, existing + ".bmp");
  // The picture is written before its ini entry, so a failed copy leaves no key naming a picture
  // that was not stored.
  if (avatars.empty() || !WriteFileAtomic(target, bytes)) {
    Message(LoadText(kTextCannotWrite), kMbOk, owner);
    return 0;
  }
  // A replaced avatar already has its entry; only a new one is added to the ini.
  if (key < 0) {
    key = highest + 1;
    if (!WriteProfileString(ini, kAvatarsSection, std::to_string(key), name)) {
      Message(LoadText(kTextCannotWrite), kMbOk, owner);
      return 0;
    }
  }
  return key;
}

// --- the dialog ---

ChooseAvatarDialog::ChooseAvatarDialog(QWidget* owner, int currentKey) : QDialog(owner) {
  setObjectName("245");
  setWindowTitle("Choose avatar");
  auto* layout = new QVBoxLayout(this);
  auto* body = new QHBoxLayout;
  layout->addLayout(body);
  list_ = new QListWidget(this);
  list_->setObjectName("5614");
  body->addWidget(list_, 1);
  auto* side = new QVBoxLayout;
  body->addLayout(side);
  preview_ = new QLabel(this);
  preview_->setObjectName("5613");
  preview_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // 78 x 99, two pixels more each way than an avatar. The black background set below shows
  // wherever the picture does not reach, and fills the label when there is none.
  preview_->setFixedSize(kAvatarWidth + 2, kAvatarHeight + 2);
  preview_->setAutoFillBackground(true);
  QPalette palette = preview_->palette();
  palette.setColor(QPalette::Window, Qt::black);
  preview_->setPalette(palette);
  side->addWidget(preview_);
  auto* load = new QPushButton("&Load", this);
  load->setObjectName("5921");
  // Keeps Enter for OK: an auto-default button would take it over while it has the focus.
  load->setAutoDefault(false);
  side->addWidget(load);
  side->addStretch(1);
  auto* note = new QLabel("(browse for BMP file: 76x97pixels, 24b color)", this);
  note->setObjectName("5534");
  layout->addWidget(note);
  auto* buttons = new QHBoxLayout;
  layout->addLayout(buttons);
  buttons->addStretch(1);
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("1");
  ok->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("2");
  buttons->addWidget(ok);
  buttons->addWidget(cancel);

  connect(list_, &QListWidget::currentRowChanged, this, [this] { DrawPreview(false); });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
  connect(load, &QPushButton::clicked, this, [this] { Load(); });
  connect(ok, &QPushButton::clicked, this, [this] { accept(); });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
  Fill(currentKey);
}

void ChooseAvatarDialog::Fill(int key) {
  // Clearing and refilling the list would fire currentRowChanged along the way. With the signals
  // blocked the preview is drawn once, at the end.
  const QSignalBlocker quiet(list_);
  const int row = FillAvatarList(list_, key);
  // A key that is not listed falls back to the first row, and an empty list to no row.
  list_->setCurrentRow(row >= 0 ? row : (list_->count() > 0 ? 0 : -1));
  // Forced because the row number can be the same while the picture is not: an avatar replaced by
  // Load keeps its row.
  DrawPreview(true);
}

int ChooseAvatarDialog::ChosenKey() const {
  const QListWidgetItem* item = list_->currentItem();
  return item != nullptr ? item->data(Qt::UserRole).toInt() : 0;
}

void ChooseAvatarDialog::DrawPreview(bool force) {
  const int row = list_->currentRow();
  if (!force && row == previewed_) return;
  previewed_ = row;
  QImage picture;
  if (const QListWidgetItem* item = list_->currentItem()) {
    const std::string name = item->text().toStdString();
    // The name comes from the ini, which can be edited by hand, so it is checked before it becomes
    // part of a path. A refused name shows an empty preview.
    if (IsPlainPathComponent(name + ".bmp"))
      picture = ReadAvatarFile(ResolveDataPath(AvatarsFolder(), name + ".bmp"));
  }
  preview_->setPixmap(picture.isNull() ? QPixmap() : QPixmap::fromImage(picture));
}

void ChooseAvatarDialog::Load() {
  const int key = ImportAvatarFile(this);
  // Filling again with the new key both lists the imported avatar and selects it.
  if (key > 0) Fill(key);
}

int ChooseAvatar() {
  UserRecord* user = CurrentUserRecord();
  if (user == nullptr || FixedText(user->name).empty()) return 0;
  ChooseAvatarDialog dialog(WindowBySlot(kMainFrameSlot), user->avatarIndex);
  int result = QDialog::Rejected;
  if (Driver()) {
    // A driver that neither accepts nor rejects the dialog thus counts as Cancel.
    dialog.setResult(QDialog::Rejected);
    Driver()(dialog);
    result = dialog.result();
  } else {
    result = RunModalDialog(&dialog, false);
  }
  const int key = dialog.ChosenKey();
  // Cancel, or OK with no row selected, changes nothing and still answers 1, since the command did
  // run.
  if (result != QDialog::Accepted || key <= 0) return 1;
  user->avatarIndex = key;
  SaveUserRecord(*user);
  // The user's side of the current game shows the new avatar.
  const std::string local = FixedText(user->name);
  if (GameRecord* game = CurrentGame()) {
    // The sides are tested separately, so a user who plays both gets the new avatar on both. The
    // name must match as well as the kind, because the opponent may be human too.
    if (game->white.kind == kHumanPlayer && game->white.name == local) game->whiteAvatar = key;
    if (game->black.kind == kHumanPlayer && game->black.name == local) game->blackAvatar = key;
  }
  PublishGameEvent(nullptr, kEventPlayersChanged);
  return 1;
}

}  // namespace qv
