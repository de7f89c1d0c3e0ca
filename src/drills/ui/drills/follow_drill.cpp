#include "drills/ui/drills/follow_drill.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/common_utils.h"
#include "app/text_table.h"
#include "board/board_view.h"
#include "chess/notation.h"
#include "drills/memory_drill_positions.h"
#include "drills/ui/drills/drill_starts.h"
#include "drills/ui/drills/memory_drill.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "game/pgn_reader.h"
#include "gui/dialogs/message_box.h"
#include "gui/dialogs/window_utils.h"
#include "lessons/room_games.h"
#include "lessons/ui/curriculum/curriculum_window.h"
#include "lessons/ui/rooms/lesson_room_parts.h"
#include "shell/room_system.h"
#include "shell/sound/event_sounds.h"

namespace qv {
namespace {

constexpr int kTextFollowInstructions = 432;
constexpr int kTextWhitesMove = 600;
constexpr int kTextBlacksMove = 601;
constexpr int kCommandOk = 1;
constexpr int kCommandCancel = 2;
constexpr std::uint32_t kWholeCamera = 0xFFFFFF;

// A line of random legal moves from the initial position, for when no
// classic game is long enough.
GameRecord* RandomLine(int plies, const RandomBelowFn& random) {
  GameRecord* game = NewExerciseGame();
  if (game == nullptr) return nullptr;
  for (int i = 0; i < plies; ++i) {
    MoveList moves;
    GenerateLegalMoves(game->board, moves, game->sideToMove);
    if (moves.count == 0) break;
    const MoveRecord move = moves[random(moves.count)];
    AddMove(game, &move);
  }
  GoToPly(game, 0);
  return game;
}

// The game whose moves are read out, its cursor at the start.
GameRecord* ChooseFollowGame(int plies) {
  const RandomBelowFn random = [](int n) { return RandomBelow(n); };
  ClosePgnIndex();
  int count = 0;
  GameRecord* game = nullptr;
  if (OpenPgnIndex(ClassicGamesPath(), count) == kPgnReadOk)
    game = DrawClassicGame(plies, count, random);
  ClosePgnIndex();
  if (game != nullptr) return game;
  ShowMessageBox(kNoFittingClassicGameText, kMbOk);
  return RandomLine(plies, random);
}

}  // namespace

FollowGameDialog::FollowGameDialog(QWidget* owner, GameRecord* game, int plies)
    : QDialog(owner, Qt::Tool), game_(game), plies_(plies) {
  setObjectName("IDD_BLINDFOLD_DRILL");
  setWindowTitle(tr("Follow the Game Drill"));
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  move_ = new QLabel(this);
  move_->setObjectName("301");
  QFont font = move_->font();
  font.setPointSize(10);
  font.setWeight(QFont::DemiBold);
  move_->setFont(font);
  move_->setMinimumWidth(220);
  ok_ = new QPushButton(tr("OK"), this);
  ok_->setObjectName("1");
  ok_->setDefault(true);
  cancel_ = new QPushButton(tr("Cancel"), this);
  cancel_->setObjectName("2");
  connect(ok_, &QPushButton::clicked, this, [this] { Command(kCommandOk); });
  connect(cancel_, &QPushButton::clicked, this, [this] { Command(kCommandCancel); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(move_);
  layout->addLayout(buttons);

  if (BoardView* view = ExerciseBoardView()) {
    savedHighlight_ = view->Options()->highlightMoves;
    view->Options()->highlightMoves = 0;
    view->ClearLastMoveHighlights();
    view->UpdateCamera(kWholeCamera);
  }
  AnnounceNext();
  ok_->setFocus();
}

FollowGameDialog::~FollowGameDialog() {
  if (BoardView* view = ExerciseBoardView()) {
    view->Options()->highlightMoves = savedHighlight_;
    view->ClearLastMoveHighlights();
    view->UpdateCamera(kWholeCamera);
  }
  if (ClassicDrillWindow() == this) SetClassicDrillWindow(nullptr);
  DestroyGame(game_);
}

QWidget* FollowGameDialog::Control(int id) const {
  if (id == kFollowDrillMoveText) return move_;
  if (id == kCommandOk) return ok_;
  if (id == kCommandCancel) return cancel_;
  return nullptr;
}

void FollowGameDialog::Command(int id) {
  if (finished_) return;
  if (id == kCommandOk) {
    AnnounceNext();
  } else if (id == kCommandCancel) {
    finished_ = true;
    SetClassicDrillWindow(nullptr);
    ShowCurriculumWindow(true);
    close();
  }
}

void FollowGameDialog::reject() {
  Command(kCommandCancel);
}

void FollowGameDialog::AnnounceNext() {
  if (announced_ < plies_) {
    const Board88 before = game_->board;
    const int mover = game_->sideToMove;
    const MoveRecord* move = StepForward(game_);
    if (move != nullptr) {
      SpeakMove(*move, before, mover);
      const std::string text = MoveToText(before, *move, mover, 0);
      const int heading = announced_ % 2 == 0 ? kTextWhitesMove : kTextBlacksMove;
      move_->setText(QString::fromStdString(LoadText(heading) + text));
      ++announced_;
      return;
    }
    // A game shorter than promised ends the reading where it ends.
  }
  finished_ = true;
  SetRecreationTarget(game_->board, game_->sideToMove);
  OpenRecreationDialog(2);
  close();
}

void StartFollowGameDrill(QWidget* owner, int level) {
  ShowMessageBox(LoadText(kTextFollowInstructions), kMbOk);
  SetClassicDrillWindow(nullptr);
  const int plies = FollowDrillPlies(level, [](int n) { return RandomBelow(n); });
  GameRecord* game = ChooseFollowGame(plies);
  if (game == nullptr) {
    ShowCurriculumWindow(true);
    return;
  }
  // The room's board shows the starting position; the moves stay with the
  // dialog, so that no window of the room can give them away.
  GameRecord* start = NewExerciseGame();
  const int room = CurrentRoomId() == kRoomKidsAcademy ? kRoomKidsAcademy : kRoomAcademy;
  GameRecord* live = start != nullptr ? StartLessonRoomGame(room, start) : nullptr;
  if (start != nullptr) DestroyGame(start);
  if (live == nullptr) {
    DestroyGame(game);
    ShowCurriculumWindow(true);
    return;
  }
  auto* dialog = new FollowGameDialog(owner != nullptr ? owner : MainWindow(), game, plies);
  SetClassicDrillWindow(dialog);
  dialog->show();
}

}  // namespace qv
