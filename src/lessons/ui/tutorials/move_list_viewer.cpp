#include "lessons/ui/tutorials/move_list_viewer.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "app/app_state.h"
#include "app/text_table.h"
#include "app/users.h"
#include "app/window_table.h"
#include "board/board_view.h"
#include "chess/notation.h"
#include "game/game_cursor.h"
#include "game/game_flags.h"
#include "game/game_record.h"
#include "game/personality.h"
#include "game/submit_move.h"
#include "game/ui/avatar_pictures.h"
#include "game/ui/game_file_commands.h"
#include "gui/data/data_slots.h"
#include "gui/skin/figurine_font.h"
#include "lessons/curriculum/lesson_results.h"
#include "lessons/room_games.h"
#include "platform/app_messages.h"
#include "platform/gui_thread.h"
#include "platform/qt/accelerators.h"
#include "platform/qt/app_event.h"
#include "platform/qt/modality.h"
#include "shell/main_frame.h"
#include "shell/room_system.h"
#include "shell/sound/voice_requests.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

constexpr int kAcademyRoom = kRoomAcademy;
constexpr int kKidsAcademyRoom = kRoomKidsAcademy;
// The viewer's game: clocks off, engines waiting, shown by the viewer.
constexpr std::uint32_t kViewerGameFlags = kClocksStopped | kLessonPlayerGame | kEnginesWait;
constexpr int kPlaybackStepMs = 2000;
constexpr int kViewerWidth = 250;
constexpr int kPauseTextId = 59986;
constexpr int kAlgebraicStyle = 0;
constexpr int kFigurineStyle = 2;
constexpr int kListFontPoints = 10;
// The viewer's players' pictures are as large as the panels' portraits.
constexpr int kPictureWidth = 76;
constexpr int kPictureHeight = 97;
// Light and dim move texts, and the board of the list.
const QColor kLight(0xF0, 0xF3, 0xE6);
const QColor kDim(0x78, 0x78, 0x72);
constexpr int kFramedRole = Qt::UserRole + 1;

QPointer<MoveListViewer>& CurrentViewer() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static QPointer<MoveListViewer> viewer;
  return viewer;
}

QPointer<CourseWindow>& CourseOfSlot(int slot) {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static QPointer<CourseWindow> academy;
  static QPointer<CourseWindow> kids;
  return slot == kKidsAcademyCourseSlot ? kids : academy;
}

int ViewerSlot(int room) {
  return room == kKidsAcademyRoom ? kKidsAcademyViewerSlot : kAcademyViewerSlot;
}

int CourseSlot(int room) {
  return room == kKidsAcademyRoom ? kKidsAcademyCourseSlot : kAcademyCourseSlot;
}

BoardView* RoomBoard(int room) {
  if (const RoomInfo* info = RoomByIndex(room); info != nullptr && info->boardView != nullptr)
    return info->boardView;
  return CurrentBoardView();
}

// The voice service's requests.
class ServiceVoice final : public CommentaryVoice {
 public:
  bool ArchiveReady(int slot) override {
    return DataSlotLoaded(slot) != 0 || OpenDataSlot(nullptr, slot) != 0;
  }
  bool Play(int slot, const std::string& script, std::function<void(int)> owner) override {
    request_ = PlayVoiceWithCallback(
        slot, script, [owner = std::move(owner)](int event, void*) { owner(event); }, nullptr);
    return request_ != nullptr;
  }
  void Pause() override {
    if (IsLiveVoiceRequest(request_)) PauseVoice(request_);
  }
  void Resume() override {
    if (IsLiveVoiceRequest(request_)) ResumeVoice(request_);
  }
  bool Paused() const override {
    return IsLiveVoiceRequest(request_) && (VoiceState(request_) & kVoicePaused) != 0;
  }
  void Skip() override {
    if (IsLiveVoiceRequest(request_)) SkipVoice(request_);
  }
  bool Active() const override { return ActiveVoice() != nullptr; }
  void Stop() override { StopVoice(); }

 private:
  VoiceRequest* request_ = nullptr;
};

std::unique_ptr<CommentaryVoice>& VoiceHolder() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static std::unique_ptr<CommentaryVoice> voice;
  return voice;
}

