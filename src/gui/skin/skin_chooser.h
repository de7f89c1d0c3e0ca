// The "Choose skin" dialog: lists the skins of the skin folder by their display
// names, shows the selected skin's preview and applies the chosen one.
#pragma once

#include <QDialog>

class QLabel;
class QListWidget;

namespace qv {

// Adds one row per named skin main ini of the skin folder (the row keeps the
// file name); 0 when the folder holds no ini file.
int FillSkinList(QListWidget* list);

class SkinChooserDialog : public QDialog {
  Q_OBJECT

 public:
  explicit SkinChooserDialog(QWidget* owner);

  // The file of the selected row, "" when none.
  std::string chosenSkin() const;
  QListWidget* list() const { return list_; }
  QLabel* preview() const { return preview_; }

 private:
  void DrawSkinPreview();

  QListWidget* list_;
  QLabel* preview_;
  int cachedRow_ = -1;
};

// Runs the dialog; after OK the chosen skin is applied (a skin that cannot be
// used is refused with a notice). Answers 1 after OK, else 2.
int ChooseSkin(QWidget* owner);

}  // namespace qv
