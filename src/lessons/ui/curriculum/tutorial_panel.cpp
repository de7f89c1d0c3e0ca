#include "lessons/ui/curriculum/tutorial_panel.h"

#include <QCloseEvent>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>

#include "app/app_state.h"
#include "app/command_ids.h"
#include "app/text_table.h"
#include "app/users.h"
#include "board/board_window.h"
#include "board/panels/panel_hooks.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "gui/data/data_slots.h"
#include "gui/dialogs/message_box.h"
#include "gui/skin/gui_skin.h"
#include "lessons/curriculum/casual_game_manager.h"
#include "lessons/curriculum/curriculum_pages.h"
#include "lessons/curriculum/lesson_results.h"
#include "lessons/ui/curriculum/curriculum_window.h"
#include "lessons/ui/curriculum/diagnostic_results.h"
#include "lessons/ui/rooms/lesson_rooms.h"
#include "lessons/ui/tutorials/tutorial_player.h"
#include "platform/app_messages.h"
#include "platform/gui_thread.h"
#include "platform/native_path.h"
#include "platform/qt/accelerators.h"
#include "platform/qt/app_event.h"
#include "shell/lobby_room.h"
#include "shell/login_dialogs.h"
#include "shell/navigation_bar.h"
#include "shell/play_rooms.h"
#include "shell/room_commands.h"
#include "shell/room_menus.h"
#include "shell/room_system.h"
#include "shell/startup.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

constexpr int kBlinkMs = 500;
constexpr int kBlinkTicks = 8;
constexpr int kLobbyChoicePlay = 0;
constexpr int kLobbyChoiceGuidedTutorials = 13;

// The GUI thread's alone (checked in the check build).
TutorialPanel*& OpenTutorialPanel() {
  QV_ASSERT_GUI_THREAD();
  static TutorialPanel* panel = nullptr;
  return panel;
}

QWidget* MainWindow() {
  return WindowBySlot(kMainFrameSlot);
}

bool PlayRoomPanelShown() {
  return CasualGameManager().TutorialPanelShown(kRoomGame);
}
bool AcademyPanelShown() {
  return CasualGameManager().TutorialPanelShown(kRoomAcademy);
}

constexpr int kCourseBeginning = 0;
constexpr int kListTutorials = 0;

// The proposal starts in the Beginning course's tutorials list, at the first
// page of its part (a page index, as a chapter's first page is).
void StartProposedTutorial(const std::string& title, int firstPage, int lessonNumber,
                           int tutorialNumber) {
  StartTutorial(title, firstPage, MainWindow(), false, false, lessonNumber, tutorialNumber,
                kCourseBeginning, kListTutorials);
}

void CloseTutorialPlayer() {
  if (TutorialState* state = TutorialStateOfRoom(0)) CloseTutorial(0, state);
}

std::int32_t* ResumePointOf(int number) {
  UserRecord* user = CurrentUserRecord();
  if (user == nullptr || number < 0 || number >= kLessonMarkCount) return nullptr;
  return &user->lessonResumePoints[static_cast<std::size_t>(number)];
}

// Back to Game: the tutorial reached from the play room has closed; the play
// room comes back with its game and its proposal panel, and the jump is over.
void ReturnToPlayRoom() {
  CCasualGameManager& manager = CasualGameManager();
  if (TutorialState* state = TutorialStateOfRoom(kRoomAcademy)) CloseTutorial(kRoomAcademy, state);
  SetMenu3DShortcutPage(kRoomGame);
  SwitchRoom(kRoomGame);
  manager.SetJumpedFromPlayRoom(false);
  if (CurrentRoomId() != kRoomGame) return;
  if (PlayRoomPanelShown() && !IsWindowSlotShown(kTutorialPanelSlot))
    ShowWindowSlot(kTutorialPanelSlot, kShowShow);
  if (const auto& init = TheStartupServices().initRoomBoard3D) init();
}

