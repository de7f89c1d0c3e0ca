/*
 * Shows the modal box where the user picks what a pawn becomes and returns the pick as a number.
 * The pick and the pointer to the open dialog live in function-local statics, because a button's
 * click or ClosePromotionDialog sets the result while ChoosePromotionPiece still waits in exec.
 * The dialog ignores Escape and its close box, so ending it takes accept or done.
 */
#include "board/promotion_chooser.h"

#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <filesystem>

#include "app/app_state.h"
#include "game/game_record.h"
#include "gui/dialogs/window_utils.h"
#include "platform/gui_thread.h"
#include "platform/qt/modality.h"

namespace qv {
namespace {

// The GUI thread's alone (checked in the check build).
int& PromotionChoice() {
  QV_ASSERT_GUI_THREAD();
  static int choice = 5;
  return choice;
}
// The GUI thread's alone (checked in the check build).
QPointer<QDialog>& OpenPromotionDialog() {
  QV_ASSERT_GUI_THREAD();
  static QPointer<QDialog> dialog;
  return dialog;
}
// The GUI thread's alone (checked in the check build).
std::function<void(QWidget*)>& PromotionDialogHook() {
  QV_ASSERT_GUI_THREAD();
  static std::function<void(QWidget*)> hook;
  return hook;
}

// Escape and the close box do not end the chooser.
class PromotionDialog : public QDialog {
 public:
  explicit PromotionDialog(QWidget* parent) : QDialog(parent) {}
  // QDialog turns Escape and other cancels into reject, so the empty body keeps the dialog open;
  // accept and done do not pass through here.
  void reject() override {}

 protected:
  void closeEvent(QCloseEvent* event) override { event->ignore(); }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
  }
};

}  // namespace

QImage LoadPromotionPieceBitmap(bool black, int kind, bool pressed) {
  // Kinds start at 1, so '?' only fills index 0. Black, kind 4, pressed gives "bnd.bmp".
  static constexpr char kKinds[] = {'?', 'q', 'r', 'b', 'n'};
  if (kind < 1 || kind > 4) return {};
  const std::string name =
      std::string(1, black ? 'b' : 'w') + kKinds[kind] + (pressed ? 'd' : 'u') + ".bmp";
  const std::filesystem::path path = std::filesystem::path(SkinFolder()) / "MenuData" / name;
  QImage image;
  if (!SkinFolder().empty() && QFile::exists(QString::fromStdString(path.string())))
    image.load(QString::fromStdString(path.string()));
  return image;
}

int ChoosePromotionPiece(QWidget* owner) {
  // The static still holds the last call's pick, so it must be reset first.
  PromotionChoice() = 5;
  PromotionDialog dialog(owner);
  dialog.setWindowTitle("Pawn Promotion");
  OpenPromotionDialog() = &dialog;
  GameRecord* game = CurrentGame();
  const bool black = game != nullptr && game->sideToMove != kWhite;
  struct Button {
    const char* name;
    int kind;
    int x;
  };
  static constexpr Button kButtons[] = {{"N", 4, 10}, {"B", 3, 53}, {"R", 2, 96}, {"Q", 1, 139}};
  // Wide enough for the whole title; the row of buttons stays in the middle.
  constexpr int kRowLeft = 10;
  constexpr int kRowWidth = 139 + 38 - kRowLeft;
  const int width = std::max(139 + 38 + 20, TitleFitWidth(&dialog));
  // When the title needs 257 pixels, the 167-pixel row gets a shift of (257 - 167) / 2 - 10 = 35,
  // which leaves 45 free on either side.
  const int shift = width > 139 + 38 + 20 ? (width - kRowWidth) / 2 - kRowLeft : 0;
  static constexpr const char* kSymbols[2][5] = {{"", "\u2655", "\u2656", "\u2657", "\u2658"},
                                                 {"", "\u265B", "\u265C", "\u265D", "\u265E"}};
  for (const Button& b : kButtons) {
    auto* button = new QPushButton(&dialog);
    button->setObjectName(b.name);
    button->setGeometry(b.x + shift, 10, 38, 43);
    const QImage picture = LoadPromotionPieceBitmap(black, b.kind, false);
    if (!picture.isNull()) {
      button->setIcon(QIcon(QPixmap::fromImage(picture)));
      button->setIconSize(QSize(32, 32));
    } else {
      QFont font = button->font();
      font.setPixelSize(28);
      button->setFont(font);
      button->setText(QString::fromUtf8(kSymbols[black ? 1 : 0][b.kind]));
    }
    const int kind = b.kind;
    QObject::connect(button, &QPushButton::clicked, &dialog, [kind, &dialog] {
      PromotionChoice() = kind;
      dialog.accept();
    });
  }
  dialog.setFixedSize(width, 10 + 43 + 20);
  // The call is queued because exec has not started yet; it runs once the dialog's event loop
  // does.
  if (PromotionDialogHook()) {
    QDialog* raw = &dialog;
    QMetaObject::invokeMethod(
        raw, [raw] { PromotionDialogHook()(raw); }, Qt::QueuedConnection);
  }
  SetModalState(0);
  dialog.exec();
  SetModalState(1);
  // From here on ClosePromotionDialog finds nothing open and returns 0.
  OpenPromotionDialog() = nullptr;
  return PromotionChoice();
}

int ClosePromotionDialog() {
  if (OpenPromotionDialog().isNull()) return 0;
  // Set before done, because ChoosePromotionPiece reads the choice as soon as exec returns. The
  // dialog is ended with done since its reject does nothing.
  PromotionChoice() = 5;
  OpenPromotionDialog()->done(QDialog::Accepted);
  return 1;
}

void SetPromotionDialogHook(std::function<void(QWidget*)> hook) {
  PromotionDialogHook() = std::move(hook);
}

}  // namespace qv