CommentaryVoice& Voice() {
  if (!VoiceHolder()) VoiceHolder() = std::make_unique<ServiceVoice>();
  return *VoiceHolder();
}

// The user's resume entries, one per curriculum number.
std::int32_t* ResumeEntry(int gameNumber) {
  UserRecord* user = CurrentUserRecord();
  if (user == nullptr || gameNumber < 0 ||
      gameNumber >= static_cast<int>(user->lessonResumePoints.size()))
    return nullptr;
  return &user->lessonResumePoints[static_cast<std::size_t>(gameNumber)];
}

// The record as the room's live game, the old one closed.
GameRecord* StartViewerGame(const GameRecord* record, int room) {
  return room == kKidsAcademyRoom ? StartKidsAcademyGame(record) : StartAcademyGame(record);
}

// Beside the board where the room's layout keeps the window.
void PlaceFromLayout(QWidget* window, int slot, int width, int height) {
  if (!PlaceWindowFromLayout(window, slot)) window->setGeometry(10, 60, width, height);
}

// The layout keeps the window's place as it places it: with its frame.
void StorePlace(const QWidget* window, int slot) {
  if (window == nullptr || !window->isVisible()) return;
  const QRect r = WindowScreenRect(window);
  WindowPlace place{r.x(), r.y(), r.width(), r.height()};
  WindowLayoutCommand(kLayoutStoreRect, slot, &place);
}

// The main menu is out of use while a viewer is open: its commands would
// leave or change the lesson behind the viewer's back.
void HoldMainMenu(bool hold) {
  if (MainFrame* frame = TheMainFrame()) frame->menuBar()->setEnabled(!hold);
  SetAcceleratorsActive(!hold, false);
}

// A player's picture: a computer player's from its personality, anyone
// else's the user picture.
QImage PlayerPicture(const EngineSlot& player) {
  if (player.kind == kEnginePlayer && player.personality != nullptr)
    return LoadAvatarBitmap(FieldText(player.personality->pictureName), player.name, 0);
  return LoadAvatarBitmap("User.BMP", "", 0);
}

// The small button that marks a side beside its picture: the skin's image,
// or a swatch of the side's colour. It marks; it has no command.
QPushButton* SideButton(int id, bool white, QWidget* parent) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QString::number(id));
  button->setFlat(true);
  button->setFocusPolicy(Qt::NoFocus);
  button->setAttribute(Qt::WA_TransparentForMouseEvents);
  QImage image;
  LoadSkinBitmap(std::to_string(id), kResourceSlot, &image);
  QPixmap pixmap;
  if (!image.isNull()) {
    pixmap = QPixmap::fromImage(image);
  } else {
    pixmap = QPixmap(12, 12);
    pixmap.fill(white ? kLight : QColor(0x20, 0x20, 0x1C));
  }
  button->setIcon(QIcon(pixmap));
  button->setIconSize(pixmap.size());
  button->setFixedSize(pixmap.size() + QSize(6, 6));
  return button;
}

// Frames the moves of the current stop with a one-pixel light line.
class FrameDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem plain(option);
    plain.state &= ~QStyle::State_Selected;
    plain.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, plain, index);
    if (index.data(kFramedRole).toBool()) {
      painter->save();
      painter->setPen(kLight);
      painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
      painter->restore();
    }
  }
};

}  // namespace

MoveListViewerHooks& TheMoveListViewerHooks() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static MoveListViewerHooks hooks;
  return hooks;
}

void SetCommentaryVoice(std::unique_ptr<CommentaryVoice> voice) {
  VoiceHolder() = std::move(voice);
}

// --- Course window ---

CourseWindow::CourseWindow(QWidget* owner, int slot)
    : QDialog(owner),
      slot_(slot),
      text_(new QPlainTextEdit(this)),
      scripts_(new QPlainTextEdit(this)) {
  setWindowTitle(QStringLiteral("Course"));
  setMinimumSize(200, 100);
  text_->setObjectName(QStringLiteral("5300"));
  text_->setReadOnly(true);
  scripts_->setObjectName(QStringLiteral("5304"));
  scripts_->setReadOnly(true);
  scripts_->hide();
  RegisterWindow(slot_, this);
  CourseOfSlot(slot_) = this;
}

