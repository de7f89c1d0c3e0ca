// "Choose avatar" (Options > Avatar...): the current user picks a numbered
// avatar or brings in a picture of their own with "&Load", which copies a
// 76 x 97 24-bit bitmap into the avatars folder and lists it in
// "Avatars.ini". The chosen key goes into the user's record and onto the
// user's side of the current game.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QListWidget;

namespace qv {

inline constexpr int kLastAvatarKeyInList = 127;

// Fills the list with keys 1..127 of [Avatars] (text the name, data the key);
// answers the row of selectKey, -1 when it is not listed.
int FillAvatarList(QListWidget* list, int selectKey);

// The "&Load" button of the avatar dialogs: asks for a bitmap file and imports
// it. Answers the key of the imported avatar, 0 when nothing was imported.
// The avatar's name is the file's name without its extension (at most 30
// characters) and must be a plain file name; a name already listed is
// replaced after a Yes; a copy that fails is reported and lists nothing.
int ImportAvatarFile(QWidget* owner);

// The menu command: 0 only without a current user.
int ChooseAvatar();

class ChooseAvatarDialog : public QDialog {
  Q_OBJECT

 public:
  ChooseAvatarDialog(QWidget* owner, int currentKey);

  QListWidget* List() const { return list_; }
  QLabel* Preview() const { return preview_; }
  // The key of the selected row, 0 with none.
  int ChosenKey() const;
  // The "&Load" button.
  void Load();
  // Draws the selected avatar when the selection changed (or when forced).
  void DrawPreview(bool force);

 private:
  void Fill(int key);

  QListWidget* list_ = nullptr;
  QLabel* preview_ = nullptr;
  int previewed_ = -1;
};

// Tests: called with the open dialog instead of running it modally.
void SetChooseAvatarDriver(std::function<void(ChooseAvatarDialog&)> driver);

}  // namespace qv
