#include "board/panels/visual_thinking_window.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "app/command_ids.h"
#include "app/window_table.h"
#include "board/board_view.h"
#include "board/panels/panel_holder.h"
#include "board/panels/panel_hooks.h"
#include "game/engine/mentor_tasks.h"
#include "game/game_cursor.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "gui/data/data_slots.h"
#include "platform/qt/app_event.h"
#include "shell/room_menus.h"
#include "shell/window_slots.h"

namespace qv {

namespace {

PanelHolder<VisualThinkingWindow> gVisual(kVisualThinkingSlot);

// Button ids of the window, as the main menu and the tests name them.
constexpr int kToStartButton = 20005;
constexpr int kBackButton = 20030;
constexpr int kForwardButton = 20025;
constexpr int kToEndButton = 20000;
constexpr int kHoldButton = 7;
constexpr int kResumeButton = 8;

constexpr int kSquareStep = 19;  // the small board's squares, in pixels
constexpr int kBoardTop = 8;
constexpr int kLightTop = 45;

const char* const kPieceNames[12] = {"wk", "wq", "wr", "wb", "wn", "wp",
                                     "bk", "bq", "br", "bb", "bn", "bp"};
const char* const kLightNames[4] = {"vt_turnlight_white", "vt_turnlight_black",
                                    "vt_flip_turnlight_white", "vt_flip_turnlight_black"};

// The pieces' pictures keep their transparent parts in magenta.
QImage Transparent(const QImage& image) {
  if (image.isNull()) return image;
  QImage out = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x)
      if ((line[x] & 0xFFFFFF) == 0xFF00FF) line[x] = 0;
  }
  return out;
}

EngineSlot* SlotOfSource(GameRecord* game, int source) {
  switch (source) {
    case kSourceWhite:
      return &game->white;
    case kSourceBlack:
      return &game->black;
    case kSourceMentor:
      return (game->mentorTasks & kTaskMentorLines) != 0 ? &game->mentor : nullptr;
    default:
      return nullptr;
  }
}

}  // namespace

VisualThinkingWindow::VisualThinkingWindow(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setWindowTitle("Visual Thinking");
  SetInitialPosition(shown_);
  start_ = shown_;
  toStart_ = new QPushButton("<<", this);
  back_ = new QPushButton("<|", this);
  forward_ = new QPushButton("|>", this);
  toEnd_ = new QPushButton(">>", this);
  group_ = new QGroupBox(this);
  white_ = new QRadioButton("White", group_);
  mentor_ = new QRadioButton("Mentor", group_);
  black_ = new QRadioButton("Black", group_);
  hold_ = new QPushButton("Hold", this);
  resume_ = new QPushButton("Resume", this);
  for (QPushButton* b : {toStart_, back_, forward_, toEnd_, hold_, resume_})
    b->setFocusPolicy(Qt::NoFocus);
  connect(toStart_, &QPushButton::clicked, this, [this] { StepBestLine(kStepToStart); });
  connect(back_, &QPushButton::clicked, this, [this] { StepBestLine(kStepBack); });
  connect(forward_, &QPushButton::clicked, this, [this] { StepBestLine(kStepForward); });
  connect(toEnd_, &QPushButton::clicked, this, [this] { StepBestLine(kStepToEnd); });
  connect(hold_, &QPushButton::clicked, this, [this] { Hold(); });
  connect(resume_, &QPushButton::clicked, this, [this] { Resume(); });
  connect(white_, &QRadioButton::clicked, this, [this] { SelectSource(kSourceWhite); });
  connect(black_, &QRadioButton::clicked, this, [this] { SelectSource(kSourceBlack); });
  connect(mentor_, &QRadioButton::clicked, this, [this] { SelectSource(kSourceMentor); });
  mentor_->setChecked(true);
  hold_->setEnabled(true);
  resume_->setEnabled(false);
  EnableSteps(false);
  LoadImages();
  // The window opens at the size of its board and controls; a place stored in
  // the room's layout still wins when the slot applies it.
  resize(minimumSize());
  gVisual.Adopt(this);
  gameEvents_ =
      SubscribeSlotWindow(kVisualThinkingSlot, this,
                          [this](GameRecord* game, GameEvent event) { OnGameEvent(event, game); });
}

