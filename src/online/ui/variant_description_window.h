// The "Chess Variant Description" tool window (slot 50) of the online and LAN
// rooms: one read-only text filling the window, the rules of the variant the
// table plays. It is made with the other tool windows at start-up and goes
// with them; the room's menu update fills and shows it when a variant game
// begins (command 40505 "Variant Description" then checked). Its close box
// hides it and takes the check off the command. Main thread only.
#pragma once

#include <QWidget>

class QPlainTextEdit;

namespace qv {

inline constexpr int kVariantDescriptionText = 5920;

class VariantDescriptionWindow : public QWidget {
 public:
  explicit VariantDescriptionWindow(QWidget* parent);
  ~VariantDescriptionWindow() override;
  QPlainTextEdit* Text() const { return text_; }

 protected:
  bool event(QEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  QPlainTextEdit* text_;
};

void CreateVariantDescriptionWindow(QWidget* parent);
void DestroyVariantDescriptionWindow();
VariantDescriptionWindow* TheVariantDescriptionWindow();

// The description of variant type (1-16) in the window, which is shown and
// its command checked; false for ordinary chess or a type without one.
bool ShowVariantDescription(int type);

// Makes and destroys the window with the tool windows.
void InstallVariantDescriptionWindow();

}  // namespace qv