CourseWindow::~CourseWindow() {
  if (WindowBySlot(slot_) == this) WindowLayoutCommand(kLayoutForgetWindow, slot_, 0);
}

void CourseWindow::SetTexts(const std::string& text, const std::string& scripts) {
  text_->setPlainText(QString::fromStdString(text).remove(QLatin1Char('\r')));
  scripts_->setPlainText(QString::fromStdString(scripts).remove(QLatin1Char('\r')));
}

void CourseWindow::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  text_->setGeometry(rect().adjusted(6, 6, -6, -6));
  StorePlace(this, slot_);
}

// --- the viewer ---

MoveListViewer::MoveListViewer(QWidget* owner, GameRecord* game, int room, int voiceSlot,
                               int gameNumber, CourseWindow* course)
    : QDialog(owner),
      game_(game),
      room_(room),
      voiceSlot_(voiceSlot),
      gameNumber_(gameNumber),
      course_(course),
      timer_(new QTimer(this)),
      blackName_(new QLabel(this)),
      whiteName_(new QLabel(this)),
      blackPicture_(new QLabel(this)),
      whitePicture_(new QLabel(this)),
      list_(new QTableWidget(this)) {
  setWindowTitle(QStringLiteral("Move List"));
  setFixedWidth(kViewerWidth);
  HoldMainMenu(true);
  RegisterWindow(ViewerSlot(room_), this);
  gameEvents_ =
      SubscribeSlotWindow(ViewerSlot(room_), this,
                          [this](GameRecord* game, GameEvent event) { OnGameEvent(event, game); });
  if (room_ == kKidsAcademyRoom) SetKidsBoardMouseFilter(true);
  CurrentViewer() = this;

  // Black's picture and name above the buttons, White's below the list.
  auto sideRow = [this](QLabel* picture, int id, bool white) {
    picture->setObjectName(white ? QStringLiteral("whitePicture") : QStringLiteral("blackPicture"));
    picture->setFixedSize(kPictureWidth, kPictureHeight);
    auto* row = new QHBoxLayout;
    row->addWidget(picture);
    row->addWidget(SideButton(id, white, this), 0, Qt::AlignTop);
    row->addStretch();
    return row;
  };
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(sideRow(blackPicture_, kBlackSide, false));
  layout->addWidget(blackName_);
  auto* row = new QHBoxLayout;
  const std::pair<int, const char*> buttons[] = {{kToStart, "<<"},  {kPreviousStop, "<|"},
                                                 {kStepBack, "<"},  {kPlay, ">"},
                                                 {kNextStop, "|>"}, {kToEnd, ">>"}};
  for (const auto& [id, text] : buttons) {
    auto* button = new QPushButton(QString::fromLatin1(text), this);
    button->setObjectName(QString::number(id));
    button->setFixedWidth(30);
    connect(button, &QPushButton::clicked, this, [this, id = id] { Command(id); });
    row->addWidget(button);
  }
  Button(kStepBack)->hide();
  Button(kStepBack)->setEnabled(false);
  layout->addLayout(row);
  layout->addSpacing(6);

  // The moves show their pieces as figurines, in the chess font.
  list_->setFont(ChessFigureFont(kListFontPoints, QFont::Normal));
  list_->setObjectName(QString::number(kMoveList));
  list_->setColumnCount(3);
  list_->horizontalHeader()->hide();
  list_->verticalHeader()->hide();
  list_->setShowGrid(false);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setItemDelegate(new FrameDelegate(list_));
  list_->setColumnWidth(0, 44);
  list_->setColumnWidth(1, 82);
  list_->setColumnWidth(2, 82);
  QPalette palette = list_->palette();
  palette.setColor(QPalette::Base, QColor(0x20, 0x20, 0x1C));
  list_->setPalette(palette);
  connect(list_, &QTableWidget::cellClicked, this, [this](int r, int c) { Click(r, c); });
  list_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(list_, &QTableWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { ShowAlternativesMenu(at); });
  layout->addWidget(list_, 1);
  layout->addLayout(sideRow(whitePicture_, kWhiteSide, true));
  layout->addWidget(whiteName_);
  auto* hidden = new QHBoxLayout;
  const std::pair<int, const char*> commentary[] = {
      {kPlayCommentary, "Play"}, {kPauseCommentary, "Pause"}, {kStopCommentary, "Stop"}};
  for (const auto& [id, text] : commentary) {
    auto* button = new QPushButton(QString::fromLatin1(text), this);
    button->setObjectName(QString::number(id));
    connect(button, &QPushButton::clicked, this, [this, id = id] { Command(id); });
    button->hide();
    hidden->addWidget(button, 1);
  }
  layout->addLayout(hidden);

  timer_->setInterval(kPlaybackStepMs);
  connect(timer_, &QTimer::timeout, this, [this] { PlaybackTick(); });

  if (BoardView* view = RoomBoard(room_)) {
    flippedAtOpen_ = view->Options()->blackOnBottom != 0;
    if (flippedAtOpen_) BroadcastToPanels(WM_QV_FLIPBOARD, 1, 0, false);
    savedHighlightMoves_ = view->Options()->highlightMoves;
  }

  stops_ = MoveListStops(ReadGameCommentary(game_));
  if (const std::int32_t* entry = ResumeEntry(gameNumber_)) stops_.Resume(*entry);
  RefreshCourse();
  setMinimumHeight(MinimumHeight());
  PlaceFromLayout(this, ViewerSlot(room_), kViewerWidth, std::max(420, MinimumHeight()));
  GoToMove(game_, 0, true);
  Rebuild();
  playing_ = true;
  UpdatePlayButton();
  StartPlayback(true);
}