VisualThinkingWindow::~VisualThinkingWindow() {
  if (mentorLinesActive_) {
    if (GameRecord* game = CurrentGame()) StopMentorLines(game);
  }
  gVisual.Release(this);
}

bool VisualThinkingWindow::SlotShown() const {
  if (GamePanelHooks().slotShown) return GamePanelHooks().slotShown(kVisualThinkingSlot);
  return IsWindowSlotShown(kVisualThinkingSlot);
}

bool VisualThinkingWindow::BlackOnBottom() const {
  if (GamePanelHooks().whiteOnBottom) return !GamePanelHooks().whiteOnBottom();
  BoardView* view = CurrentBoardView();
  return view != nullptr && view->Options()->blackOnBottom != 0;
}

QPushButton* VisualThinkingWindow::Button(int id) const {
  switch (id) {
    case kToStartButton:
      return toStart_;
    case kBackButton:
      return back_;
    case kForwardButton:
      return forward_;
    case kToEndButton:
      return toEnd_;
    case kHoldButton:
      return hold_;
    case kResumeButton:
      return resume_;
    default:
      return nullptr;
  }
}

void VisualThinkingWindow::LoadImages() {
  redraw_ = true;
  ResourceManager* resources = Slot9Resources();
  board_ = getDIBByName(resources, "bestlineboard");
  for (int i = 0; i < 12; ++i)
    pieces_[static_cast<std::size_t>(i)] = Transparent(getDIBByName(resources, kPieceNames[i]));
  for (int i = 0; i < 4; ++i)
    lights_[static_cast<std::size_t>(i)] = getDIBByName(resources, kLightNames[i]);
  // Without the skin's pictures the board is drawn plain, at the same size.
  if (board_.isNull()) {
    board_ = QImage(8 * kSquareStep + 4, 8 * kSquareStep + 4, QImage::Format_RGB32);
    board_.fill(QColor(90, 70, 50));
    QPainter p(&board_);
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c)
        p.fillRect(2 + c * kSquareStep, 2 + r * kSquareStep, kSquareStep, kSquareStep,
                   (r + c) % 2 == 0 ? QColor(232, 220, 190) : QColor(160, 120, 80));
  }
  pieceSize_ = pieces_[0].isNull() ? QSize(16, 16) : pieces_[0].size();
  lightSize_ = lights_[0].isNull() ? QSize(12, 40) : lights_[0].size();
  composed_ = QImage(board_.size(), QImage::Format_RGB32);
  Arrange();
  update();
}

void VisualThinkingWindow::Arrange() {
  const int boardWidth = board_.width(), boardHeight = board_.height();
  const int contentWidth = boardWidth + 4 + lightSize_.width();
  const int x = std::max(4, (width() - contentWidth) / 2);
  boardRect_ = QRect(x, kBoardTop, boardWidth, boardHeight);
  lightPos_ = QPoint(boardRect_.right() + 1 + 4, kLightTop);
  int y = boardRect_.bottom() + 8;
  const int stepWidth = (contentWidth - 3 * 4) / 4;
  int bx = x;
  for (QPushButton* b : {toStart_, back_, forward_, toEnd_}) {
    b->setGeometry(bx, y, stepWidth, 24);
    bx += stepWidth + 4;
  }
  y += 30;
  const int groupWidth = contentWidth - 80;
  group_->setGeometry(x, y, groupWidth, 76);
  white_->setGeometry(8, 6, groupWidth - 12, 20);
  mentor_->setGeometry(8, 28, groupWidth - 12, 20);
  black_->setGeometry(8, 50, groupWidth - 12, 20);
  // Hold and Resume end where the turn light ends.
  const int right = lightPos_.x() + lightSize_.width();
  hold_->setGeometry(right - 72, y + 6, 72, 26);
  resume_->setGeometry(right - 72, y + 42, 72, 26);
  setMinimumSize(contentWidth + 8, y + 76 + 8);
}

