#include "mentor/ui/windows/solve_for_mate.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdlib>

#include "app/text_table.h"
#include "game/chess_clock.h"
#include "game/engine/engine_player.h"
#include "game/engine/mentor_tasks.h"
#include "game/game_cursor.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "game/submit_move.h"
#include "gui/dialogs/window_utils.h"
#include "platform/gui_thread.h"
#include "platform/qt/app_event.h"
#include "platform/qt/modality.h"
#include "shell/main_frame.h"
#include "shell/sound/voice_requests.h"

namespace qv {

const SolveNews* SolveNewsOf(AppMessageEvent& event) {
  return MessagePayload<const SolveNews>(event, WM_QV_SOLVESTATE);
}

namespace {

constexpr int kMateFoundText = 587;
constexpr int kNoMateText = 609;
constexpr int kMateInOneNotFoundText = 59987;
constexpr int kMateNotFoundText = 59988;
constexpr int kSearchingText = 59989;
// Scores beyond this are mates.
constexpr int kMateScore = 9099;
constexpr int kMaxWidth = 600;
constexpr int kMaxHeight = 500;

QPointer<SolveForMateWindow>& Window() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static QPointer<SolveForMateWindow> window;
  return window;
}

std::string& Accumulated() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static std::string text;
  return text;
}

std::string TableText(int id, const char* fallback) {
  std::string text = LoadText(id);
  return text.empty() ? std::string(fallback) : text;
}

// The table's text with its "%d" places filled in order; the text is never
// used as a format of its own.
std::string Filled(const std::string& format, std::initializer_list<long long> values) {
  std::string out;
  auto value = values.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 'd' &&
        value != values.end()) {
      out += std::to_string(*value++);
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

// The text area wants line breaks, not the table's CR LF.
QString Shown(const std::string& text) {
  QString shown = QString::fromStdString(text);
  shown.replace("\r\n", "\n");
  return shown;
}

// The line played out ends in checkmate.
bool EndsInMate(const GameRecord* game, std::vector<MoveRecord> line) {
  if (line.empty()) return false;
  Board88 board = game->board;
  int side = game->sideToMove;
  for (MoveRecord& move : line) {
    MakeMove(move, board);
    side = OtherSide(side);
  }
  MoveList replies;
  GenerateLegalMoves(board, replies, side);
  return replies.count == 0 && IsInCheck(board, side);
}

}  // namespace

int SolveForMateBoardFilter(BoardWindow*, std::uint32_t event, std::uintptr_t, std::intptr_t,
                            std::intptr_t) {
  return event == WM_QV_GAMECHANGED ? 0 : 1;
}

SolveForMateWindow::SolveForMateWindow(GameRecord* game, QWidget* owner) : QDialog(owner) {
  setObjectName("142");
  setWindowTitle("Solve For Mate");
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  setSizeGripEnabled(true);
  setMaximumSize(kMaxWidth, kMaxHeight);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(8, 6, 8, 6);
  text_ = new QPlainTextEdit(this);
  text_->setObjectName(QString::number(kSolveTextId));
  text_->setReadOnly(true);
  text_->setMinimumSize(280, 120);
  layout->addWidget(text_, 1);
  pane_ = new QWidget(this);
  pane_->setObjectName(QString::number(kSolvePaneId));
  auto* buttons = new QWidget(pane_);
  buttons->setObjectName("143");
  auto* paneLayout = new QVBoxLayout(pane_);
  paneLayout->setContentsMargins(0, 0, 0, 0);
  paneLayout->addWidget(buttons);
  auto* column = new QVBoxLayout(buttons);
  column->setContentsMargins(0, 0, 0, 0);
  move_ = new QPushButton("Move", buttons);
  move_->setObjectName(QString::number(kSolveMoveId));
  move_->setAutoDefault(false);
  cancel_ = new QPushButton("Cancel", buttons);
  cancel_->setObjectName(QString::number(kSolveCancelId));
  cancel_->setAutoDefault(false);
  column->addWidget(move_);
  column->addWidget(cancel_);
  column->addStretch();
  pane_->hide();
  layout->addWidget(pane_);
  limit_ = new QTimer(this);
  limit_->setSingleShot(true);
  limit_->setInterval(kOutsideMentorMateLimitMs);
  connect(limit_, &QTimer::timeout, this, [this] { GiveUp(); });
  connect(move_, &QPushButton::clicked, this, [this] { PlayNextMove(); });
  connect(cancel_, &QPushButton::clicked, this,
          [this] { PostAppMessage(this, WM_QV_SOLVESTATE, kSolveClose, 0); });

  if (game == nullptr) return;
  guid_ = game->guid;
  // The engine answers are not held here: the mentor's come through the same
  // queue, and the solving itself stops the player engines.
  clockWasPaused_ = IsClockPaused(*game);
  online_ = (game->flags & kOnlineGame) != 0;
  if (!clockWasPaused_ && !online_) PauseClock(*game);
  SetModalState(0);
  StopVoice();
  view_ = CurrentBoardView();
  if (view_ != nullptr) {
    savedHandler_ = view_->EventHandler();
    savedData_ = view_->EventHandlerData();
    view_->SetEventHandler(SolveForMateBoardFilter, 0);
  }
  setUp_ = true;
}