// The academy's guided tutorials after a part: the curriculum window, the
// next part proposed on the panel, which blinks with it.
void ProposeNextPart() {
  CCasualGameManager& manager = CasualGameManager();
  if (!AcademyPanelShown()) return;
  ShowCurriculumWindow(true);
  manager.ProposeNextInOrder();
  ShowWindowSlot(kTutorialPanelSlot, kShowShow);
  if (OpenTutorialPanel() != nullptr) {
    OpenTutorialPanel()->raise();
    OpenTutorialPanel()->SetButtonText(LoadText(kTextStartTutorial));
    OpenTutorialPanel()->TakeProposal(manager.ProposalText());
  }
}

// What the tutorial player asks of the curriculum and the user's progress.
void InstallTutorialProgress() {
  SetTutorialRunOfRoom([](int room) -> std::optional<TutorialRun> {
    const TutorialState* state = TutorialStateOfRoom(room);
    if (state == nullptr) return std::nullopt;
    return TutorialRun{state->tutorialNumber, state->PageCount()};
  });
  TutorialPlayerHooks& hooks = TheTutorialPlayerHooks();
  hooks.listFolder = [](int course, int list) {
    return ResolveDataPath(TutorialsFolder(), std::string(CurriculumCourseKeyword(course)) + "\\" +
                                                  CurriculumListKeyword(list));
  };
  hooks.resumePage = [](int tutorialNumber) {
    const std::int32_t* point = ResumePointOf(tutorialNumber);
    return point != nullptr ? *point : 0;
  };
  hooks.storeResumePage = [](int tutorialNumber, int pageIndex) {
    if (std::int32_t* point = ResumePointOf(tutorialNumber)) *point = pageIndex;
  };
  hooks.markPageSeen = [](int tutorialNumber, int pageIndex) {
    UserRecord* user = CurrentUserRecord();
    if (user == nullptr || tutorialNumber < 0 || tutorialNumber >= kTutorialRecordCount) return;
    MarkPageSeen(user->tutorialRecords[static_cast<std::size_t>(tutorialNumber)].pagesSeen,
                 pageIndex);
    // The recommender counts the pages of the part it proposed.
    CCasualGameManager& manager = CasualGameManager();
    if ((manager.TutorialPanelShown(kRoomGame) || manager.TutorialPanelShown(kRoomAcademy) ||
         manager.JumpedFromPlayRoom()) &&
        manager.HasProposal())
      manager.MarkProposalPageSeen(pageIndex);
  };
  hooks.nextCurriculumItem = [](int, bool& sameParent) {
    bool left = false;
    const CurriculumSelection next = NextCurriculumItem(CurrentRoomId(), left);
    sameParent = !left;
    return next.Valid();
  };
  hooks.showCoachQuizResults = [](int, int) { ShowDorwinQuizResults(MainWindow()); };
  hooks.backToGame = ReturnToPlayRoom;
  hooks.proposalFinished = ProposeNextPart;
}

// The window side of a room's panel mode.
void ApplyPanelMode(int room, bool on) {
  QWidget* main = MainWindow();
  const RoomCommandServices& commands = TheRoomCommandServices();
  if (room == kRoomAcademy) SetAcceleratorsActive(!on, false);
  if (!on) {
    if (room == kRoomGame) {
      ShowWindowSlot(kTutorialPanelSlot, kShowHide);
      if (main != nullptr) UncheckMenuCommand(main, kCommandAssistedMode);
    } else {
      ShowWindowSlot(kTutorialPanelSlot, kShowHide);
    }
    if (main != nullptr) SetMenuCommandEnabled(main, kCommandNavigationBar, true);
    if (commands.showNavigationBar) commands.showNavigationBar(true);
    if (room == kRoomAcademy && main != nullptr)
      for (int command : {kCommandLoadGame, kCommandNewTutorial, kCommandEditTutorial})
        SetMenuCommandEnabled(main, command, true);
    return;
  }
  if (commands.showNavigationBar) commands.showNavigationBar(false);
  if (main != nullptr) SetMenuCommandEnabled(main, kCommandNavigationBar, false);
  if (room == kRoomAcademy) {
    // The guided tutorials start at once: the panel comes back between parts.
    ShowAcademyLauncher(false);
    if (OpenTutorialPanel() != nullptr)
      OpenTutorialPanel()->SetButtonText(LoadText(kTextStartTutorial));
    if (main != nullptr)
      for (int command : {kCommandLoadGame, kCommandNewTutorial, kCommandEditTutorial})
        SetMenuCommandEnabled(main, command, false);
    return;
  }
  if (main != nullptr) CheckMenuCommand(main, kCommandAssistedMode);
  if (CurrentRoomId() == room) ShowWindowSlot(kTutorialPanelSlot, kShowShow);
}