QRect VisualThinkingWindow::TurnLightRect() const {
  return QRect(lightPos_, lightSize_);
}

void VisualThinkingWindow::EnableSteps(bool on) {
  for (QPushButton* b : {toStart_, back_, forward_, toEnd_})
    b->setEnabled(on);
}

bool VisualThinkingWindow::ReadBestLine(GameRecord* game, int source,
                                        std::vector<MoveRecord>& moves, bool& whiteToMove) {
  moves.clear();
  if (game == nullptr) return false;
  EngineSlot* slot = SlotOfSource(game, source);
  if (slot == nullptr || slot->kind != kEnginePlayer || slot->lastLine.pv.empty()) return false;
  const ThinkingLine& line = slot->lastLine;
  if (source == kSourceMentor && line.ply == lastDepth_) {
    // A line of the same depth replaces the shown one only when it is better
    // for the side to move (scores are White's).
    const bool better =
        game->sideToMove == kWhite ? line.score > lastScore_ : line.score < lastScore_;
    if (!better) return false;
  }
  lastDepth_ = line.ply;
  lastScore_ = line.score;
  std::string text = line.pv;
  // An engine that waits for the other side's move lines up after its hint.
  if (slot->hintMove.text[0] != '\0' && slot != SideToMoveSlot(game) && source != kSourceMentor)
    text = std::string(slot->hintMove.text) + " " + text;
  moves = ParseMoveList(text, game->board, game->sideToMove, kMaxBestLine, false);
  if (moves.empty()) return false;
  const EngineSlot* toMove = SideToMoveSlot(game);
  whiteToMove = toMove != nullptr ? toMove->role == kRoleWhite : game->sideToMove == kWhite;
  return true;
}

void VisualThinkingWindow::LoadBestLine() {
  GameRecord* game = CurrentGame();
  if (!live_ || game == nullptr) return;
  start_ = game->board;
  shown_ = game->board;
  line_.clear();
  step_ = 0;
  redraw_ = true;
  std::vector<MoveRecord> moves;
  bool whiteToMove = game->sideToMove == kWhite;
  if (ReadBestLine(game, source_, moves, whiteToMove)) {
    line_ = std::move(moves);
    startWhiteToMove_ = whiteToMove_ = whiteToMove;
    StepBestLine(kStepToEnd);
  } else {
    // The picture drawn last stays.
    redraw_ = false;
  }
  update();
}

void VisualThinkingWindow::StepBestLine(int kind) {
  const int count = static_cast<int>(line_.size());
  auto play = [this] {
    MakeMove(line_[static_cast<std::size_t>(step_)], shown_);
    ++step_;
    whiteToMove_ = !whiteToMove_;
    redraw_ = true;
  };
  auto takeBack = [this] {
    --step_;
    UnmakeMove(line_[static_cast<std::size_t>(step_)], shown_);
    whiteToMove_ = !whiteToMove_;
    redraw_ = true;
  };
  switch (kind) {
    case kStepToEnd:
      while (step_ < count)
        play();
      break;
    case kStepForward:
      if (step_ < count) play();
      break;
    case kStepBack:
      if (step_ > 0) takeBack();
      break;
    case kStepToStart:
      while (step_ > 0)
        takeBack();
      break;
    default:
      break;
  }
  update();
}

void VisualThinkingWindow::Hold() {
  live_ = false;
  hold_->setEnabled(false);
  resume_->setEnabled(true);
  EnableSteps(true);
}