SolveForMateWindow::~SolveForMateWindow() {
  Finish();
}

GameRecord* SolveForMateWindow::Game() const {
  return setUp_ ? GameByGuid(guid_) : nullptr;
}

void SolveForMateWindow::StartMateSearch() {
  GameRecord* game = Game();
  if (game == nullptr) return;
  PostAppMessage(this, WM_QV_SOLVESTATE, kSolveShowPane, 0);
  line_.clear();
  next_ = 0;
  depth_ = 0;
  nodes_ = 0;
  QPointer<SolveForMateWindow> self(this);
  const SolveWindow receiver = [self](std::uintptr_t state, const SolveNews& news) {
    if (self) SendAppMessageWith(self.data(), WM_QV_SOLVESTATE, news, state);
  };
  searching_ = StartMateSolving(game, receiver) == 1;
  if (!searching_) return;
  ownMentor_ = IsOwnEngine(&game->mentor);
  if (!ownMentor_) limit_->start();
}

bool SolveForMateWindow::event(QEvent* event) {
  if (event->type() != AppMessageEvent::EventType()) return QDialog::event(event);
  auto* message = static_cast<AppMessageEvent*>(event);
  if (message->id() != WM_QV_SOLVESTATE) return QDialog::event(event);
  message->setResult(1);
  if (finished_) return true;
  switch (message->wParam()) {
    case kSolveSolved:
      OnSolved();
      break;
    case kSolveStatistics:
      if (const SolveNews* news = SolveNewsOf(*message)) OnStatistics(news->statistics);
      break;
    case kSolveThinking:
      if (const SolveNews* news = SolveNewsOf(*message)) OnThinking(news->line);
      break;
    case kSolveShowPane:
      ShowPane(message->lParam() != 0);
      break;
    case kSolveClose:
      close();
      break;
    default:
      break;
  }
  return true;
}

void SolveForMateWindow::ShowSearching() {
  text_->setPlainText(Shown(
      Accumulated() + Filled(TableText(kSearchingText, "Searching mate in %d moves... (nodes=%d)"),
                             {depth_, static_cast<long long>(nodes_)})));
}

void SolveForMateWindow::OnThinking(const ThinkingLine& line) {
  if (!searching_) return;
  // Our engine gives the depth in thousands of plies; any other in plies.
  const int plies = ownMentor_ ? line.ply / 1000 : line.ply;
  const int depth = (plies + 1) / 2;
  if (line.nodes != 0) nodes_ = line.nodes;
  // Each new depth says the one before it held no mate.
  if (depth != depth_) {
    if (depth == 2)
      Accumulated() = TableText(kMateInOneNotFoundText, "Mate in one not found.\r\n");
    else if (depth > 2)
      Accumulated() +=
          Filled(TableText(kMateNotFoundText, "Mate in %d not found.\r\n"), {depth - 1});
    depth_ = depth;
  }
  ShowSearching();
  if (ownMentor_ || std::abs(line.score) <= kMateScore) return;
  // Another mentor's analysis: its first line that plays out to mate is the solution.
  GameRecord* game = Game();
  if (game == nullptr) return;
  const std::vector<MoveRecord> moves =
      ParseMoveList(line.pv, game->board, game->sideToMove, kMaxMateLine, false);
  if (!EndsInMate(game, moves)) return;
  // As our engine's own end of the search: the result comes back as kSolveSolved.
  OnMentorSolveDone(game);
}

