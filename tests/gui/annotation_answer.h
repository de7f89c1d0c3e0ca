// Answers the next Annotation Type dialog as a user would: once the dialog is
// up, the test's act runs on it (clicking a choice and OK, or Cancel). An
// answer that finds no dialog up records that and does nothing.
#pragma once

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <functional>

#include "gui/clipboard/annotation_type.h"

namespace qv {

class AnnotationAnswer {
 public:
  explicit AnnotationAnswer(std::function<void(AnnotationTypeDialog&)> act) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this, act = std::move(act)] {
      auto* dialog = qobject_cast<AnnotationTypeDialog*>(QApplication::activeModalWidget());
      seen_ = dialog != nullptr;
      if (dialog != nullptr) act(*dialog);
    });
    timer_.start(0);
  }

  bool Seen() const { return seen_; }

 private:
  QTimer timer_;
  bool seen_ = false;
};

// The act that checks the choice of a comment set (-1 to 2) and presses OK.
inline std::function<void(AnnotationTypeDialog&)> ChooseAnnotation(int set) {
  return [set](AnnotationTypeDialog& dialog) {
    dialog.Choice(set)->click();
    dialog.OkButton()->click();
  };
}

}  // namespace qv