void VisualThinkingWindow::Resume() {
  live_ = true;
  resume_->setEnabled(false);
  hold_->setEnabled(true);
  EnableSteps(false);
  QCoreApplication::postEvent(this,
                              new AppMessageEvent(kToolWindowCommand, kNewThinkingLineCommand, 0));
}

void VisualThinkingWindow::SelectSource(int source) {
  GameRecord* game = CurrentGame();
  if (source == kSourceMentor) {
    source_ = kSourceMentor;
    mentor_->setChecked(true);
    if (isVisible() && game != nullptr) mentorLinesActive_ = SetMentorLines(game, 0) != 0;
  } else {
    if (game == nullptr) return;
    source_ = source;
    (source == kSourceWhite ? white_ : black_)->setChecked(true);
    if (mentorLinesActive_) {
      StopMentorLines(game);
      mentorLinesActive_ = false;
    }
    SetEnginePost(source == kSourceWhite ? &game->white : &game->black, true);
    SetEnginePost(source == kSourceWhite ? &game->black : &game->white, false);
  }
  Resume();
}

void VisualThinkingWindow::ApplyShowState(bool show) {
  GameRecord* game = CurrentGame();
  if (game == nullptr) return;
  if (source_ == kSourceMentor) {
    if (show && !mentorLinesActive_) {
      mentorLinesActive_ = SetMentorLines(game, 0) != 0;
    } else if (!show && mentorLinesActive_) {
      StopMentorLines(game);
      mentorLinesActive_ = false;
    }
  } else {
    SetEnginePost(source_ == kSourceWhite ? &game->white : &game->black, show);
  }
}

void VisualThinkingWindow::OnGameEvent(GameEvent code, GameRecord* game) {
  if (code == kEventGameReplaced && game != nullptr) {
    white_->setEnabled(game->white.kind == kEnginePlayer);
    black_->setEnabled(game->black.kind == kEnginePlayer);
    mentor_->setEnabled(true);
    const bool engineGone = (source_ == kSourceWhite && game->white.kind != kEnginePlayer) ||
                            (source_ == kSourceBlack && game->black.kind != kEnginePlayer);
    if (engineGone) {
      SelectSource(kSourceMentor);
    } else if (SlotShown() && source_ == kSourceMentor) {
      mentorLinesActive_ = SetMentorLines(game, 0) != 0;
    }
    // The new game's lines start afresh.
    lastDepth_ = 0;
    lastScore_ = 0;
  } else if (code == kEventGameStateChanged && mentorLinesActive_) {
    if (game != nullptr) StopMentorLines(game);
    mentorLinesActive_ = false;
  }
}

void VisualThinkingWindow::DrawBoard() {
  composed_ = board_.convertToFormat(QImage::Format_RGB32);
  QPainter p(&composed_);
  const bool flipped = BlackOnBottom();
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) {
      const int square = flipped ? 119 - 16 * r - c : 16 * r + c;
      const int piece = shown_[square];
      if (piece == 0) continue;
      const int kind = KindOf(piece);
      if (kind < 0 || kind > 5) continue;
      const QImage& image =
          pieces_[static_cast<std::size_t>((ColourOf(piece) == kBlack ? 6 : 0) + kind)];
      if (!image.isNull())
        p.drawImage(QPoint(kSquareStep * c + 2, kSquareStep * r + 2), image);
      else
        p.fillRect(kSquareStep * c + 4, kSquareStep * r + 4, 12, 12,
                   ColourOf(piece) == kBlack ? Qt::black : Qt::white);
    }
  }
  redraw_ = false;
}

QImage VisualThinkingWindow::ComposedImage() {
  if (redraw_) DrawBoard();
  return composed_;
}

