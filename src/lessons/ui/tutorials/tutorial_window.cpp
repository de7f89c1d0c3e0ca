#include "lessons/ui/tutorials/tutorial_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>

#include "app/app_state.h"
#include "app/command_ids.h"
#include "app/common_utils.h"
#include "app/text_table.h"
#include "app/users.h"
#include "app/window_table.h"
#include "board/board_view.h"
#include "board/board_window.h"
#include "board/promotion_chooser.h"
#include "game/game_events.h"
#include "game/game_record.h"
#include "game/move_script.h"
#include "gui/data/data_slots.h"
#include "gui/dialogs/message_box.h"
#include "lessons/curriculum/casual_game_manager.h"
#include "lessons/curriculum/lesson_results.h"
#include "lessons/lesson_script.h"
#include "lessons/room_games.h"
#include "lessons/tutorials/quiz_results.h"
#include "lessons/tutorials/tutorial_history.h"
#include "lessons/ui/install_lessons.h"
#include "lessons/ui/tutorials/tutorial_editor.h"
#include "lessons/ui/tutorials/tutorial_player.h"
#include "platform/app_messages.h"
#include "platform/gui_thread.h"
#include "platform/qt/accelerators.h"
#include "platform/qt/modality.h"
#include "shell/main_frame.h"
#include "shell/room_commands.h"
#include "shell/room_menus.h"
#include "shell/room_system.h"
#include "shell/sound/voice_requests.h"
#include "shell/window_slots.h"

namespace qv {

namespace {

constexpr int kTextDamagedFile = 308;
constexpr int kTextNextSection = 235;
constexpr int kTextNextTopic = 236;
constexpr int kTextEnd = 1019;
constexpr int kTextNext = 1020;
constexpr int kTextHint = 1021;
constexpr int kTextPageOf = 1087;
constexpr int kTextCorrectAnswerIs = 1090;
constexpr int kTextTryAgain = 1091;
constexpr int kTextInvalidTutorial = 60030;
// The room menu's commands that would take the player out of a proposal's
// tutorial: the navigation bar, Load, New Tutorial and Edit Tutorial.
constexpr int kProposalHeldCommands[] = {kCommandNavigationBar, kCommandLoadGame,
                                         kCommandNewTutorial, kCommandEditTutorial};
constexpr int kNoVoiceSlot = 9999;
// The user's seen-page set of a tutorial holds this many pages.
constexpr int kSeenPageBits = 256;
constexpr std::uint32_t kMarkedSquare = 0x02;
constexpr std::uint32_t kAnswerSquare = 0x10;

QPointer<TutorialWindow>& TheWindow() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static QPointer<TutorialWindow> window;
  return window;
}

std::map<int, std::unique_ptr<TutorialState>>& States() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static std::map<int, std::unique_ptr<TutorialState>> states;
  return states;
}

// The question side of the open tutorial editor, while it has one.
QPointer<TutorialWindow>& TheEditorHost() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static QPointer<TutorialWindow> host;
  return host;
}

bool& EditMode() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static bool on = false;
  return on;
}

// Set while a finished tutorial closes for the curriculum's next item: the
// rooms then bring back neither the curriculum nor the launcher.
bool& MovingOn() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static bool on = false;
  return on;
}

// The window that takes the script's tutorial commands and the board's
// events: the player's, else the editor's question side.
TutorialWindow* CommandWindow() {
  if (TutorialWindow* window = TheWindow().data()) return window;
  TutorialWindow* host = TheEditorHost().data();
  if (host != nullptr && host->State() == TutorialEditorState()) return host;
  return nullptr;
}

TutorialVoiceStarter& Starter() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static TutorialVoiceStarter starter;
  return starter;
}

using VoiceEvent = std::function<void(int event, const std::string& text)>;

VoiceRequest* StartVoice(int slot, const std::string& script, VoiceEvent onEvent,
                         const std::string& folder) {
  VoiceCallback callback = [onEvent = std::move(onEvent)](int event, void* data) {
    onEvent(event, event == 4 && data != nullptr ? std::string(static_cast<const char*>(data))
                                                 : std::string());
  };
  if (Starter()) return Starter()(slot, script, std::move(callback), folder);
  return PlayVoiceWithCallback(slot, script, std::move(callback), nullptr, folder);
}

bool VoiceSkipping() {
  VoiceRequest* voice = ActiveVoice();
  return voice != nullptr && VoiceState(voice) == kVoiceSkipping;
}

std::string Narration(std::string_view text) {
  std::string out;
  CopyWithoutBraceCommands(text, out);
  return out;
}

bool HasGroups(std::string_view text) {
  return text.find('{') != std::string_view::npos;
}

bool Contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

QString Qs(const std::string& text) {
  return QString::fromStdString(text);
}

// The narration as the window shows it: line ends as the platform's.
QString ShownText(const std::string& text) {
  QString shown = Qs(TrimLeadingBlanks(Narration(text)));
  shown.replace("\r\n", "\n");
  while (!shown.isEmpty() && shown.back().isSpace())
    shown.chop(1);
  return shown;
}

QPushButton* Button(const QString& text, const char* name, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setAutoDefault(false);
  return button;
}

QTextEdit* ReadOnlyText(const char* name, QWidget* parent) {
  auto* text = new QTextEdit(parent);
  text->setObjectName(name);
  text->setReadOnly(true);
  return text;
}

