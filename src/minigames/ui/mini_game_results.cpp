/*
 * Shows the modeless windows that end a level and turns their buttons into calls on a shared set
 * of actions. OpenMiniGameResult() replaces a window of the same game and outcome and keeps the
 * new one in a list of weak pointers, from which it is removed when a button closes it. The
 * actions have to be set before a window opens, because its figures and the main button's text are
 * fetched while it is built.
 */
#include "minigames/ui/mini_game_results.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdlib>

#include "app/text_table.h"
#include "minigames/mini_game.h"
#include "minigames/ui/mini_game_windows.h"
#include "platform/gui_thread.h"
#include "shell/main_frame.h"

namespace qv {
namespace {

// The GUI thread's alone (checked in the check build).
std::vector<QPointer<MiniGameResultDialog>>& ShownResultDialogs() {
  QV_ASSERT_GUI_THREAD();
  static std::vector<QPointer<MiniGameResultDialog>> open;
  return open;
}

// The victory messages drawn from: Ruzir Idazodudi's four, Vazoredid Iraza's
// ten; the others have one.
struct MessageRange {
  int type;
  int first;
  int count;
};
// A range runs from first to first + count - 1, so these are texts 60164 to 60167 and 908 to 917.
constexpr MessageRange kVictoryTexts[] = {{kMiniGameChainReactions, 60164, 4},
                                          {kMiniGameMinefieldChess, 908, 10}};

std::string VictoryMessage(int type) {
  for (const MessageRange& range : kVictoryTexts)
    if (range.type == type) {
      const auto& random = TheResultActions().random;
      // The remainder picks within the range: a draw of 13 for kMiniGameMinefieldChess gives 908 +
      // 3, text 911.
      const int n = random ? random() : std::rand();
      return LoadText(range.first + (n < 0 ? -n : n) % range.count);
    }
  return "Congratulations \u2013 you won.";
}

std::string DefeatMessage(int type) {
  switch (type) {
    case kMiniGameChainReactions:
      return "Commiserations - you failed to achieve the target chains.";
    case kMiniGamePathFinder:
      return "Commiserations - the snake did not reach its length.";
    case kMiniGameMinefieldChess:
      return "Commiserations - a mine has ended this level.";
    default:
      return "Commiserations - you failed to achieve the target score";
  }
}

// Entries whose window has already been deleted are dropped along with the given one.
void Forget(MiniGameResultDialog* dialog) {
  std::erase_if(ShownResultDialogs(), [dialog](const QPointer<MiniGameResultDialog>& open) {
    return open.isNull() || open.data() == dialog;
  });
}

}  // namespace

ResultActions& TheResultActions() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static ResultActions actions;
  return actions;
}

void SetResultActions(ResultActions actions) {
  TheResultActions() = std::move(actions);
}

MiniGameResultDialog::MiniGameResultDialog(int type, int outcome, QWidget* parent)
    : QDialog(parent), type_(type), outcome_(outcome) {
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  // Every outcome other than kResultVictory is shown as a defeat.
  const bool won = outcome == kResultVictory;
  setObjectName(won ? "miniGameVictory" : "miniGameDefeat");
  setWindowTitle(QString::fromStdString(MiniGameName(type) + (won ? " - Victory" : " - Defeated")));
  auto* layout = new QVBoxLayout(this);
  message_ =
      new QLabel(QString::fromStdString(won ? VictoryMessage(type) : DefeatMessage(type)), this);
  message_->setObjectName("message");
  message_->setWordWrap(true);
  layout->addWidget(message_);
  if (const auto& figures = TheResultActions().figures) {
    auto* grid = new QGridLayout;
    int row = 0;
    for (const auto& [label, value] : figures(type, outcome)) {
      grid->addWidget(new QLabel(QString::fromStdString(label), this), row, 0);
      auto* shown = new QLabel(QString::fromStdString(value), this);
      // The value labels are named "figure0", "figure1" and so on, in the order the rows are
      // supplied.
      shown->setObjectName(QStringLiteral("figure%1").arg(row));
      grid->addWidget(shown, row++, 1);
    }
    layout->addLayout(grid);
  }
  auto* buttons = new QHBoxLayout;
  const auto& allWon = TheResultActions().allLevelsWon;
  // allLevelsWon is asked after a victory only; without that action the button reads "Next Level".
  const QString mainText =
      !won ? QStringLiteral("Retry")
           : (allWon && allWon(type) ? QStringLiteral("Finish") : QStringLiteral("Next Level"));
  main_ = new QPushButton(mainText, this);
  main_->setObjectName("main");
  main_->setDefault(true);
  quit_ = new QPushButton("Quit", this);
  quit_->setObjectName("quit");
  buttons->addWidget(main_);
  buttons->addStretch(1);
  buttons->addWidget(quit_);
  layout->addLayout(buttons);
  // The caption names the game and the outcome; the title bar would cut it
  // short on a window only as wide as its two buttons. The allowance covers
  // the title bar's icon and buttons.
  constexpr int kTitleBarAllowance = 120;
  setMinimumWidth(fontMetrics().horizontalAdvance(windowTitle()) + kTitleBarAllowance);
  connect(main_, &QPushButton::clicked, this, &MiniGameResultDialog::onMain);
  connect(quit_, &QPushButton::clicked, this, &MiniGameResultDialog::onQuit);
}

void MiniGameResultDialog::onMain() {
  const auto& action =
      outcome_ == kResultVictory ? TheResultActions().nextLevel : TheResultActions().retry;
  // The window stays while the next level cannot be made.
  if (action && !action(type_)) return;
  Forget(this);
  // Closed without passing through reject(), which is Quit.
  hide();
  // Deletion waits for the event loop, because this runs inside the clicked signal of the window's
  // own button.
  deleteLater();
}

void MiniGameResultDialog::onQuit() {
  // Taken off the list before the quit action runs, so a CloseResultDialogs() made from there
  // passes over this window.
  Forget(this);
  if (const auto& quit = TheResultActions().quit) quit();
  // The base class is named on purpose: the reject() of this class calls onQuit() and would
  // recurse without end.
  QDialog::reject();
}

// Escape and the title bar's close button arrive here, so both count as Quit.
void MiniGameResultDialog::reject() {
  onQuit();
}

MiniGameResultDialog* OpenMiniGameResult(int type, int outcome) {
  // A window for another game or the other outcome stays open. The matching one is hidden, not
  // closed, so that its quit action does not run.
  std::erase_if(ShownResultDialogs(), [type, outcome](const QPointer<MiniGameResultDialog>& open) {
    if (open.isNull()) return true;
    if (open->type() != type || open->outcome() != outcome) return false;
    open->hide();
    open->deleteLater();
    return true;
  });
  auto* dialog = new MiniGameResultDialog(type, outcome, TheMainFrame());
  ShownResultDialogs().emplace_back(dialog);
  dialog->show();
  dialog->raise();
  return dialog;
}

void CloseResultDialogs() {
  // Hiding and deferred deletion leave the list unchanged during the loop, and reject() is
  // bypassed, so no quit action is called.
  for (const auto& open : ShownResultDialogs())
    if (!open.isNull()) {
      open->hide();
      open->deleteLater();
    }
  ShownResultDialogs().clear();
}

std::vector<MiniGameResultDialog*> OpenResultDialogs() {
  std::vector<MiniGameResultDialog*> list;
  // Hidden windows may still be waiting for deletion and are left out. The returned pointers do
  // not own the windows and should not be kept.
  for (const auto& open : ShownResultDialogs())
    if (!open.isNull() && open->isVisible()) list.push_back(open.data());
  return list;
}

}  // namespace qv