void EnterAcademyForTutorial() {
  SetMenu3DShortcutPage(kRoomAcademy);
  SwitchRoom(kRoomAcademy);
  CloseTutorialPlayer();
  ShowWindowSlot(kCurriculumSlot, kShowHide);
  if (const auto& init = TheStartupServices().initRoomBoard3D) init();
}

// The login's guided start: the new-to-chess player goes to the academy's
// guided tutorials, any other beginner to the play room's Assisted Mode.
void StartGuidedMode(int room) {
  if (room == kRoomAcademy) {
    HandleLobbyChoice(kLobbyChoiceGuidedTutorials);
    SetMenu3DShortcutPage(kRoomAcademy);
  } else {
    HandleLobbyChoice(kLobbyChoicePlay);
    SetMenu3DShortcutPage(kRoomGame);
  }
  CasualGameManager().SetOption(0);
  CasualGameManager().SetTutorialPanel(room, true);
}

}  // namespace

TutorialPanel::TutorialPanel(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setObjectName("TutorialPanel");
  setWindowTitle(kPanelProposedCaption);
  setMinimumSize(240, 145);
  setMaximumSize(350, 250);
  text_ = new QLabel(this);
  text_->setObjectName("ProposalText");
  text_->setWordWrap(true);
  text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  button_ = new QPushButton(QString::fromStdString(LoadText(kTextJumpToTutorial)), this);
  button_->setObjectName("JumpToTutorial");
  connect(button_, &QPushButton::clicked, this, [this] { Jump(); });
  resize(240, 145);
  gameEvents_ =
      SubscribeSlotWindow(kTutorialPanelSlot, this,
                          [this](GameRecord* game, GameEvent event) { OnGameEvent(event, game); });
}

TutorialPanel::~TutorialPanel() {
  if (OpenTutorialPanel() == this) OpenTutorialPanel() = nullptr;
}

QString TutorialPanel::Sentence() const {
  return text_->text();
}

void TutorialPanel::SetButtonText(const std::string& text) {
  button_->setText(QString::fromStdString(text));
}

void TutorialPanel::ShowNewText() {
  if (new_.empty() || new_ == shown_) return;
  image_ = 1;
  blinkCount_ = 0;
  if (blinkTimer_ < 0) blinkTimer_ = startTimer(kBlinkMs);
  if (PlayRoomPanelShown() || AcademyPanelShown()) {
    text_->setText(QString::fromStdString(new_));
    shown_ = new_;
  }
  update();
}

void TutorialPanel::TakeProposal(const std::string& sentence) {
  new_ = sentence;
  ShowNewText();
}

void TutorialPanel::OnGameEvent(GameEvent event, GameRecord* game) {
  if (game == nullptr || !PlayRoomPanelShown() || CurrentRoomId() != kRoomGame) return;
  CCasualGameManager& manager = CasualGameManager();
  if (event == kEventGameReplaced) {
    manager.SetTutorialPanel(kRoomGame, true);
    const UserRecord* user = CurrentUserRecord();
    setWindowTitle(user != nullptr && user->guidedTutorials != 0
                       ? QString(kPanelProposedCaption)
                       : QString::fromStdString(LoadText(kTextPanelAvailable)));
    update();
  }
  manager.AnalyseGameEvent(game, GameEventCode(event), 255);
  TakeProposal(manager.ProposalText());
}

void TutorialPanel::OnPieceLifted(GameRecord* game, int piece) {
  if (game == nullptr || !PlayRoomPanelShown() || CurrentRoomId() != kRoomGame) return;
  CasualGameManager().AnalyseGameEvent(game, -1, piece);
  TakeProposal(CasualGameManager().ProposalText());
}