std::string FileNameWithoutFolders(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name inside its folder: no separator, no "..", not absolute.
bool PlainName(const std::string& name) {
  return !name.empty() && name.find_first_of("/\\:") == std::string::npos && name != "." &&
         name != "..";
}

// The file of that name in the folder, whatever the case of its letters.
std::string FindInFolder(const std::string& folder, const std::string& name) {
  std::error_code error;
  const std::filesystem::path exact = std::filesystem::path(folder) / name;
  if (std::filesystem::exists(exact, error)) return exact.string();
  auto lower = [](std::string text) {
    for (char& c : text)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  const std::string wanted = lower(name);
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (lower(entry.path().filename().string()) == wanted) return entry.path().string();
  return exact.string();
}

int BoardHandler(BoardWindow* /*window*/, std::uint32_t event, std::uintptr_t /*wParam*/,
                 std::intptr_t lParam, std::intptr_t /*data*/) {
  TutorialWindow* window = CommandWindow();
  return window != nullptr ? window->BoardEvent(event, lParam) : 0;
}

void MenusActive(bool on) {
  if (MainFrame* frame = TheMainFrame()) frame->menuBar()->setEnabled(on);
  SetAcceleratorsActive(on, false);
}

// A proposal's tutorial keeps the room's menu (its way back to the game is
// Back to Game, not the navigation bar): only the commands that would leave
// the proposal are greyed while it plays, and the keys go to the board.
void HoldProposalMenu(bool hold) {
  MainFrame* frame = TheMainFrame();
  // The academy's guided tutorials grey them for as long as their panel is on.
  const bool guided = CasualGameManager().TutorialPanelShown(kRoomAcademy);
  if (frame != nullptr) {
    frame->menuBar()->setEnabled(true);
    if (hold || !guided)
      for (int command : kProposalHeldCommands)
        SetMenuCommandEnabled(frame, command, !hold);
  }
  SetAcceleratorsActive(!hold, false);
  if (hold) {
    if (const auto& show = TheRoomCommandServices().showNavigationBar) show(false);
  }
}

// The tutorial plays the recommender's proposal: its tutorial from the
// proposal's first page, started by the jump from the play room or by the
// academy's guided tutorials.
bool StartsProposal(const TutorialState& state) {
  const CCasualGameManager& manager = CasualGameManager();
  return !state.isFile && !state.quiz && manager.HasProposal() &&
         (manager.JumpedFromPlayRoom() || manager.TutorialPanelShown(kRoomAcademy)) &&
         state.tutorialNumber == manager.ProposalTutorialNumber() &&
         state.startPage == manager.ProposalFirstPage();
}

// The main window's menu whose mnemonic the key is (Alt and a letter): the
// tutorial stands beside the main window and keeps its menus at hand.
bool OpenMainMenu(const QKeyEvent* event) {
  if (event->modifiers() != Qt::AltModifier || event->text().isEmpty()) return false;
  MainFrame* frame = TheMainFrame();
  QMenuBar* bar = frame != nullptr ? frame->menuBar() : nullptr;
  if (bar == nullptr || !bar->isEnabled() || !frame->isVisible()) return false;
  const QKeySequence pressed(Qt::AltModifier | event->key());
  for (QAction* action : bar->actions()) {
    if (!action->isEnabled() || !action->isVisible()) continue;
    if (QKeySequence::mnemonic(action->text()) != pressed) continue;
    frame->activateWindow();
    bar->setActiveAction(action);
    return true;
  }
  return false;
}

PageArrow ToPageArrow(const BoardArrow& arrow) {
  PageArrow out;
  out.style = arrow.style;
  out.from = arrow.from;
  out.to = arrow.to;
  out.knightJump = arrow.knightJump;
  out.temporary = arrow.temporary != 0;
  return out;
}

std::vector<PageArrow> ArrowsOf(const BoardView& view) {
  std::vector<PageArrow> arrows;
  for (const BoardArrow& arrow : view.Arrows()->slots)
    if (arrow.inUse != 0) arrows.push_back(ToPageArrow(arrow));
  return arrows;
}

void PutArrows(BoardView& view, const std::vector<PageArrow>& arrows) {
  ArrowTable table;
  for (const PageArrow& arrow : arrows) {
    if (table.count == kMaxArrows) break;
    BoardArrow& slot = table.slots[table.count++];
    slot.inUse = 1;
    slot.temporary = arrow.temporary ? 1 : 0;
    slot.style = arrow.style;
    slot.from = arrow.from;
    slot.to = arrow.to;
    slot.knightJump = arrow.knightJump;
  }
  view.SetArrows(&table);
}

void ShowQuizDialog(const QString& caption, int points, const char* const* rows, QWidget* owner) {
  QDialog dialog(owner);
  dialog.setObjectName("quizResults");
  dialog.setWindowTitle(caption);
  auto* layout = new QVBoxLayout(&dialog);
  auto* score = new QLabel(Qs(LoadText(700)).replace("%d", QString::number(points)), &dialog);
  score->setObjectName("score");
  layout->addWidget(score);
  layout->addWidget(new QLabel("The test is scored as follows:", &dialog));
  QString table = "Score      Rating       Category";
  for (int i = 0; i < kQuizTableRows; ++i)
    table += "\n" + QString(rows[i]);
  auto* rowsLabel = new QLabel(table, &dialog);
  rowsLabel->setFont(QFont("Monospace"));
  layout->addWidget(rowsLabel);
  auto* ok = Button("OK", "ok", &dialog);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  layout->addWidget(ok, 0, Qt::AlignCenter);
  RunModalDialog(&dialog, false);
}

// The result of a finished quiz: the message or the dialog, then the
// curriculum's record.
void ShowQuizResult(TutorialState& state, int room, QWidget* owner) {
  const QuizResult result = RateQuiz(state.lessonNumber, state.score);
  switch (result.kind) {
    case QuizResultKind::kEndgameDialog:
      ShowQuizDialog("Tobran Maddocks' Endgame Quiz Results", result.shown, EndgameQuizTable(),
                     owner);
      break;
    case QuizResultKind::kMastersDialog:
      ShowQuizDialog("Match the Masters Results", result.shown, MastersQuizTable(), owner);
      break;
    default:
      ShowMessageBox(result.message, kMbOk);
      break;
  }
  state.score = result.reported;
  RecordLessonResult(result.reported, 0, room);
  const TutorialPlayerHooks& hooks = TheTutorialPlayerHooks();
  if (result.coachResults && hooks.showCoachQuizResults)
    hooks.showCoachQuizResults(state.lessonNumber, result.reported);
}

}  // namespace

TutorialPlayerHooks& TheTutorialPlayerHooks() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static TutorialPlayerHooks hooks;
  return hooks;
}

void VisitSlots(const TutorialPlayerHooks& table, const SlotVisit& visit) {
  QV_VISIT_SLOT(visit, table, listFolder);
  QV_VISIT_SLOT(visit, table, resumePage);
  QV_VISIT_SLOT(visit, table, storeResumePage);
  QV_VISIT_SLOT(visit, table, markPageSeen);
  QV_VISIT_SLOT(visit, table, nextCurriculumItem);
  QV_VISIT_SLOT(visit, table, startNextCurriculumItem);
  QV_VISIT_SLOT(visit, table, tutorialClosed);
  QV_VISIT_SLOT(visit, table, showCoachQuizResults);
  QV_VISIT_SLOT(visit, table, backToGame);
  QV_VISIT_SLOT(visit, table, proposalFinished);
}

void SetTutorialVoiceStarter(TutorialVoiceStarter starter) {
  Starter() = std::move(starter);
}

// --- the window ---

TutorialWindow::TutorialWindow(TutorialState* state, int room, QWidget* owner, bool forEditor)
    : QDialog(owner), state_(state), room_(room), forEditor_(forEditor) {
  setObjectName("tutorial");
  setModal(false);
  setAttribute(Qt::WA_DeleteOnClose, false);
  setMinimumSize(428, 288);
  setMaximumSize(800, 1200);
  BuildPanes();
  pageTimer_ = new QTimer(this);
  backTimer_ = new QTimer(this);
  nextTimer_ = new QTimer(this);
  for (QTimer* timer : {pageTimer_, backTimer_, nextTimer_})
    timer->setInterval(0);
  if (forEditor_) {
    // The editor leads through the pages; this window only asks and answers.
    setObjectName("tutorialQuestion");
    setWindowTitle("Tutorial");
    for (QWidget* widget :
         std::initializer_list<QWidget*>{hint_, back_, replay_, next_, pageLabel_, goPage_, go_})
      widget->hide();
    return;
  }
  state_->window = this;
}

TutorialWindow::~TutorialWindow() {
  if (TheWindow() == this) TheWindow() = nullptr;
}

