// The question which comment set goes into a copied, printed or saved game:
// the "Annotation Type" dialog.
#pragma once

#include <QDialog>

#include <array>
#include <functional>

class QPushButton;
class QRadioButton;

namespace qv {

// The answers: the comment set of the checked choice, -1 "None", 0 "Player",
// 1 "Auto-Annotation", 2 "Analysis"; -2 for Cancel.
inline constexpr int kAnnotationNone = -1;
inline constexpr int kAnnotationCancelled = -2;

// The dialog: the prompt, the four choices ("None" checked first), OK and Cancel.
class AnnotationTypeDialog : public QDialog {
  Q_OBJECT

 public:
  explicit AnnotationTypeDialog(QWidget* owner);

  // The comment set of the checked choice (-1 to 2).
  int ChosenSet() const;
  // The choice of a comment set -1 to 2 (null for any other value).
  QRadioButton* Choice(int set) const;
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }

 private:
  std::array<QRadioButton*, 4> choices_{};
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

// Runs the dialog modally over the owner (the game pauses meanwhile) and
// answers the chosen comment set, or -2 when the user cancelled or closed it.
int AskAnnotationType(QWidget* owner);

// For tests that are not about the question: an installed asker answers in
// place of the dialog. The program never installs one.
void SetAnnotationTypeAsker(std::function<int(QWidget* owner)> asker);

}  // namespace qv