void TutorialPanel::Jump() {
  if (AcademyPanelShown()) {
    if (CurriculumPages* pages = TheCurriculumPages()) pages->SelectProposedTutorial();
    ShowWindowSlot(kCurriculumSlot, kShowHide);
    ShowWindowSlot(kTutorialPanelSlot, kShowHide);
  }
  CasualGameManager().JumpToTutorial();
}

void TutorialPanel::AskToClose() {
  const std::string question = LoadText(kTextLeaveAssistedMode);
  if (PlayRoomPanelShown()) {
    if (ShowMessageBox(question, kMbYesNo) != kIdYes) return;
    CasualGameManager().SetTutorialPanel(kRoomGame, false);
    ShowWindowSlot(kTutorialPanelSlot, kShowHide);
    if (QWidget* main = MainWindow()) UncheckMenuCommand(main, kCommandAssistedMode);
    hide();
  } else if (AcademyPanelShown()) {
    if (ShowMessageBox(question, kMbYesNo) != kIdYes) return;
    CasualGameManager().SetTutorialPanel(kRoomAcademy, false);
    ShowWindowSlot(kTutorialPanelSlot, kShowHide);
    hide();
    // The curriculum's own buttons come back with the window.
    ShowCurriculumWindow(true);
  } else {
    ShowWindowSlot(kTutorialPanelSlot, kShowHide);
    hide();
  }
}

void TutorialPanel::BlinkTick() {
  image_ ^= 1;
  ++blinkCount_;
  if (blinkCount_ >= kBlinkTicks) {
    image_ = 0;
    blinkCount_ = 0;
    if (blinkTimer_ >= 0) killTimer(blinkTimer_);
    blinkTimer_ = -1;
  }
  update();
}

void TutorialPanel::paintEvent(QPaintEvent*) {
  const QImage picture =
      LoadQV256Bitmap(image_ == 0 ? kTutorialPanelPicture0 : kTutorialPanelPicture1);
  // Nothing is drawn when the skin has no pictures for the panel.
  if (picture.isNull()) return;
  QPainter painter(this);
  painter.drawImage(10, 10, picture);
}

void TutorialPanel::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // The window manager frames the panel after it shows: then it is kept inside.
  QTimer::singleShot(0, this, [this] { KeepInsideMainWindow(); });
}

void TutorialPanel::KeepInsideMainWindow() {
  QWidget* main = MainWindow();
  if (main == nullptr || !isVisible()) return;
  const QRect area = main->frameGeometry();
  QRect frame = frameGeometry();
  // Before the frame is known its caption is reckoned as the style's.
  if (frame == geometry())
    frame.setTop(frame.top() - style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this));
  if (area.contains(frame)) return;
  const int x = std::clamp(frame.left(), area.left(),
                           std::max(area.left(), area.right() + 1 - frame.width()));
  const int y =
      std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height()));
  move(pos() + QPoint(x, y) - frame.topLeft());
}

void TutorialPanel::timerEvent(QTimerEvent* e) {
  if (e->timerId() == blinkTimer_) {
    BlinkTick();
    return;
  }
  QWidget::timerEvent(e);
}

void TutorialPanel::closeEvent(QCloseEvent* e) {
  // The window stays; only the panel's mode may end.
  e->ignore();
  AskToClose();
}

void TutorialPanel::resizeEvent(QResizeEvent*) {
  button_->setGeometry(width() / 2 - 90, height() - 29, 180, 30);
  text_->setGeometry(50, 5, width() - 70, height() - 50);
  StoreToolWindowPlace(kTutorialPanelSlot, this, true);
}

void TutorialPanel::moveEvent(QMoveEvent*) {
  StoreToolWindowPlace(kTutorialPanelSlot, this, false);
}

int CreateTutorialPanel() {
  QWidget* main = MainWindow();
  if (main == nullptr) return -1;
  if (OpenTutorialPanel() != nullptr) return 0;
  OpenTutorialPanel() = new TutorialPanel(main);
  RegisterWindow(kTutorialPanelSlot, OpenTutorialPanel());
  return 0;
}