void TutorialWindow::BuildPanes() {
  auto* layout = new QVBoxLayout(this);
  panes_ = new QStackedWidget(this);
  panes_->setObjectName("panes");
  layout->addWidget(panes_, 1);

  // Pane 0: the narration and every reply.
  narration_ = ReadOnlyText("narration", panes_);
  panes_->addWidget(narration_);

  // Pane 1: a choice among up to four buttons.
  auto* choice = new QWidget(panes_);
  auto* choiceLayout = new QHBoxLayout(choice);
  choiceQuestion_ = ReadOnlyText("choiceQuestion", choice);
  choiceLayout->addWidget(choiceQuestion_, 1);
  auto* choiceButtons = new QVBoxLayout;
  for (int i = 0; i < 4; ++i) {
    const std::string name = "choice" + std::to_string(i);
    choices_[i] = Button(QString(), name.c_str(), choice);
    connect(choices_[i], &QPushButton::clicked, this, [this, i] { JudgeButton(i); });
    choiceButtons->addWidget(choices_[i]);
  }
  choiceButtons->addStretch();
  choiceLayout->addLayout(choiceButtons);
  panes_->addWidget(choice);

  // Pane 2: a typed answer; Enter is OK.
  auto* typed = new QWidget(panes_);
  auto* typedLayout = new QVBoxLayout(typed);
  typedQuestion_ = new QLabel(typed);
  typedQuestion_->setObjectName("typedQuestion");
  typedQuestion_->setWordWrap(true);
  typedAnswer_ = new QLineEdit(typed);
  typedAnswer_->setObjectName("answer");
  typedAnswer_->setMaxLength(127);
  typedAnswer_->installEventFilter(this);
  connect(typedAnswer_, &QLineEdit::returnPressed, this, [this] {
    if (state_->mode == kTutorialTyped) TypedAnswer();
  });
  auto* typedOk = Button("OK", "typedOk", typed);
  connect(typedOk, &QPushButton::clicked, this, &TutorialWindow::TypedAnswer);
  typedLayout->addWidget(typedQuestion_, 1);
  typedLayout->addWidget(typedAnswer_);
  typedLayout->addWidget(typedOk, 0, Qt::AlignRight);
  panes_->addWidget(typed);

  // Pane 3: browse buttons with their replies.
  auto* browse = new QWidget(panes_);
  auto* browseLayout = new QHBoxLayout(browse);
  auto* browseTexts = new QVBoxLayout;
  browseQuestion_ = ReadOnlyText("browseQuestion", browse);
  browseReply_ = ReadOnlyText("browseReply", browse);
  browseTexts->addWidget(browseQuestion_);
  browseTexts->addWidget(browseReply_);
  browseLayout->addLayout(browseTexts, 1);
  auto* browseButtons = new QVBoxLayout;
  for (int i = 0; i < 4; ++i) {
    const std::string name = "browse" + std::to_string(i);
    browse_[i] = Button(QString(), name.c_str(), browse);
    connect(browse_[i], &QPushButton::clicked, this, [this, i] { BrowseButton(i); });
    browseButtons->addWidget(browse_[i]);
  }
  browseButtons->addStretch();
  browseLayout->addLayout(browseButtons);
  panes_->addWidget(browse);

  // Pane 4: squares to mark on the board.
  auto* squares = new QWidget(panes_);
  auto* squaresLayout = new QHBoxLayout(squares);
  squaresQuestion_ = ReadOnlyText("squaresQuestion", squares);
  squaresLayout->addWidget(squaresQuestion_, 1);
  auto* squareButtons = new QVBoxLayout;
  auto* startOver = Button("Start Over", "startOver", squares);
  connect(startOver, &QPushButton::clicked, this, [this] {
    if (state_->mode != kTutorialSquares) return;
    if (BoardView* view = View()) {
      view->ClearHighlights();
      view->Refresh();
    }
  });
  auto* done = Button("Done", "done", squares);
  connect(done, &QPushButton::clicked, this, &TutorialWindow::DoneSquares);
  squareButtons->addWidget(startOver);
  squareButtons->addWidget(done);
  squareButtons->addStretch();
  squaresLayout->addLayout(squareButtons);
  panes_->addWidget(squares);

  // Pane 5: a list of answers.
  auto* listPane = new QWidget(panes_);
  auto* listLayout = new QVBoxLayout(listPane);
  listQuestion_ = new QLabel(listPane);
  listQuestion_->setObjectName("listQuestion");
  listQuestion_->setWordWrap(true);
  list_ = new QListWidget(listPane);
  list_->setObjectName("list");
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { ListAnswer(); });
  auto* listOk = Button("OK", "listOk", listPane);
  connect(listOk, &QPushButton::clicked, this, &TutorialWindow::ListAnswer);
  listLayout->addWidget(listQuestion_);
  listLayout->addWidget(list_, 1);
  listLayout->addWidget(listOk, 0, Qt::AlignRight);
  panes_->addWidget(listPane);

  // The page buttons.
  auto* row = new QHBoxLayout;
  hint_ = Button(Qs(LoadText(kTextHint)), "hint", this);
  back_ = Button("< Back", "back", this);
  replay_ = Button("Replay", "replay", this);
  next_ = Button(Qs(LoadText(kTextNext)), "next", this);
  pageLabel_ = new QLabel(this);
  pageLabel_->setObjectName("page");
  goPage_ = new QLineEdit(this);
  goPage_->setObjectName("goPage");
  goPage_->setMaximumWidth(40);
  goPage_->installEventFilter(this);
  go_ = Button("Go", "go", this);
  connect(hint_, &QPushButton::clicked, this, &TutorialWindow::Hint);
  connect(back_, &QPushButton::clicked, this, &TutorialWindow::Back);
  connect(replay_, &QPushButton::clicked, this, &TutorialWindow::Replay);
  connect(next_, &QPushButton::clicked, this, &TutorialWindow::Next);
  connect(go_, &QPushButton::clicked, this, [this] { Go(goPage_->text().toInt()); });
  connect(goPage_, &QLineEdit::returnPressed, this, [this] { Go(goPage_->text().toInt()); });
  auto* pageRow = new QHBoxLayout;
  pageRow->addWidget(pageLabel_, 1);
  pageRow->addWidget(goPage_);
  pageRow->addWidget(go_);
  layout->addLayout(pageRow);
  for (QWidget* widget : std::initializer_list<QWidget*>{hint_, back_, replay_, next_})
    row->addWidget(widget);
  layout->addLayout(row);
  backToGame_ = Button("Back to Game", "backToGame", this);
  backToGame_->setFixedSize(150, 24);
  connect(backToGame_, &QPushButton::clicked, this, &TutorialWindow::BackToGame);
  layout->addWidget(backToGame_, 0, Qt::AlignRight);
  backToGame_->hide();
}

BoardView* TutorialWindow::View() const {
  if (const RoomInfo* info = RoomByIndex(room_); info != nullptr && info->boardView != nullptr)
    return info->boardView;
  return CurrentBoardView();
}

GameRecord* TutorialWindow::Game() const {
  return state_->game;
}

bool TutorialWindow::Open() {
  RegisterWindow(kTutorialWindowSlot, this);
  std::string caption = FileNameWithoutFolders(state_->path);
  if (caption.size() < 4) return false;
  std::string extension = caption.substr(caption.size() - 4);
  for (char& c : extension)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (extension != ".TUT") return false;
  caption.resize(caption.size() - 4);
  setWindowTitle(Qs(caption));

  TutorialFileError error = TutorialFileError::kNone;
  if (!ReadTutorialFile(state_->path, *state_, &error)) {
    if (error == TutorialFileError::kShortRead)
      ShowMessageBox(LoadText(kTextDamagedFile) + " " + state_->path + ".", kMbOk);
    return false;
  }
  if (GameRecord* game = Game()) game->flags = kTutorialGameFlags;

  state_->currentPage = state_->startPage - 1;
  state_->lowestPage = state_->startPage;
  state_->furthestPage = state_->startPage - 1;
  state_->skipRequested = state_->finished = state_->blackAtBottom = false;
  proposal_ = StartsProposal(*state_);
  jumped_ = !state_->isFile && CasualGameManager().JumpedFromPlayRoom();
  backToGame_->setVisible(jumped_);

  if (BoardView* view = View()) {
    view->SetScriptBoardLocked(false);
    state_->whiteAtBottomAtStart = view->Options()->blackOnBottom == 0;
    if (!state_->whiteAtBottomAtStart) BroadcastToPanels(WM_QV_FLIPBOARD, 1, 0, false);
    view->SetEventHandler(BoardHandler, 0);
  }
  ShowPane(kPaneNarration, kTutorialIdle);
  // Beside the board where the room's layout keeps the tutorial.
  if (!PlaceWindowFromLayout(this, kTutorialWindowSlot)) {
    resize(428, 300);
    move(10, 60);
  }

  const TutorialPlayerHooks& hooks = TheTutorialPlayerHooks();
  const int resume = state_->lessonNumber >= 0 && hooks.resumePage && state_->tutorialNumber >= 0
                         ? hooks.resumePage(state_->tutorialNumber)
                         : 0;
  // A proposal plays its own pages, wherever the tutorial was left before.
  if (proposal_ || state_->lessonNumber < 0 || resume < 1 || resume >= state_->PageCount() - 1)
    Next();
  else
    Go(resume + 1);
  return true;
}

// --- panes and buttons ---

void TutorialWindow::ShowPane(int pane, int mode) {
  panes_->setCurrentIndex(pane);
  state_->mode = mode;
  UpdateButtons();
}

void TutorialWindow::SetNarration(const std::string& text) {
  narration_->setPlainText(ShownText(text));
}

void TutorialWindow::EnableButtons(bool on) {
  for (QPushButton* button : {back_, replay_, next_, go_})
    button->setEnabled(on);
}

void TutorialWindow::UpdateButtons() {
  if (forEditor_) return;
  const int count = state_->PageCount();
  const int current = state_->currentPage;
  pageLabel_->setText(Qs(LoadText(kTextPageOf))
                          .replace(QString("%d of %d"), QString("%1 of %2"))
                          .arg(current + 1)
                          .arg(count));
  const int mode = state_->mode;
  if (state_->quiz) {
    next_->setEnabled(mode != kTutorialMove && mode != kTutorialList && mode != kTutorialLeaving &&
                      state_->passageStarted);
    back_->setEnabled(false);
    go_->setEnabled(false);
    replay_->setVisible(false);
  }
  if (PlaysProposal() && current == ProposalEnd()) {
    next_->setText("Finish");
  } else if (current >= count - 1) {
    bool sameParent = false;
    const TutorialPlayerHooks& hooks = TheTutorialPlayerHooks();
    const bool more = !state_->isFile && hooks.nextCurriculumItem &&
                      hooks.nextCurriculumItem(state_->lessonNumber, sameParent);
    next_->setText(Qs(LoadText(!more ? kTextEnd : sameParent ? kTextNextSection : kTextNextTopic)));
  } else {
    next_->setText(Qs(LoadText(kTextNext)));
  }
  if (state_->passageStarted && !state_->quiz && mode != kTutorialLeaving) {
    back_->setEnabled(current > 0);
    go_->setEnabled(next_->isEnabled());
  }
  if (mode == kTutorialChoice || mode == kTutorialTyped || mode == kTutorialList) {
    hint_->setVisible(false);
  } else if (mode != kTutorialSetUp) {
    hint_->setVisible(!state_->hint.empty());
    hint_->setEnabled(!state_->hint.empty());
    if (mode == kTutorialMove) hint_->setText(Qs(LoadText(kTextHint)));
  }
}