MoveListViewer::~MoveListViewer() {
  Finish();
}

QPushButton* MoveListViewer::Button(int id) const {
  return findChild<QPushButton*>(QString::number(id));
}

int MoveListViewer::MinimumHeight() const {
  const QFontMetrics metrics(list_->font());
  const int line = metrics.height() + metrics.leading();
  const QPushButton* button = Button(kPlay);
  const int buttonHeight = button != nullptr ? button->sizeHint().height() : line;
  const int frame = frameGeometry().height() - height();
  return buttonHeight + 2 * kPictureHeight + 3 * line + std::max(frame, 0) + 36;
}

void MoveListViewer::LoadPlayers() {
  blackName_->setText(QString::fromStdString(PlayerName(game_, 0)));
  whiteName_->setText(QString::fromStdString(PlayerName(game_, 1)));
  for (int side : {0, 1}) {
    const QImage picture = PlayerPicture(side == 1 ? game_->white : game_->black);
    QLabel* label = Picture(side);
    if (picture.isNull())
      label->clear();
    else
      label->setPixmap(QPixmap::fromImage(picture.scaled(
          kPictureWidth, kPictureHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
  }
}

void MoveListViewer::EnableNavigation(bool on) {
  for (int id : {kToStart, kPreviousStop, kNextStop, kToEnd})
    if (QPushButton* button = Button(id)) button->setEnabled(on);
}

void MoveListViewer::UpdatePlayButton() {
  if (QPushButton* button = Button(kPlay))
    button->setText(playing_ ? QStringLiteral("X") : QStringLiteral(">"));
}

void MoveListViewer::StopTimers() {
  timer_->stop();
}

void MoveListViewer::StopCommentary() {
  timer_->stop();
  // The commentary's end is not taken for its own end of the stop.
  ourVoice_ = false;
  pausedByScript_ = false;
  Voice().Stop();
  EnableNavigation(true);
  playing_ = false;
  UpdatePlayButton();
}

void MoveListViewer::RefreshCourse() {
  if (course_ == nullptr) return;
  std::string text = stops_.CourseText();
  if (pausedByScript_) text += (text.empty() ? "" : "\r\n\r\n") + LoadText(kPauseTextId);
  course_->SetTexts(text, stops_.CourseScripts());
}

void MoveListViewer::ShowGamePosition() {
  BoardView* view = RoomBoard(room_);
  if (view == nullptr || game_ == nullptr) return;
  view->SetPosition(&game_->board);
  view->SetSideToMove(game_->sideToMove);
  view->Refresh();
}

void MoveListViewer::PlayStop(bool speak) {
  if (game_ == nullptr) return;
  // Without its voice archive the game is still shown stop by stop, silent.
  if (speak && !Voice().ArchiveReady(voiceSlot_)) speak = false;
  if (stops_.Current() < 0) {
    if (!stops_.Next()) return;
    RefreshCourse();
  }
  SetModalState(0);
  if (ourVoice_ && Voice().Paused()) {
    Voice().Resume();
    if (pausedByScript_) {
      pausedByScript_ = false;
      RefreshCourse();
    }
    playing_ = true;
    UpdatePlayButton();
    SetModalState(1);
    return;
  }
  ourVoice_ = false;
  Voice().Stop();
  EnableNavigation(true);
  playing_ = false;
  const int stop = stops_.Current();
  const int ply = stops_.FirstPly(stop);
  const std::string script = stops_.StopScript(stop);
  GoToMove(game_, ply - 1, true);
  if (BoardView* view = RoomBoard(room_)) {
    // The commentary's own moves show the stop; the last-move marks would
    // point at the move before it.
    view->Options()->highlightMoves = 0;
    view->ShowLastMove(nullptr, 0, 0);
    view->UpdateCamera(0xffffff);
  }
  ShowGamePosition();
  SetModalState(1);
  if (speak) {
    QPointer<MoveListViewer> self(this);
    ourVoice_ = Voice().Play(voiceSlot_, script, [self, stop](int event) {
      if (self) self->VoiceEvent(event, stop);
    });
    if (ourVoice_) {
      EnableNavigation(false);
      playing_ = true;
    }
  }
  UpdatePlayButton();
  stops_.MarkVisited(stop);
}

void MoveListViewer::StartPlayback(bool advance) {
  if (advance && listPly_ == pliesListed_) return;
  if (advance) stops_.Next();
  RefreshCourse();
  PlayStop(true);
  // Silent stops wait for the user's steps rather than racing by.
  if (ourVoice_) timer_->start();
}

void MoveListViewer::PlaybackTick() {
  if (Voice().Active()) return;
  timer_->stop();
  if (stops_.Current() + 1 < stops_.StopCount()) {
    playing_ = true;
    UpdatePlayButton();
    StartPlayback(true);
  } else {
    playing_ = false;
    UpdatePlayButton();
  }
}

void MoveListViewer::VoiceEvent(int event, int stop) {
  if (event == 0) {
    EnableNavigation(true);
    return;
  }
  if (event != 1) return;
  // A commentary cut short by stepping still counts as heard.
  stops_.MarkHeard(stop);
  if (ourVoice_ && stop == stops_.Current() && game_ != nullptr) {
    ourVoice_ = false;
    playing_ = false;
    UpdatePlayButton();
    GoToMove(game_, std::min(stops_.VisibleEnd(), MoveCount(game_)), true);
    ShowGamePosition();
  }
  Rebuild();
}

void MoveListViewer::PauseForScript() {
  pausedByScript_ = true;
  // As the play button pauses a playing commentary; Play resumes it.
  if (ourVoice_) Voice().Pause();
  playing_ = false;
  UpdatePlayButton();
  RefreshCourse();
}

void MoveListViewer::Command(int id) {
  if (game_ == nullptr) return;
  switch (id) {
    case kPlay:
      if (playing_) {
        playing_ = false;
        Voice().Pause();
      } else {
        playing_ = true;
        PlayStop(true);
      }
      UpdatePlayButton();
      break;
    case kNextStop:
      StopCommentary();
      stops_.Next();
      RefreshCourse();
      PlayStop(false);
      break;
    case kPreviousStop:
      StopCommentary();
      stops_.Previous();
      RefreshCourse();
      PlayStop(false);
      break;
    case kToStart:
      StopCommentary();
      stops_.SetCurrent(-1);
      RefreshCourse();
      GoToMove(game_, 0, true);
      ShowGamePosition();
      break;
    case kToEnd:
      StopCommentary();
      stops_.ToLast();
      RefreshCourse();
      GoToMove(game_, pliesListed_, true);
      ShowGamePosition();
      break;
    case kPlayCommentary:
      PlayStop(true);
      break;
    case kPauseCommentary:
      if (ourVoice_) Voice().Pause();
      playing_ = false;
      UpdatePlayButton();
      break;
    case kStopCommentary:
      StopCommentary();
      break;
    default:
      break;
  }
  Rebuild();
}

void MoveListViewer::Click(int row, int column) {
  if (game_ == nullptr) return;
  if (column != 1 && column != 2) return;
  const int ply = 2 * row + column;
  if (ply < 1 || ply > pliesListed_) return;
  timer_->stop();
  listPly_ = ply;
  stops_.SetCurrent(stops_.StopOfPly(ply));
  StopCommentary();
  RefreshCourse();
  PlayStop(false);
  Rebuild();
}

std::vector<std::string> MoveListViewer::AlternativeTexts(int ply) {
  std::vector<std::string> texts;
  if (game_ == nullptr) return texts;
  if (ply < 1 || ply > std::min(pliesListed_, stops_.VisibleEnd())) return texts;
  timer_->stop();
  if (CurrentPly(game_) != ply) GoToMove(game_, ply, true);
  if (CurrentMoveAlternatives(game_) == 0) return texts;
  const MoveRecord* played = CurrentMove(game_);
  // Switching round the alternatives ends back at the played move.
  for (int guard = 0; guard < 256; ++guard) {
    const MoveRecord* next = SwitchVariation(game_);
    if (next == nullptr || next == played) break;
    texts.push_back(MoveTextAt(game_, ply, kAlgebraicStyle));
  }
  return texts;
}

void MoveListViewer::ChooseAlternative(int n) {
  if (game_ == nullptr) return;
  StopCommentary();
  SelectVariation(game_, n);
  // Another line has other commentary: its stops are read again.
  const int stop = stops_.Current();
  stops_ = MoveListStops(ReadGameCommentary(game_));
  stops_.SetCurrent(stop);
  RefreshCourse();
  ShowGamePosition();
  Rebuild();
}

void MoveListViewer::ShowAlternativesMenu(const QPoint& at) {
  const QModelIndex index = list_->indexAt(at);
  if (!index.isValid() || index.column() < 1) return;
  const std::vector<std::string> texts = AlternativeTexts(2 * index.row() + index.column());
  if (texts.empty()) return;
  QMenu menu(this);
  for (std::size_t i = 0; i < texts.size(); ++i)
    menu.addAction(QString::fromStdString(texts[i]))->setData(static_cast<int>(i) + 1);
  if (QAction* chosen = menu.exec(list_->viewport()->mapToGlobal(at)))
    ChooseAlternative(chosen->data().toInt());
}

std::string MoveListViewer::CellText(int ply) const {
  if (game_ == nullptr || ply < 1 || ply > pliesListed_) return {};
  if (ply > stops_.VisibleEnd()) return "???";
  return FigurineTextUtf8(MoveTextAt(game_, ply, kFigurineStyle));
}

bool MoveListViewer::Framed(int ply) const {
  return stops_.Current() >= 0 && ply >= stops_.FramedFirst() && ply <= stops_.VisibleEnd();
}

void MoveListViewer::Rebuild() {
  if (game_ == nullptr) return;
  pliesListed_ = MoveCount(game_);
  listPly_ = CurrentPly(game_);
  LoadPlayers();
  const int rows = (pliesListed_ + 1) / 2;
  list_->setRowCount(rows);
  const int visibleEnd = stops_.VisibleEnd();
  for (int r = 0; r < rows; ++r) {
    auto* number = new QTableWidgetItem(QStringLiteral("%1.").arg(game_->startMoveNumber + r));
    number->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    number->setForeground(2 * r + 1 <= visibleEnd ? kLight : kDim);
    list_->setItem(r, 0, number);
    for (int c = 1; c <= 2; ++c) {
      const int ply = 2 * r + c;
      auto* cell = new QTableWidgetItem(QString::fromStdString(CellText(ply)));
      const bool heard = stops_.Heard(stops_.StopOfPly(ply));
      cell->setForeground(ply <= visibleEnd && heard ? kLight : kDim);
      cell->setData(kFramedRole, Framed(ply) && ply <= pliesListed_);
      list_->setItem(r, c, cell);
    }
  }
  if (listPly_ > 0) {
    const int r = (listPly_ - 1) / 2;
    list_->setCurrentCell(r, (listPly_ - 1) % 2 + 1);
    list_->scrollToItem(list_->item(r, 0));
  } else {
    list_->clearSelection();
  }
  list_->viewport()->update();
}

void MoveListViewer::OnGameEvent(GameEvent code, GameRecord* game) {
  if (game != game_) {
    // Another game took the room's place: the viewer's game is gone, and the
    // viewer with it.
    if (code == kEventGameReplaced && game_ != nullptr && GameOfRoom(room_) != game_) {
      game_ = nullptr;
      close();
    }
    return;
  }
  if (code == kEventJumpBegins) {
    jumping_ = true;
  } else if (code == kEventJumpEnded) {
    jumping_ = false;
    Rebuild();
  } else if (!jumping_) {
    Rebuild();
  }
}

bool MoveListViewer::event(QEvent* e) {
  if (e->type() == AppMessageEvent::EventType()) {
    auto* m = static_cast<AppMessageEvent*>(e);
    switch (m->id()) {
      case WM_QV_APPACTIVATE:
        if (m->wParam() == 0) {
          if (ourVoice_ && !Voice().Paused()) Voice().Skip();
          timer_->stop();
        }
        m->setResult(0);
        return true;
      default:
        break;
    }
  } else if (e->type() == CommandEvent::EventType()) {
    auto* command = static_cast<CommandEvent*>(e);
    switch (command->command()) {
      case kToStart:
      case kPreviousStop:
      case kPlay:
      case kNextStop:
      case kToEnd:
      case kPlayCommentary:
      case kPauseCommentary:
      case kStopCommentary:
        Command(command->command());
        command->setHandled(true);
        return true;
      default:
        break;
    }
  } else if (e->type() == QEvent::Move || e->type() == QEvent::Resize) {
    StorePlace(this, ViewerSlot(room_));
  }
  return QDialog::event(e);
}

void MoveListViewer::closeEvent(QCloseEvent* e) {
  Voice().Stop();
  QDialog::closeEvent(e);
  Finish();
  deleteLater();
}

void MoveListViewer::Finish() {
  if (finished_) return;
  finished_ = true;
  timer_->stop();
  ourVoice_ = false;
  const bool allVisited = stops_.StopCount() > 0 && stops_.AllVisited();
  if (BoardView* view = RoomBoard(room_)) {
    view->Options()->highlightMoves = savedHighlightMoves_;
    view->UpdateCamera(0xffffff);
    // A script that turned the board round leaves it as the room had it.
    if (view->Options()->blackOnBottom != 0) BroadcastToPanels(WM_QV_FLIPBOARD, 1, 0, false);
  }
  if (std::int32_t* entry = ResumeEntry(gameNumber_)) {
    *entry = stops_.ResumeEntry();
    if (UserRecord* user = CurrentUserRecord()) SaveUserRecord(*user);
  }
  const int slot = ViewerSlot(room_);
  hide();
  if (WindowBySlot(slot) == this) WindowLayoutCommand(kLayoutForgetWindow, slot, 0);
  if (CurrentViewer() == this) CurrentViewer() = nullptr;
  MoveListViewerHooks& hooks = TheMoveListViewerHooks();
  auto closeCourse = [](int courseSlot) {
    if (CourseWindow* course = CourseOfSlot(courseSlot)) {
      course->hide();
      course->deleteLater();
      CourseOfSlot(courseSlot) = nullptr;
    }
  };
  if (room_ == kKidsAcademyRoom) {
    SetKidsBoardMouseFilter(false);
    if (hooks.lockKidsAcademyBoard) hooks.lockKidsAcademyBoard();
    closeCourse(kAcademyCourseSlot);
  }
  if (room_ == kAcademyRoom || room_ == kKidsAcademyRoom) {
    if (allVisited) RecordLessonResult(1, 0, room_);
    closeCourse(CourseSlot(room_));
    if (hooks.showCurriculumWindow) hooks.showCurriculumWindow();
  } else {
    closeCourse(kAcademyCourseSlot);
    closeCourse(kKidsAcademyCourseSlot);
  }
  course_ = nullptr;
  HoldMainMenu(false);
}

// --- entry points ---

int OpenMoveListViewer(QWidget* owner, const std::string& gameFile, int kind, int gameNumber) {
  if (owner == nullptr) return -1;
  MoveListViewerHooks& hooks = TheMoveListViewerHooks();
  // A PGN file is the game itself here, not a list to choose from.
  const bool pgn =
      gameFile.size() > 4 && QString::fromStdString(gameFile.substr(gameFile.size() - 4))
                                     .compare(QStringLiteral(".pgn"), Qt::CaseInsensitive) == 0;
  GameRecord* loaded = pgn ? ReadAnnotatedPgnFile(gameFile) : OpenGameFile(gameFile.c_str());
  if (loaded == nullptr) {
    if (hooks.showCurriculumWindow) hooks.showCurriculumWindow();
    return 0;
  }
  const int room = CurrentRoomId();
  if (room != kAcademyRoom && room != kKidsAcademyRoom) {
    DestroyGame(loaded);
    return 0;
  }
  // One viewer at a time.
  if (MoveListViewer* old = CurrentViewer()) {
    old->close();
  }
  const int voiceSlot = kind == kTobranGameKind ? 5 : 4;
  const std::size_t cut = gameFile.find_last_of("/\\");
  auto* course = new CourseWindow(owner, CourseSlot(room));
  course->setWindowTitle(
      QString::fromStdString(cut == std::string::npos ? gameFile : gameFile.substr(cut + 1)));
  PlaceFromLayout(course, CourseSlot(room), 320, 240);
  course->show();
  GoToPly(loaded, 0);
  loaded->flags = kViewerGameFlags;
  GameRecord* game = StartViewerGame(loaded, room);
  DestroyGame(loaded);
  if (game == nullptr) {
    CourseOfSlot(CourseSlot(room)) = nullptr;
    delete course;
    if (hooks.showCurriculumWindow) hooks.showCurriculumWindow();
    return 0;
  }
  game->flags = kViewerGameFlags;
  auto* viewer = new MoveListViewer(owner, game, room, voiceSlot, gameNumber, course);
  if (hooks.hideCurriculumWindow) hooks.hideCurriculumWindow();
  viewer->show();
  ResetModalState();
  // The modal reset gives the menu back; the viewer holds it until it closes.
  HoldMainMenu(true);
  return 0;
}

void CloseMoveListViewer(int room) {
  if (auto* viewer = dynamic_cast<MoveListViewer*>(MoveListViewerOfRoom(room))) viewer->close();
}

QWidget* MoveListViewerOfRoom(int room) {
  if (room == kAcademyRoom) return WindowBySlot(kAcademyViewerSlot);
  if (room == kKidsAcademyRoom) return WindowBySlot(kKidsAcademyViewerSlot);
  return nullptr;
}

void StopMoveListTimers() {
  if (MoveListViewer* viewer = CurrentViewer()) viewer->StopTimers();
}

bool PauseViewerForScript() {
  MoveListViewer* viewer = CurrentViewer();
  if (viewer == nullptr) return false;
  viewer->PauseForScript();
  return true;
}

namespace {

std::uint32_t GameChangedMessage() {
  return WM_QV_GAMECHANGED;
}

int KidsMouseFilter(BoardWindow*, std::uint32_t event, std::uintptr_t, std::intptr_t,
                    std::intptr_t) {
  return event == kBoardMouseMove || event == kBoardRButtonDown || event == GameChangedMessage()
             ? 0
             : 1;
}

}  // namespace

void SetKidsBoardMouseFilter(bool on) {
  BoardView* view = RoomBoard(kKidsAcademyRoom);
  if (view == nullptr) return;
  view->SetEventHandler(on ? KidsMouseFilter : nullptr, 0);
  view->CancelPieceDrag();
}

}  // namespace qv
