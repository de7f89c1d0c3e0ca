// The Sound options dialog ("Quorvane Sounds", Options > Sound...): how moves
// sound, which spoken commentary plays by itself, and which event sounds are
// on. It edits the sound switches of the settings record in memory; the
// settings code saves them with the user's other settings.
#pragma once

#include <QDialog>

class QAbstractButton;
class QTabWidget;

namespace qv {

struct AppSettings;

class SoundOptionsDialog : public QDialog {
  Q_OBJECT

 public:
  SoundOptionsDialog(QWidget* owner, AppSettings* settings);

  QTabWidget* Tabs() const { return tabs_; }
  // The page (0 "Piece Movement", 1 "Voice", 2 "Effects") and a control of it by id.
  QWidget* Page(int page) const;
  QAbstractButton* Control(int page, int id) const;

  void accept() override;

 private:
  AppSettings* settings_;
  QTabWidget* tabs_ = nullptr;
  QWidget* pages_[3] = {};
};

// Runs the dialog modally over the owner (the game pauses meanwhile) when the
// settings exist; answers 0.
int ShowSoundOptions(QWidget* owner);

}  // namespace qv