// --- playing a page ---

bool TutorialWindow::PlayScript(const std::string& script, bool page) {
  const bool ownClips = !state_->clipFolder.empty();
  const bool clips = Contains(script, "{W:") || Contains(script, "{w:") ||
                     Contains(script, "{L:") || Contains(script, "{l:");
  const int slot = ownClips || !clips ? kNoVoiceSlot : state_->dataSlot;
  QPointer<TutorialWindow> self(this);
  VoiceEvent onEvent = [self, page](int event, const std::string& text) {
    if (self == nullptr) return;
    if (page)
      self->PageVoiceEvent(event, text);
    else
      self->QuestionVoiceEvent(event, text);
  };
  VoiceRequest* voice = StartVoice(slot, script, std::move(onEvent), state_->clipFolder);
  if (page) pageVoice_ = voice;
  return voice != nullptr;
}

void TutorialWindow::ShowCurrentPage() {
  state_->passageStarted = false;
  const TutorialPage& page = state_->pages[static_cast<std::size_t>(state_->currentPage)];
  if (!page.narration.empty()) SetNarration(page.narration);
  ShowPane(kPaneNarration, kTutorialIdle);
  // The passage waits for any voice still about to go.
  disconnect(pageTimer_, nullptr, this, nullptr);
  connect(pageTimer_, &QTimer::timeout, this, [this] {
    if (ActiveVoice() != nullptr || View() == nullptr) return;
    pageTimer_->stop();
    PlayPage();
  });
  pageTimer_->start();
}

void TutorialWindow::PlayPage() {
  const TutorialPage& page = state_->pages[static_cast<std::size_t>(state_->currentPage)];
  state_->passageStarted = true;
  if (page.commands.empty()) {
    PageVoiceEvent(0, {});
    UpdateButtons();
    return;
  }
  if (!PlayScript(page.commands, true)) {
    // The passage could not start: the buttons come back and the page says why.
    PageVoiceEvent(0, {});
    narration_->append("\n(" + Qs("This page's demonstration could not be played.") + ")");
    UpdateButtons();
  }
}

void TutorialWindow::PageVoiceEvent(int event, const std::string& text) {
  switch (event) {
    case 0:
      if (!state_->quiz) {
        next_->setEnabled(true);
        replay_->setEnabled(true);
        back_->setEnabled(state_->currentPage > 0);
        go_->setEnabled(next_->isEnabled());
      }
      panes_->setEnabled(true);
      break;
    case 1:
      pageVoice_ = nullptr;
      state_->passageStarted = true;
      UpdateButtons();
      break;
    case 4:
      SetNarration(text);
      break;
    default:
      break;
  }
}

void TutorialWindow::QuestionVoiceEvent(int event, const std::string& text) {
  if (event == 2) {
    next_->setEnabled(false);
    go_->setEnabled(false);
  } else if (event == 3) {
    next_->setEnabled(true);
    go_->setEnabled(!state_->quiz);
  } else if (event == 4) {
    SetNarration(text);
  }
}

void TutorialWindow::AfterVoice(QTimer* timer, void (TutorialWindow::*done)()) {
  disconnect(timer, nullptr, this, nullptr);
  connect(timer, &QTimer::timeout, this, [this, timer, done] {
    VoiceRequest* voice = ActiveVoice();
    if (voice != nullptr) {
      const int voiceState = VoiceState(voice);
      if (voiceState == kVoiceCreated) return;  // still building its voice
      if (voiceState != kVoiceSkipping) {
        SkipVoice(voice);
        state_->skipRequested = true;
        return;
      }
      return;  // skipping to its end
    }
    timer->stop();
    state_->skipRequested = false;
    (this->*done)();
  });
  timer->start();
}

void TutorialWindow::Next() {
  if (closing_) return;
  panes_->setEnabled(false);
  // A move question left open: its answer is played so that the position
  // goes on as the next pages expect.
  if (state_->mode == kTutorialMove && !state_->historyRebuilt) {
    const GameRecord* game = Game();
    ApplyScriptNow(AnswerReplayScript(*state_, game == nullptr || game->sideToMove == kWhite));
  }
  state_->historyRebuilt = false;
  state_->mode = kTutorialLeaving;
  state_->hint.clear();
  EnableButtons(false);
  hint_->setVisible(false);
  // The proposal's last page read through: the part counts as done, and its
  // pages as seen in the tutorial.
  CCasualGameManager& manager = CasualGameManager();
  if (PlaysProposal() && state_->currentPage == ProposalEnd() &&
      manager.EnoughProposalPagesSeen()) {
    manager.ShowProposalDoneMessage();
    const TutorialPlayerHooks& hooks = TheTutorialPlayerHooks();
    if (hooks.markPageSeen && state_->tutorialNumber >= 0)
      for (int page = manager.ProposalFirstPage(); page <= manager.ProposalLastPage(); ++page)
        if (page >= 0 && page < kSeenPageBits) hooks.markPageSeen(state_->tutorialNumber, page);
  }
  AfterVoice(nextTimer_, &TutorialWindow::ChangePageForward);
}

bool TutorialWindow::PlaysProposal() const {
  const CCasualGameManager& manager = CasualGameManager();
  return proposal_ && manager.HasProposal() &&
         (jumped_ || manager.TutorialPanelShown(kRoomAcademy));
}

// The proposal's last page, or the tutorial's when that comes first.
int TutorialWindow::ProposalEnd() const {
  return std::min(CasualGameManager().ProposalLastPage(), state_->PageCount() - 1);
}

// Past the proposal's last page: the part is done. The jump goes back to the
// game; the guided tutorials propose the next part.
void TutorialWindow::FinishProposal() {
  CCasualGameManager& manager = CasualGameManager();
  const UserRecord* user = CurrentUserRecord();
  const bool cycleDoneBefore = user != nullptr && user->proposalCycleDone != 0;
  manager.MarkProposalDone();
  const bool everyPartDone = manager.CheckAllTutorialsDone() && !cycleDoneBefore;
  const bool jumped = jumped_;
  const TutorialPlayerHooks hooks = TheTutorialPlayerHooks();
  state_->finished = true;
  CloseTutorial(room_, state_);  // this window goes
  if (everyPartDone) ShowMessageBox(LoadText(kTextEveryTutorialDone), kMbOk);
  if (jumped || everyPartDone) {
    if (hooks.backToGame) hooks.backToGame();
  } else if (hooks.proposalFinished) {
    hooks.proposalFinished();
  }
}

void TutorialWindow::BackToGame() {
  if (closing_ || !jumped_) return;
  const TutorialPlayerHooks hooks = TheTutorialPlayerHooks();
  CloseTutorial(room_, state_);  // this window goes
  if (hooks.backToGame) hooks.backToGame();
}

void TutorialWindow::ChangePageForward() {
  if (PlaysProposal() && state_->currentPage >= ProposalEnd()) {
    FinishProposal();
    return;
  }
  ++state_->currentPage;
  const TutorialPlayerHooks& hooks = TheTutorialPlayerHooks();
  if (state_->currentPage >= state_->PageCount()) {
    state_->finished = true;
    state_->furthestPage = -1;
    if (hooks.storeResumePage && state_->tutorialNumber >= 0)
      hooks.storeResumePage(state_->tutorialNumber, 0);
    bool sameParent = false;
    const bool more = !state_->isFile && hooks.nextCurriculumItem &&
                      hooks.nextCurriculumItem(state_->lessonNumber, sameParent);
    const int lesson = state_->lessonNumber;
    const bool movingOn = more && hooks.startNextCurriculumItem;
    MovingOn() = movingOn;
    CloseTutorial(room_, state_);
    MovingOn() = false;
    if (movingOn) hooks.startNextCurriculumItem(lesson);
    return;
  }
  state_->furthestPage = std::max(state_->furthestPage, state_->currentPage);
  TutorialPage& page = state_->pages[static_cast<std::size_t>(state_->currentPage)];
  if (!page.visited) TakeSnapshot(page);
  if (state_->tutorialNumber >= 0) {
    if (hooks.markPageSeen && state_->currentPage < kSeenPageBits)
      hooks.markPageSeen(state_->tutorialNumber, state_->currentPage);
    if (hooks.storeResumePage) hooks.storeResumePage(state_->tutorialNumber, state_->currentPage);
  }
  ShowCurrentPage();
}

