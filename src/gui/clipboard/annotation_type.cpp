#include "gui/clipboard/annotation_type.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/text_table.h"
#include "platform/gui_thread.h"
#include "platform/qt/modality.h"

namespace qv {
namespace {

// Texts of the four choices, in comment-set order from "None" (-1) on.
constexpr int kChoiceTexts[4] = {471, 472, 473, 474};
const char* const kChoiceFallbacks[4] = {"None", "Player", "Auto-Annotation", "Analysis"};

std::function<int(QWidget*)>& Asker() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static std::function<int(QWidget*)> asker;
  return asker;
}

QString ChoiceText(int index) {
  const std::string text = LoadText(kChoiceTexts[index]);
  return QString::fromStdString(text.empty() ? kChoiceFallbacks[index] : text);
}

}  // namespace

AnnotationTypeDialog::AnnotationTypeDialog(QWidget* owner) : QDialog(owner) {
  setObjectName("REQUEST_ANNOTATION_DLG");
  setWindowTitle(QStringLiteral("Annotation Type"));
  // Wide enough that a window manager's title bar shows the whole caption.
  setMinimumWidth(fontMetrics().horizontalAdvance(windowTitle()) * 2 + 120);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Choose game annotation type."), this));
  auto* group = new QButtonGroup(this);
  for (int i = 0; i < 4; ++i) {
    auto* choice = new QRadioButton(ChoiceText(i), this);
    group->addButton(choice, i - 1);
    layout->addWidget(choice);
    choices_[static_cast<std::size_t>(i)] = choice;
  }
  choices_[0]->setChecked(true);
  auto* buttons = new QDialogButtonBox(this);
  ok_ = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
  cancel_ = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
  ok_->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

int AnnotationTypeDialog::ChosenSet() const {
  for (int i = 0; i < 4; ++i)
    if (choices_[static_cast<std::size_t>(i)]->isChecked()) return i - 1;
  return kAnnotationNone;
}

QRadioButton* AnnotationTypeDialog::Choice(int set) const {
  if (set < -1 || set > 2) return nullptr;
  return choices_[static_cast<std::size_t>(set + 1)];
}

int AskAnnotationType(QWidget* owner) {
  if (Asker()) return Asker()(owner);
  AnnotationTypeDialog dialog(owner);
  if (RunModalDialog(&dialog, true) != QDialog::Accepted) return kAnnotationCancelled;
  return dialog.ChosenSet();
}

void SetAnnotationTypeAsker(std::function<int(QWidget* owner)> asker) {
  Asker() = std::move(asker);
}

}  // namespace qv
