/*
 * Lets the user pick a skin by its display name, with a preview, and switches to it once the
 * dialog has closed with OK. Each list item carries its ini file name as user data, and both the
 * preview and the final choice read it from the current item, so the sorted row order never has to
 * match the order of the files.
 */
#include "gui/skin/skin_chooser.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/app_state.h"
#include "app/settings.h"
#include "gui/dialogs/message_box.h"
#include "gui/skin/gui_skin.h"
#include "gui/skin/skin_files.h"
#include "gui/skin/skin_frame.h"
#include "platform/native_path.h"

namespace qv {

// Returns 0 only when the folder has no ini file; it is 1 even if none of them has a name and the
// list stays empty.
int FillSkinList(QListWidget* list) {
  // Sorting places each item by its display name as it is added, so the file name is attached
  // before that.
  list->setSortingEnabled(true);
  const QDir folder(QString::fromStdString(SkinFolder()));
  const QStringList files = folder.entryList({"*.ini"}, QDir::Files, QDir::Name | QDir::IgnoreCase);
  if (files.isEmpty()) return 0;
  for (const QString& file : files) {
    const std::string name = ReadSkinProperty(file.toStdString(), "name");
    if (name.empty()) continue;
    auto* item = new QListWidgetItem(QString::fromStdString(name));
    item->setData(Qt::UserRole, file);
    list->addItem(item);
  }
  return 1;
}

SkinChooserDialog::SkinChooserDialog(QWidget* owner) : QDialog(owner) {
  setWindowTitle("Choose skin");
  list_ = new QListWidget(this);
  preview_ = new QLabel(this);
  preview_->setMinimumSize(138, 98);
  preview_->setAlignment(Qt::AlignCenter);
  auto* note = new QLabel(this);  // stays empty
  auto* ok = new QPushButton("&OK", this);
  auto* cancel = new QPushButton("&Cancel", this);
  ok->setDefault(true);
  auto* top = new QHBoxLayout;
  top->addWidget(list_, 1);
  top->addWidget(preview_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(note);
  layout->addLayout(buttons);

  FillSkinList(list_);
  // The row of the current skin: its display name as a prefix, searched from the
  // second row on, wrapping to the first.
  const QString current = QString::fromStdString(ReadSkinProperty(CurrentSkinFile(), "name"));
  const int rows = list_->count();
  // With three rows the order is 1, 2, 0; with one row it is just 0, and an empty list never
  // reaches the modulo. An empty name is kept out because every text starts with it.
  for (int i = 1; i <= rows && !current.isEmpty(); ++i) {
    const int row = i % rows;
    if (list_->item(row)->text().startsWith(current, Qt::CaseInsensitive)) {
      list_->setCurrentRow(row);
      break;
    }
  }
  // Called directly because the row signal is not connected yet, and with no row selected it would
  // not fire at all.
  DrawSkinPreview();
  connect(list_, &QListWidget::currentRowChanged, this, [this] { DrawSkinPreview(); });
  // Goes through the button, so a double click passes the same check as OK.
  connect(list_, &QListWidget::itemDoubleClicked, this, [ok] { ok->click(); });
  connect(ok, &QPushButton::clicked, this, [this] {
    if (chosenSkin().empty()) {
      reject();  // no row chosen
    } else {
      accept();
    }
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  ApplySkinFrame(this, FrameKind::kDialog);
}

// The ini file name within the skin folder, as ApplySkin takes it; empty when no row is current.
std::string SkinChooserDialog::chosenSkin() const {
  const QListWidgetItem* item = list_->currentItem();
  return item == nullptr ? std::string() : item->data(Qt::UserRole).toString().toStdString();
}

void SkinChooserDialog::DrawSkinPreview() {
  const int row = list_->currentRow();
  // Skips reloading the picture for the row already shown. Row -1 is always drawn, so the black
  // box appears even on the first call.
  if (row == cachedRow_ && row >= 0) return;
  cachedRow_ = row;
  QImage image;
  if (row >= 0) {
    const std::string bmp = ReadSkinProperty(chosenSkin(), "previewbmp");
    const std::string path = bmp.empty() ? std::string() : SkinFolderFile(bmp);
    if (!path.empty()) image = QImage(QString::fromStdString(path));
  }
  if (image.isNull()) {
    QPixmap black(136, 96);
    black.fill(Qt::black);
    preview_->setPixmap(black);
  } else {
    // One pixel more on each side: a 200 by 150 picture gets a 202 by 152 label.
    preview_->setFixedSize(image.width() + 2, image.height() + 2);
    preview_->setPixmap(QPixmap::fromImage(image));
  }
}

// Returns 2 when the dialog is cancelled or no row is chosen, else 1, even if the skin was refused
// and the message shown. Picking the current skin again ends silently.
int ChooseSkin(QWidget* owner) {
  SkinChooserDialog dialog(owner);
  if (dialog.exec() != QDialog::Accepted) return 2;
  const std::string skin = dialog.chosenSkin();
  if (ApplySkin(skin, 1) == SkinChange::kBroken)
    ShowMessageBox("The skin \"" + skin + "\" could not be loaded. The current skin stays.", kMbOk);
  return 1;
}

}  // namespace qv