void TutorialWindow::Back() {
  if (closing_ || state_->currentPage <= 0) return;
  state_->mode = kTutorialLeaving;
  panes_->setEnabled(false);
  state_->hint.clear();
  EnableButtons(false);
  AfterVoice(backTimer_, &TutorialWindow::ChangePageBack);
}

void TutorialWindow::ChangePageBack() {
  if (state_->currentPage <= 0) return;
  --state_->currentPage;
  state_->lowestPage = std::min(state_->lowestPage, state_->currentPage);
  TutorialPage& page = state_->pages[static_cast<std::size_t>(state_->currentPage)];
  if (page.visited) {
    RestoreSnapshot(state_->currentPage);
  } else {
    RebuildHistory(state_->currentPage);
    TakeSnapshot(page);
  }
  const TutorialPlayerHooks& hooks = TheTutorialPlayerHooks();
  if (state_->tutorialNumber >= 0 && hooks.storeResumePage)
    hooks.storeResumePage(state_->tutorialNumber, state_->currentPage);
  ShowCurrentPage();
}

void TutorialWindow::Go(int number) {
  if (closing_ || number < 1 || VoiceSkipping()) return;
  StopVoice();
  RemovePicture();
  // A proposal's tutorial stays within the proposal's pages (one past its last ends it).
  if (PlaysProposal())
    number = std::clamp(number, CasualGameManager().ProposalFirstPage() + 1,
                        CasualGameManager().ProposalLastPage() + 2);
  number = std::min(number, std::max(state_->PageCount(), 1));
  state_->lowestPage = std::min(state_->lowestPage, number - 1);
  const int target = number - 1;
  if (target < state_->PageCount()) {
    if (state_->pages[static_cast<std::size_t>(target)].visited) {
      RestoreSnapshot(target);
    } else {
      RebuildHistory(target);
      state_->historyRebuilt = true;
    }
  }
  // The question of the page left is not answered for it.
  state_->mode = kTutorialLeaving;
  state_->currentPage = number - 2;
  Next();
}

void TutorialWindow::Replay() {
  if (closing_ || state_->currentPage < 0 || state_->currentPage >= state_->PageCount()) return;
  state_->mode = kTutorialLeaving;
  StopVoice();
  EnableButtons(false);
  const TutorialPage& page = state_->pages[static_cast<std::size_t>(state_->currentPage)];
  BoardView* view = View();
  GameRecord* game = Game();
  if (!Contains(page.commands, "{B") && view != nullptr && game != nullptr) {
    game->board = page.position;
    game->sideToMove = static_cast<std::uint8_t>(page.sideToMove);
    view->SetPosition(&game->board);
    view->SetSideToMove(game->sideToMove);
  }
  if (view != nullptr) {
    view->ClearArrows();
    view->ClearSquareLabels();
    view->RemoveAllGhosts();
    view->ClearHighlights();
    view->Refresh();
  }
  ShowCurrentPage();
}

void TutorialWindow::Hint() {
  if (state_->hint.empty()) return;
  VoiceRequest* voice = ActiveVoice();
  if (voice != nullptr) PauseVoice(voice);
  const int mode = state_->mode;
  state_->mode = kTutorialIdle;
  ShowMessageBox(ShownText(state_->hint).toStdString(), kMbOk);
  state_->mode = mode;
  if (voice != nullptr && IsLiveVoiceRequest(voice)) ResumeVoice(voice);
}

// --- page snapshots and history ---

void TutorialWindow::TakeSnapshot(TutorialPage& page) {
  page.visited = true;
  page.blackAtBottom = state_->blackAtBottom;
  if (GameRecord* game = Game()) {
    page.position = game->board;
    page.sideToMove = game->sideToMove;
  }
  if (BoardView* view = View()) {
    page.arrows = ArrowsOf(*view);
    view->SaveHighlights(page.highlights);
  }
}

void TutorialWindow::RestoreSnapshot(int index) {
  TutorialPage& page = state_->pages[static_cast<std::size_t>(index)];
  BoardView* view = View();
  if (view == nullptr) return;
  if (page.blackAtBottom != state_->blackAtBottom) {
    BroadcastToPanels(WM_QV_FLIPBOARD, 1, 0, false);
    state_->blackAtBottom = !state_->blackAtBottom;
    if (state_->currentPage >= 0 && state_->currentPage < state_->PageCount())
      state_->pages[static_cast<std::size_t>(state_->currentPage)].blackAtBottom =
          state_->blackAtBottom;
  }
  const std::string& commands = page.commands;
  if (!Contains(commands, "{L")) RemovePicture();
  if (!Contains(commands, "{R}") && !Contains(commands, "{B")) PutArrows(*view, page.arrows);
  if (!Contains(commands, "{N") && !Contains(commands, "{C}") && !Contains(commands, "{B"))
    view->RestoreHighlights(page.highlights);
  if (!Contains(commands, "{B")) {
    if (GameRecord* game = Game()) {
      game->board = page.position;
      game->sideToMove = static_cast<std::uint8_t>(page.sideToMove);
      view->SetScriptBoardLocked(false);
      view->SetPosition(&game->board);
      view->SetSideToMove(game->sideToMove);
    }
  }
  if (!Contains(commands, "{T")) view->ClearSquareLabels();
  view->Refresh();
}

void TutorialWindow::RebuildHistory(int index) {
  GameRecord* game = Game();
  if (game == nullptr) return;
  const std::string history = CollectPageHistory(state_->pages, index, game->sideToMove == kWhite);
  ApplyScriptNow(history);
  if (BoardView* view = View()) {
    view->ClearSquareLabels();
    view->Refresh();
  }
  RemovePicture();
}

void TutorialWindow::ApplyScriptNow(const std::string& script) {
  GameRecord* game = Game();
  if (game == nullptr || script.empty()) return;
  BoardView* view = View();
  ApplyPageHistory(script, view != nullptr ? ScriptBoardOf(view) : nullptr, game->board,
                   game->sideToMove, [this](int colour) { Orient(colour); });
  if (view != nullptr) {
    view->SetPosition(&game->board);
    view->SetSideToMove(game->sideToMove);
    view->Refresh();
  }
}

void TutorialWindow::Orient(int colourAtBottom) {
  const bool black = colourAtBottom == kBlack;
  if (black != state_->blackAtBottom) BroadcastToPanels(WM_QV_FLIPBOARD, 1, 0, false);
  state_->blackAtBottom = black;
}

// --- pictures, labels, saved pages ---

void TutorialWindow::RemovePicture() {
  if (BoardView* view = View()) view->ShowBitmap(nullptr);
  if (state_->currentPage >= 0 && state_->currentPage < state_->PageCount())
    state_->pages[static_cast<std::size_t>(state_->currentPage)].picture.clear();
}

void TutorialWindow::ShowPicture(const std::string& name) {
  RemovePicture();
  if (name == "0" || !PlainName(name)) return;
  std::vector<std::uint8_t> data;
  if (LoadDataItem(name, state_->dataSlot, data, nullptr, nullptr, nullptr) == 0 || data.empty())
    return;
  QImage image;
  if (!image.loadFromData(data.data(), static_cast<int>(data.size()))) return;
  if (BoardView* view = View()) {
    view->ShowBitmap(&image);
    view->Refresh();
  }
  if (state_->currentPage >= 0 && state_->currentPage < state_->PageCount())
    state_->pages[static_cast<std::size_t>(state_->currentPage)].picture = name;
}