void VisualThinkingWindow::paintEvent(QPaintEvent*) {
  if (CurrentBoardView() == nullptr && !GamePanelHooks().whiteOnBottom) return;
  QPainter p(this);
  if (redraw_) DrawBoard();
  p.drawImage(boardRect_.topLeft(), composed_);
  const int index = (whiteToMove_ ? 0 : 1) + (BlackOnBottom() ? 2 : 0);
  const QImage& light = lights_[static_cast<std::size_t>(index)];
  if (!light.isNull()) {
    p.drawImage(lightPos_, light);
  } else {
    p.fillRect(TurnLightRect(), whiteToMove_ ? Qt::white : Qt::black);
  }
}

void VisualThinkingWindow::resizeEvent(QResizeEvent*) {
  Arrange();
  StoreToolWindowPlace(kVisualThinkingSlot, this, true);
}

void VisualThinkingWindow::moveEvent(QMoveEvent*) {
  StoreToolWindowPlace(kVisualThinkingSlot, this, false);
}

void VisualThinkingWindow::keyPressEvent(QKeyEvent* e) {
  if (!ForwardTypedKey(e)) QWidget::keyPressEvent(e);
}

void VisualThinkingWindow::closeEvent(QCloseEvent* e) {
  e->ignore();
  ToggleMenuCommandCheck(WindowBySlot(kMainFrameSlot), kCommandVisualThinking);
  ShowWindowSlot(kVisualThinkingSlot, kShowHide);
  hide();
}

void VisualThinkingWindow::contextMenuEvent(QContextMenuEvent* e) {
  QWidget* main = WindowBySlot(kMainFrameSlot);
  QMenu menu(this);
  auto add = [&](const char* text, int command) {
    QAction* a = menu.addAction(text);
    connect(a, &QAction::triggered, this, [main, command] {
      if (main != nullptr) PostCommand(main, command);
    });
    return a;
  };
  add("Quick Hint", kCommandQuickHint);
  QAction* advice = add("Natural Language Advice", kCommandAdvice);
  advice->setCheckable(true);
  advice->setChecked(IsWindowSlotShown(kAdviceSlot));
  add("Auto-Annotate/Analyze", kCommandGameAnalysis);
  add("Help", 40);
  menu.exec(e->globalPos());
}

bool VisualThinkingWindow::event(QEvent* e) {
  // A new skin reaches the widgets as a new style: its pictures are taken again.
  if (e->type() == QEvent::StyleChange) LoadImages();
  if (e->type() == AppMessageEvent::EventType()) {
    auto* m = static_cast<AppMessageEvent*>(e);
    switch (m->id()) {
      case kToolWindowCommand:
        if (m->wParam() == kNewThinkingLineCommand) LoadBestLine();
        m->setResult(0);
        return true;
      case WM_QV_FLIPBOARD:
        redraw_ = true;
        update();
        m->setResult(0);
        return true;
      case WM_QV_DISPLAYCHANGED:
        ApplyShowState(IsWindowSlotShown(kVisualThinkingSlot));
        m->setResult(0);
        return true;
      case WM_QV_LAYOUT:
        if (m->lParam() == 0)
          WindowLayoutCommand(kLayoutWriteValue, kVisualThinkingSlot,
                              static_cast<int>(m->wParam()));
        m->setResult(0);
        return true;
      default:
        break;
    }
  }
  if (e->type() == QEvent::Show || e->type() == QEvent::Hide) {
    const bool r = QWidget::event(e);
    ApplyShowState(e->type() == QEvent::Show);
    return r;
  }
  return QWidget::event(e);
}

int ShowVisualThinking(QWidget* parent) {
  if (parent == nullptr) return -1;
  gVisual.Show(parent);
  return 0;
}

int DestroyVisualThinking(QWidget* window) {
  return gVisual.Destroy(window);
}

VisualThinkingWindow* TheVisualThinkingWindow() {
  return gVisual.Get();
}

void ReloadVisualThinkingImages() {
  if (auto* window = gVisual.Get()) window->LoadImages();
}

}  // namespace qv