void SolveForMateWindow::OnStatistics(const EngineStats& statistics) {
  if (!searching_) return;
  nodes_ = statistics.nodes;
  ShowSearching();
}

void SolveForMateWindow::OnSolved() {
  GameRecord* game = Game();
  if (game == nullptr || !searching_) return;
  searching_ = false;
  limit_->stop();
  const ThinkingLine& last = game->mentor.lastLine;
  if (std::abs(last.score) > kMateScore) {
    line_ = ParseMoveList(last.pv, game->board, game->sideToMove, kMaxMateLine, false);
    next_ = 0;
    if (!line_.empty()) {
      SendAppMessage(this, WM_QV_SOLVESTATE, kSolveShowPane, 1);
      // Another mentor's mate is counted from its line, whatever its score scale.
      const int mate = ownMentor_ ? (10001 - std::abs(last.score)) / 2
                                  : (static_cast<int>(line_.size()) + 1) / 2;
      text_->setPlainText(
          Shown(Filled(TableText(kMateFoundText,
                                 "Mate in %d found. Use the MOVE button to see the mate and "
                                 "append the moves to the move list."),
                       {mate})));
      return;
    }
    text_->setPlainText(Shown(TableText(kNoMateText, "No Checkmate found")));
    return;
  }
  EndMateSolving(game, false);
  text_->setPlainText(Shown(TableText(kNoMateText, "No Checkmate found")));
}

void SolveForMateWindow::GiveUp() {
  GameRecord* game = Game();
  if (game == nullptr || !searching_) return;
  searching_ = false;
  EndMateSolving(game, false);
  text_->setPlainText(Shown(TableText(kNoMateText, "No Checkmate found")));
}

void SolveForMateWindow::ShowPane(bool moveEnabled) {
  // The pane's first showing may come after a mate already found.
  move_->setEnabled(moveEnabled || next_ < static_cast<int>(line_.size()));
  pane_->show();
  pane_->raise();
  pane_->setFixedWidth(move_->sizeHint().width());
}

void SolveForMateWindow::PlayNextMove() {
  GameRecord* game = Game();
  if (game == nullptr || next_ >= static_cast<int>(line_.size())) return;
  MoveRecord move = line_[static_cast<std::size_t>(next_)];
  // A move made illegal meanwhile (the game was changed) is refused by SubmitMove.
  CompleteMoveFlags(game->board, game->sideToMove, &move, 1);
  move.time = 1;
  SubmitMove(game, &move, true, false);
  ++next_;
  if (next_ >= static_cast<int>(line_.size())) move_->setEnabled(false);
}

// QDialog's own close would reject, which closes again: the window ends here.
void SolveForMateWindow::closeEvent(QCloseEvent* event) {
  Finish();
  event->accept();
}

void SolveForMateWindow::reject() {
  close();
}

void SolveForMateWindow::Finish() {
  if (finished_) return;
  finished_ = true;
  limit_->stop();
  if (Window() == this) Window() = nullptr;
  if (!setUp_) return;
  GameRecord* game = GameByGuid(guid_);
  if (game != nullptr) EndMateSolving(game, true);
  SetModalState(1);
  if (game != nullptr && !clockWasPaused_ && !online_) ResumeClock(*game);
  // The board may have gone with its room meanwhile.
  if (view_ != nullptr && view_ == CurrentBoardView() &&
      view_->EventHandler() == SolveForMateBoardFilter)
    view_->SetEventHandler(savedHandler_, savedData_);
}

SolveForMateWindow* OpenSolveForMate(GameRecord* game) {
  if (SolveForMateWindow* open = Window().data()) open->close();
  Accumulated().clear();
  if (game == nullptr) return nullptr;
  QWidget* owner = TheMainFrame();
  auto* window = new SolveForMateWindow(game, owner);
  if (!window->SetUp()) {
    delete window;
    return nullptr;
  }
  Window() = window;
  window->adjustSize();
  CenterWindow(window, owner);
  window->show();
  window->StartMateSearch();
  return window;
}

void CloseSolveForMate() {
  if (SolveForMateWindow* open = Window().data()) open->close();
}

SolveForMateWindow* CurrentSolveForMate() {
  return Window().data();
}

const std::string& SolveForMateText() {
  return Accumulated();
}

}  // namespace qv