void TutorialWindow::SetLabels(const std::string& text) {
  BoardView* view = View();
  if (view == nullptr) return;
  if (text == "0") {
    view->ClearSquareLabels();
  } else {
    std::size_t at = 0;
    while (at < text.size()) {
      while (at < text.size() &&
             (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n'))
        ++at;
      const std::size_t end = std::min(text.find(';', at), text.size());
      if (end - at >= 2) {
        const int square = SquareFromText(std::string_view(text).substr(at, 2));
        if (square != kNoScriptSquare)
          view->SetSquareLabel(square, std::string_view(text).substr(at + 2, end - at - 2));
      }
      at = end + 1;
    }
  }
  view->Refresh();
}

void TutorialWindow::SavePage() {
  SavedTutorialPage& saved = state_->savedPage;
  if (BoardView* view = View()) {
    view->SaveHighlights(saved.highlights);
    saved.arrows = ArrowsOf(*view);
  }
  if (GameRecord* game = Game()) {
    saved.position = game->board;
    saved.sideToMove = game->sideToMove;
  }
  saved.narration = narration_->toPlainText().toStdString();
  saved.saved = true;
}

void TutorialWindow::RetryPage() {
  const bool again = YesNo(LoadText(kTextTryAgain));
  state_->mode = kTutorialMove;
  const SavedTutorialPage& saved = state_->savedPage;
  if (saved.saved) {
    BoardView* view = View();
    GameRecord* game = Game();
    if (game != nullptr) {
      game->board = saved.position;
      game->sideToMove = static_cast<std::uint8_t>(saved.sideToMove);
    }
    if (view != nullptr) {
      view->RestoreHighlights(saved.highlights);
      PutArrows(*view, saved.arrows);
      if (game != nullptr) {
        view->SetPosition(&game->board);
        view->SetSideToMove(game->sideToMove);
      }
      view->Refresh();
    }
    narration_->setPlainText(Qs(saved.narration));
  }
  if (again) return;
  const GameRecord* game = Game();
  const std::string replay =
      AnswerReplayScript(*state_, game == nullptr || game->sideToMove == kWhite);
  if (!replay.empty()) PlayScript(replay, false);
  const std::string third = TrimLeadingBlanks(Narration(state_->thirdText));
  if (!third.empty())
    SetNarration(third);
  else
    SetNarration(LoadText(kTextCorrectAnswerIs) + " " + state_->answer + ".");
  ShowPane(kPaneNarration, kTutorialIdle);
}

bool TutorialWindow::YesNo(const std::string& text) {
  const int mode = state_->mode;
  state_->mode = kTutorialIdle;
  const bool yes = ShowMessageBox(text, kMbYesNo | kMbIconQuestion) == kIdYes;
  state_->mode = mode;
  return yes;
}

// --- the script's commands ---

bool TutorialWindow::RunCommand(const ScriptCommand& command) {
  switch (command.op) {
    case ScriptOp::kOrientation:
      Orient(command.value);
      return true;
    case ScriptOp::kPicture:
      ShowPicture(command.text);
      return true;
    case ScriptOp::kLabels:
      SetLabels(command.text);
      return true;
    case ScriptOp::kSavePage:
      SavePage();
      return true;
    case ScriptOp::kRetryBox:
      if (!VoiceSkipping()) RetryPage();
      return true;
    case ScriptOp::kJump:
      Jump(command.text);
      return true;
    case ScriptOp::kTypedQuestion:
    case ScriptOp::kSquareQuestion:
    case ScriptOp::kChoiceQuestion:
    case ScriptOp::kMoveQuestion:
    case ScriptOp::kKnightExercise:
      if (!VoiceSkipping()) AskQuestion(command);
      return true;
    default:
      return false;
  }
}

void TutorialWindow::Jump(const std::string& text) {
  if (VoiceSkipping()) return;
  // In the editor the author stays on the page being written: a jump only
  // moves the page cursor, as "JD" does, and no edit is dropped.
  if (text.empty() && forEditor_) return;
  if (text.empty()) {
    Next();
    return;
  }
  const bool deferred = text.size() >= 3 && (text[1] == 'D' || text[1] == 'd') && text[2] == ':';
  const std::string target = text.substr(text.find(':') + 1);
  int number = 0;
  if (!target.empty() && target[0] == '@') {
    number = state_->PageCount() + 1;
    for (int i = 0; i < state_->PageCount(); ++i) {
      if (state_->pages[static_cast<std::size_t>(i)].label == target.substr(1)) {
        number = i + 1;
        break;
      }
    }
  } else {
    number = std::atoi(target.c_str());
    if (number < 1) return;
  }
  state_->currentPage = std::min(number, state_->PageCount() + 1) - 2;
  if (!deferred && !forEditor_) {
    state_->mode = kTutorialLeaving;
    Next();
  }
}

void TutorialWindow::AskQuestion(const ScriptCommand& command) {
  const TutorialQuestionStart start = ReadTutorialQuestion(command, *state_);
  if (!start.taken) return;
  // The question ends the page's passage: its own voice takes over.
  const QString question = ShownText(start.question);
  switch (start.pane) {
    case kPaneChoice:
      choiceQuestion_->setPlainText(question);
      for (int i = 0; i < 4; ++i) {
        const bool used = i < static_cast<int>(state_->choices.size());
        choices_[i]->setVisible(used);
        choices_[i]->setEnabled(used);
        if (used) choices_[i]->setText(Qs(state_->choices[static_cast<std::size_t>(i)].text));
      }
      break;
    case kPaneTyped:
      typedQuestion_->setText(question);
      typedAnswer_->clear();
      break;
    case kPaneBrowse:
      browseQuestion_->setPlainText(question);
      browseReply_->clear();
      for (int i = 0; i < 4; ++i) {
        const bool used = i < static_cast<int>(state_->browseReplies.size());
        browse_[i]->setVisible(used);
        browse_[i]->setEnabled(used);
        if (used) browse_[i]->setText(Qs(state_->browseReplies[static_cast<std::size_t>(i)].text));
      }
      break;
    case kPaneSquares:
      squaresQuestion_->setPlainText(question);
      break;
    case kPaneList:
      listQuestion_->setText(question);
      list_->clear();
      for (const TutorialReply& item : state_->choices)
        list_->addItem(Qs(item.text));
      break;
    default:
      narration_->setPlainText(question);
      break;
  }
  if (start.mode == kTutorialKnight) knightText_ = start.question;
  panes_->setEnabled(true);
  ShowPane(start.pane, start.mode);
  if (forEditor_ && !isVisible()) {
    // A question tried in the editor comes up beside it, to be answered.
    resize(428, 220);
    if (QWidget* editor = state_->window) move(editor->frameGeometry().topRight() + QPoint(10, 0));
    show();
  }
  if (start.pane == kPaneTyped) typedAnswer_->setFocus();
  const std::string groups = [&] {
    std::string out;
    CopyBraceCommands(start.question, out);
    return out;
  }();
  if (!groups.empty()) PlayScript(groups, false);
}

void TutorialWindow::React(const TutorialReaction& reaction) {
  if (reaction.disableChoice >= 0 && reaction.disableChoice < 4)
    choices_[reaction.disableChoice]->setEnabled(false);
  BoardView* view = View();
  if (view != nullptr && reaction.clearHighlights) view->ClearHighlights();
  if (view != nullptr)
    for (int square : reaction.answerHighlights)
      view->SetHighlight(square, kAnswerSquare);
  if (view != nullptr) view->Refresh();
  if (!reaction.shown.empty()) SetNarration(reaction.shown);
  if (reaction.mode == kTutorialIdle) {
    ShowPane(kPaneNarration, kTutorialIdle);
  } else if (reaction.mode >= 0) {
    state_->mode = reaction.mode;
    UpdateButtons();
  }
  if (!reaction.replay.empty()) PlayScript(reaction.replay, false);
  if (!reaction.voice.empty() && HasGroups(reaction.voice)) PlayScript(reaction.voice, false);
}

TryAgainBox BoxOf(TutorialWindow* /*window*/) {
  return [](const std::string& text) {
    return ShowMessageBox(text, kMbYesNo | kMbIconQuestion) == kIdYes;
  };
}

void TutorialWindow::JudgeButton(int button) {
  if (state_->mode != kTutorialChoice) return;
  React(JudgeChoice(*state_, button, BoxOf(this)));
}

void TutorialWindow::BrowseButton(int button) {
  if (state_->mode != kTutorialBrowse) return;
  for (QPushButton* b : browse_)
    b->setEnabled(false);
  StopVoice();
  QTimer::singleShot(0, this, [this, button] {
    const TutorialReaction reaction = JudgeBrowse(*state_, button);
    browseReply_->setPlainText(ShownText(reaction.shown));
    const bool voice = !reaction.voice.empty() && PlayScript(reaction.voice, false);
    if (!voice || (!state_->quiz && !state_->skipRequested)) {
      for (int i = 0; i < 4; ++i)
        browse_[i]->setEnabled(i < static_cast<int>(state_->browseReplies.size()));
    }
  });
}

void TutorialWindow::TypedAnswer() {
  if (state_->mode != kTutorialTyped) return;
  const std::string typed = typedAnswer_->text().toStdString();
  const TutorialReaction reaction = JudgeTypedAnswer(*state_, typed, BoxOf(this));
  typedAnswer_->clear();
  React(reaction);
  if (reaction.mode == kTutorialTyped) typedAnswer_->setFocus();
}

void TutorialWindow::ListAnswer() {
  if (state_->mode != kTutorialList) return;
  const int row = list_->currentRow();
  if (row < 0) return;
  React(JudgeListItem(*state_, row));
}

std::vector<int> TutorialWindow::MarkedSquares() const {
  std::vector<int> marked;
  if (BoardView* view = View()) {
    for (int square = 0; square < 128; ++square)
      if (OnBoard(square) && view->HighlightAt(square) != 0) marked.push_back(square);
  }
  return marked;
}

void TutorialWindow::DoneSquares() {
  if (state_->mode != kTutorialSquares && state_->mode != kTutorialSingleSquare) return;
  React(JudgeMarkedSquares(*state_, MarkedSquares(), BoxOf(this)));
}

void TutorialWindow::SquareClicked(int square) {
  StopVoice();
  const TutorialReaction click = CheckSquareClick(*state_, square);
  if (!click.message.empty()) {
    const int mode = state_->mode;
    state_->mode = kTutorialIdle;
    ShowMessageBox(click.message, kMbOk);
    state_->mode = mode;
  }
  if (click.toggleSquare) {
    if (BoardView* view = View()) {
      view->SetHighlight(square, view->HighlightAt(square) != 0 ? 0 : kMarkedSquare);
      view->Refresh();
    }
  }
  if (state_->mode == kTutorialSingleSquare) DoneSquares();
}

// --- the board ---

void TutorialWindow::MoveOnBoard(const MoveRecord& entered) {
  GameRecord* game = Game();
  if (game == nullptr) return;
  MoveRecord move = entered;
  const int mover = game->sideToMove;
  MakeMove(move, game->board);
  std::string script;
  PlayMoveOnBoardView(&move, &game->board, mover, true, false, &script);
  game->sideToMove = static_cast<std::uint8_t>(OtherSide(mover));
  if (BoardView* view = View()) view->Refresh();
  StopVoice();
  const TutorialReaction reaction = JudgeMoveAnswer(*state_, script, mover == kWhite, BoxOf(this));
  if (reaction.takeBack) {
    UnmakeMove(move, game->board);
    game->sideToMove = static_cast<std::uint8_t>(mover);
    PlayMoveOnBoardView(&move, &game->board, mover, false, true, nullptr);
    if (BoardView* view = View()) {
      view->SetPosition(&game->board);
      view->Refresh();
    }
  }
  React(reaction);
}

// A piece dropped in a move question is the answer, whatever the game's
// own rules would say of the position (a lone knight is a drawn game, yet
// the lesson goes on).
bool TutorialWindow::DropMovedPiece(int x, int y) {
  BoardView* view = View();
  GameRecord* game = Game();
  if (view == nullptr || game == nullptr || view->HeldPiece() == 255) return false;
  const int piece = view->HeldPiece();
  const int from = view->HeldPieceSquare();
  const int to = view->SquareAtPoint(x, y, true);
  // A piece put down where it was lifted is the board's (a two-click move).
  if (!OnBoard(from) || !OnBoard(to) || from == to) return false;
  view->EndDrag();
  MoveRecord move;
  move.from = static_cast<std::uint8_t>(from);
  move.to = static_cast<std::uint8_t>(to);
  const bool lastRank = KindOf(piece) == kPawn && (RowOf(to) == 0 || RowOf(to) == 7);
  move.flags = lastRank ? 1 : 0;
  CompleteMoveFlags(game->board, game->sideToMove, &move, 1);
  if (move.flags != kMoveNotFound && lastRank) {
    move.flags = static_cast<std::uint16_t>(ChoosePromotionPiece(this));
    CompleteMoveFlags(game->board, game->sideToMove, &move, 1);
  }
  if (move.flags == kMoveNotFound) {
    view->SetPosition(&game->board);
    view->Refresh();
    return true;
  }
  MoveOnBoard(move);
  return true;
}

void TutorialWindow::DropSetUpPiece(int x, int y) {
  BoardView* view = View();
  GameRecord* game = Game();
  if (view == nullptr || game == nullptr) return;
  const int piece = view->HeldPiece();
  const int from = view->HeldPieceSquare();
  view->EndDrag();
  const int to = view->SquareAtPoint(x, y, true);
  if (piece == 255 || !OnBoard(from) || !OnBoard(to) || from == to || game->board.sq[from] == 0 ||
      game->board.sq[to] != 0) {
    view->SetPosition(&game->board);
    view->Refresh();
    return;
  }
  game->board.sq[to] = game->board.sq[from];
  game->board.sq[from] = 0;
  view->MovePiece(game->board.sq[to], from, to, false, false, false, 0, true);
  view->Refresh();
  React(JudgeSetUpDrop(*state_, game->board, game->board.sq[to], to));
}

void TutorialWindow::KnightPath(int square) {
  StopVoice();
  const std::string script = KnightPathScript(state_->knight, square);
  if (script.empty()) return;
  QPointer<TutorialWindow> self(this);
  VoiceEvent onEvent = [self, square](int event, const std::string&) {
    if (self == nullptr) return;
    TutorialState* state = self->state_;
    if (event == 0) {
      if (!state->quiz) self->EnableButtons(true);
      self->panes_->setEnabled(true);
    } else if (event == 1) {
      state->passageStarted = true;
      self->UpdateButtons();
      // The exercise goes on from the square reached.
      state->knight = BuildKnightTable(square);
      self->narration_->setPlainText(ShownText(self->knightText_));
      self->ShowPane(kPaneNarration, kTutorialKnight);
    } else if (event == 2) {
      self->next_->setEnabled(false);
    } else if (event == 3) {
      self->next_->setEnabled(true);
    }
  };
  StartVoice(kNoVoiceSlot, script, std::move(onEvent), state_->clipFolder);
}

int TutorialWindow::BoardEvent(std::uint32_t event, std::intptr_t lParam) {
  const int mode = state_->mode;
  const bool passive = mode == kTutorialIdle || mode == kTutorialChoice || mode >= kTutorialTyped;
  const int x = static_cast<std::int16_t>(lParam & 0xFFFF);
  const int y = static_cast<std::int16_t>((lParam >> 16) & 0xFFFF);
  switch (event) {
    case WM_QV_BOARDMOVE: {
      const MoveRecord* move = BoardMoveOf(event).move;
      const GameRecord* game = Game();
      if (mode == kTutorialMove && move != nullptr && game != nullptr &&
          (game->flags & 0x1000) != 0)
        MoveOnBoard(*move);
      return 1;
    }
    case kBoardLButtonUp:
      if (mode == kTutorialSetUp) {
        DropSetUpPiece(x, y);
        return 1;
      }
      if (mode == kTutorialMove) return DropMovedPiece(x, y) ? 1 : 0;
      return passive ? 1 : 0;
    case kBoardLButtonDown: {
      if (passive) return 1;
      BoardView* view = View();
      const int square = view != nullptr ? view->SquareAtPoint(x, y, true) : 255;
      if (mode == kTutorialSquares || mode == kTutorialSingleSquare) {
        if (OnBoard(square)) SquareClicked(square);
        return 1;
      }
      if (mode == kTutorialKnight) {
        if (OnBoard(square)) KnightPath(FileOf(square) + 8 * RowOf(square));
        return 1;
      }
      return 0;
    }
    default:
      return 0;
  }
}

// --- closing ---

void TutorialWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
  if (forEditor_) {
    // The editor's question is put away; the editor and its tutorial stay.
    StopVoice();
    state_->mode = kTutorialIdle;
    hide();
    return;
  }
  // Reached from the play room, the close box goes back to the game.
  if (jumped_) {
    BackToGame();
    return;
  }
  CloseTutorial(room_, state_);
}

// Keys and the mouse wheel that no pane takes go to the board window; an
// Alt+letter that names a main menu opens that menu.
// The line edits would type the letter of an Alt+letter that names a main
// menu; the menu opens instead.
bool TutorialWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && OpenMainMenu(static_cast<QKeyEvent*>(event)))
    return true;
  return QDialog::eventFilter(watched, event);
}

