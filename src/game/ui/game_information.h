// The Game Information dialog: the game's tags, its players and its result,
// shown read-only or for editing.
#pragma once

#include <QDialog>

#include <map>
#include <string>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace qv {

struct GameRecord;

// Runs the modal dialog over the main window; editable lets the user change the tags.
void ShowGameInformation(GameRecord* game, bool editable);

// The date field's label: "Date" with the form of the date shown, year.month.day
// for a date with a dot (as PGN writes it), else month-day-year (as the program does).
std::string DateLabelText(const std::string& date);

// Dialog 113 "Game Information". Controls by their ids: title 1501, White's
// name 1502 (kind label 1503), title 2113, ELO 2117, country 2122; Black's name
// 1504 (kind label 1505), title 2115, ELO 2120, country 2125; event 1507,
// round 2143, site 1506, date 1508, annotator 2147, ECO 2145, remarks 2134;
// results 1512 not over, 1509 White won, 1511 draw, 1510 Black won; OK 1 and
// Cancel 2.
class GameInformationDialog : public QDialog {
  Q_OBJECT

 public:
  GameInformationDialog(GameRecord* game, bool editable, QWidget* owner);

  QLineEdit* Edit(int id) const;
  QLabel* KindLabel(int id) const;
  QPlainTextEdit* RemarksEdit() const { return remarks_; }
  QRadioButton* ResultButton(int id) const;
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }

  // OK: stores the fields and closes, or refuses a name change that is not
  // the user's to make and stays open.
  void Accept();

 private:
  void Fill();
  // False after the refusal of a name change of that side.
  bool NameAllowed(int side);

  GameRecord* game_;
  bool editable_;
  std::map<int, QLineEdit*> edits_;
  std::map<int, QLabel*> kindLabels_;
  std::map<int, QRadioButton*> results_;
  QPlainTextEdit* remarks_ = nullptr;
  QLabel* dateLabel_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace qv