void DestroyTutorialPanel() {
  if (OpenTutorialPanel() == nullptr) return;
  WindowLayoutCommand(kLayoutForgetWindow, kTutorialPanelSlot, 0);
  TutorialPanel* panel = OpenTutorialPanel();
  OpenTutorialPanel() = nullptr;
  delete panel;
}

TutorialPanel* TheTutorialPanel() {
  return OpenTutorialPanel();
}

void InstallTutorialRecommender() {
  CasualGameHooks hooks;
  hooks.applyPanelMode = ApplyPanelMode;
  hooks.playRoomGame = [] { return GameOfRoom(kRoomGame); };
  hooks.showProposal = [](const std::string& sentence, int buttonTextId) {
    if (OpenTutorialPanel() == nullptr) return;
    OpenTutorialPanel()->TakeProposal(sentence);
    OpenTutorialPanel()->SetButtonText(LoadText(buttonTextId));
  };
  hooks.setPanelCaption = [](const std::string& caption) {
    if (OpenTutorialPanel() != nullptr)
      OpenTutorialPanel()->setWindowTitle(QString::fromStdString(caption));
  };
  hooks.enterAcademyForTutorial = EnterAcademyForTutorial;
  hooks.closeTutorialPlayer = CloseTutorialPlayer;
  hooks.startTutorial = StartProposedTutorial;
  hooks.selectProposalInTree = [] {
    if (CurriculumPages* pages = TheCurriculumPages()) pages->SelectProposedTutorial();
  };
  hooks.message = [](const std::string& text) { ShowMessageBox(text, kMbOk); };
  hooks.askYesNo = [](const std::string& question) {
    return ShowMessageBox(question, kMbYesNo) == kIdYes;
  };
  // Both players human: the play room's New Game starts the next game.
  hooks.newGame = [] {
    if (const auto& command = ThePlayRoomServices().handleGameCommand)
      command(MainWindow(), kCommandNewGame, 0);
  };
  CasualGameManager().SetHooks(std::move(hooks));
  InstallTutorialProgress();

  // The shell's and the game layer's ways in.
  auto setPanel = [](int room, bool on) { CasualGameManager().SetTutorialPanel(room, on); };
  TheRoomCommandServices().setTutorialPanel = setPanel;
  TheRoomCommandServices().tutorialPanelShown = [](int room) {
    return CasualGameManager().TutorialPanelShown(room);
  };
  ThePlayRoomServices().setTutorialPanel = setPanel;
  TheLoginServices().setRecommenderOption = [](int value) { CasualGameManager().SetOption(value); };
  TheLoginServices().setTutorialPanel = [](int room, int on) {
    if (on != 0)
      StartGuidedMode(room);
    else
      CasualGameManager().SetTutorialPanel(room, false);
  };
  Services().CasualTutorialPanelShown = [] { return PlayRoomPanelShown(); };
  Services().CasualGameOnGameEnd = [](GameRecord* game, const std::string& resultText) {
    CasualGameManager().OfferLeaveAssistedMode(game, resultText);
  };
  TheBoardWindowHooks().playRoomPieceLifted = [](GameRecord* game, int piece) {
    if (OpenTutorialPanel() != nullptr) OpenTutorialPanel()->OnPieceLifted(game, piece);
  };
  // A change of user ends both panels' modes before the record is saved.
  UserHooks users = TheUserHooks();
  users.beforeLogOff = [previous = users.beforeLogOff] {
    CasualGameManager().SetTutorialPanel(kRoomGame, false);
    CasualGameManager().SetTutorialPanel(kRoomAcademy, false);
    if (previous) previous();
  };
  SetUserHooks(std::move(users));

  // The panel is made with the other tool windows.
  StartupServices& startup = TheStartupServices();
  startup.createToolWindows = [previous = startup.createToolWindows] {
    if (previous) previous();
    CreateTutorialPanel();
  };
  startup.destroyToolWindows = [previous = startup.destroyToolWindows] {
    DestroyTutorialPanel();
    if (previous) previous();
  };
}

}  // namespace qv