void TutorialWindow::keyPressEvent(QKeyEvent* event) {
  if (OpenMainMenu(event)) return;
  if (!SendToBoardWindow(this, event)) QDialog::keyPressEvent(event);
}

void TutorialWindow::keyReleaseEvent(QKeyEvent* event) {
  if (!SendToBoardWindow(this, event)) QDialog::keyReleaseEvent(event);
}

void TutorialWindow::wheelEvent(QWheelEvent* event) {
  if (!SendToBoardWindow(this, event)) QDialog::wheelEvent(event);
}

void TutorialWindow::Finish(bool programClosing) {
  if (closing_) return;
  closing_ = true;
  for (QTimer* timer : {pageTimer_, backTimer_, nextTimer_})
    timer->stop();
  BoardView* view = View();
  if (view != nullptr) {
    view->SetTeachMode(state_->savedTeachMode);
    view->Refresh();
  }
  StopVoice();
  if (view != nullptr && !programClosing) {
    view->RemoveAllGhosts();
    view->ClearHighlights();
    view->ClearArrows();
    view->ClearSquareLabels();
    view->ShowBitmap(nullptr);
    if (GameRecord* game = Game()) view->SetPosition(&game->board);
    if (state_->blackAtBottom == state_->whiteAtBottomAtStart)
      BroadcastToPanels(WM_QV_FLIPBOARD, 1, 0, false);
    if (view->EventHandler() == BoardHandler) view->SetEventHandler(nullptr, 0);
    view->Refresh();
  }
  if (!state_->isFile) {
    if (state_->quiz) {
      if (state_->finished) ShowQuizResult(*state_, room_, parentWidget());
    } else {
      RecordLessonResult(state_->lowestPage, state_->furthestPage, room_);
    }
  }
  RegisterWindow(kTutorialWindowSlot, nullptr);
  if (proposal_) HoldProposalMenu(false);
  MenusActive(true);
  hide();
}

// --- the player's interface ---

QWidget* StartTutorial(const std::string& name, int startPage, QWidget* owner, bool quiz,
                       bool isFile, int lessonNumber, int tutorialNumber, int courseIndex,
                       int listIndex) {
  const int room = CurrentRoomId();
  if (TutorialState* open = TutorialStateOfRoom(room)) CloseTutorial(room, open);
  if (TheWindow() != nullptr) CloseTutorial(TheWindow()->Room(), TheWindow()->State());

  auto owned = std::make_unique<TutorialState>();
  TutorialState* state = owned.get();
  state->isFile = isFile;
  state->lessonNumber = lessonNumber;
  state->tutorialNumber = tutorialNumber;
  state->showAnswer = true;
  state->dataSlot = listIndex >= 12 && listIndex <= 15 ? 3 : 2;
  state->startPage = std::max(startPage, 0);
  state->quiz = quiz;
  state->score = 0;
  if (isFile) {
    state->path = name;
    const std::size_t slash = name.find_last_of("/\\");
    state->clipFolder = slash == std::string::npos ? "." : name.substr(0, slash);
  } else {
    const TutorialPlayerHooks& hooks = TheTutorialPlayerHooks();
    // A curriculum title is a plain name inside its list's folder.
    if (!PlainName(name) || !hooks.listFolder) {
      ShowMessageBox(LoadText(kTextInvalidTutorial), kMbOk);
      return nullptr;
    }
    state->path = FindInFolder(hooks.listFolder(courseIndex, listIndex), name + ".TUT");
  }
  const bool proposal = StartsProposal(*state);
  if (proposal)
    HoldProposalMenu(true);
  else
    MenusActive(false);

  BoardView* view = nullptr;
  if (const RoomInfo* info = RoomByIndex(room); info != nullptr) view = info->boardView;
  if (view == nullptr) view = CurrentBoardView();
  if (view != nullptr) {
    state->savedTeachMode = view->TeachMode();
    view->SetTeachMode(kTeachModeAllOff);
    view->Refresh();
  }

  // The tutorial's own game, White to move, both players the user.
  EngineSlot player;
  player.name = CurrentUserName();
  player.kind = kHumanPlayer;
  player.timeControl.type = kTimeInfiniteAnalysis;
  EngineSlot white = player;
  white.role = kRoleWhite;
  GameRecord* game = CreateGame(kTutorialGameFlags, nullptr, &white, &player, nullptr, nullptr,
                                nullptr, kWhite, 1, 0);
  if (game != nullptr) {
    if (GameRecord* old = GameOfRoom(room)) {
      UnregisterGame(old);
      DestroyGame(old);
    }
    if (!RegisterGame(game, room)) {
      DestroyGame(game);
      game = nullptr;
    } else {
      SetCurrentGame(game);
      PublishGameEvent(game, kEventGameReplaced);
    }
  }
  state->game = game;
  if (view != nullptr && game != nullptr) {
    view->SetPosition(&game->board);
    view->SetSideToMove(kWhite);
  }

  States()[room] = std::move(owned);
  auto* window = new TutorialWindow(state, room, owner);
  TheWindow() = window;
  window->show();
  if (!window->Open()) {
    window->hide();
    RegisterWindow(kTutorialWindowSlot, nullptr);
    if (view != nullptr) {
      view->SetTeachMode(state->savedTeachMode);
      if (view->EventHandler() == BoardHandler) view->SetEventHandler(nullptr, 0);
    }
    TheWindow() = nullptr;
    delete window;
    States().erase(room);
    if (proposal) HoldProposalMenu(false);
    MenusActive(true);
    ShowMessageBox(LoadText(kTextInvalidTutorial), kMbOk);
    return nullptr;
  }
  if (TheWindow() == nullptr) return nullptr;  // a tutorial without pages ends at once
  return window;
}

TutorialState* TutorialStateOfRoom(int room) {
  if (room == 0) room = CurrentRoomId();
  auto found = States().find(room);
  return found == States().end() ? nullptr : found->second.get();
}

QWidget* CurrentTutorialWindow() {
  TutorialState* state = TutorialStateOfRoom(0);
  return state != nullptr ? state->window : nullptr;
}

void CloseTutorial(int room, TutorialState* state) {
  if (room == 0) room = CurrentRoomId();
  auto found = States().find(room);
  if (found == States().end() || found->second.get() != state || state == nullptr) return;
  auto* window = dynamic_cast<TutorialWindow*>(state->window);
  if (window != nullptr) window->Finish(false);
  std::unique_ptr<TutorialState> owned = std::move(found->second);
  States().erase(found);
  if (TheWindow() == window) TheWindow() = nullptr;
  if (window != nullptr) window->deleteLater();
  const TutorialPlayerHooks& hooks = TheTutorialPlayerHooks();
  if (hooks.tutorialClosed && !MovingOn()) hooks.tutorialClosed(room);
}

void GoToTutorialPage(int page) {
  if (TutorialWindow* window = TheWindow().data()) window->Go(page);
}

bool RunTutorialCommand(const ScriptCommand& command) {
  TutorialWindow* window = CommandWindow();
  return window != nullptr && window->RunCommand(command);
}

bool TutorialKnightExerciseShown() {
  TutorialWindow* window = CommandWindow();
  return window != nullptr && window->State()->mode == kTutorialKnight;
}

void AttachTutorialEditor(TutorialState* state, bool on) {
  if (TutorialWindow* old = TheEditorHost().data()) {
    TheEditorHost() = nullptr;
    delete old;
  }
  int room = CurrentRoomId();
  if (room != kRoomKidsAcademy) room = kRoomAcademy;
  BoardView* view = nullptr;
  if (const RoomInfo* info = RoomByIndex(room); info != nullptr) view = info->boardView;
  if (view == nullptr) view = CurrentBoardView();
  if (!on || state == nullptr) {
    if (view != nullptr && view->EventHandler() == BoardHandler && TheWindow() == nullptr)
      view->SetEventHandler(nullptr, 0);
    return;
  }
  state->mode = kTutorialIdle;
  TheEditorHost() = new TutorialWindow(state, room, state->window, true);
  if (view != nullptr) view->SetEventHandler(BoardHandler, 0);
}

void SetTutorialEditMode(bool on) {
  EditMode() = on;
}

bool TutorialEditMode() {
  return EditMode();
}

}  // namespace qv
