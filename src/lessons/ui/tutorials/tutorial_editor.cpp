#include "lessons/ui/tutorials/tutorial_editor.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QWheelEvent>

#include <filesystem>

#include "app/app_state.h"
#include "app/text_table.h"
#include "board/board_view.h"
#include "game/game_record.h"
#include "game/game_services.h"
#include "game/submit_move.h"
#include "game/ui/game_file_commands.h"
#include "gui/dialogs/file_dialog.h"
#include "gui/dialogs/message_box.h"
#include "lessons/room_games.h"
#include "lessons/tutorials/tutorial_file.h"
#include "lessons/tutorials/tutorial_state.h"
#include "platform/app_messages.h"
#include "platform/gui_thread.h"
#include "platform/qt/modality.h"
#include "shell/room_system.h"
#include "shell/sound/voice_requests.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

constexpr int kEditLimit = 5000;
// What Save takes of the commands edit, and Play plays of it.
constexpr int kSavedCommandsLimit = 9999;
constexpr int kPlayedCommandsLimit = 10000;
constexpr int kPageText = 59739;
constexpr int kNewTutorialText = 60034;
constexpr int kLastPageText = 60033;
constexpr int kInvalidTutorialText = 60030;
constexpr int kReplaceText = 301;
constexpr int kCannotCreateText = 303;
// The curriculum's own tutor lists take their clips from data slot 3.
constexpr int kFirstTutorList = 12;
constexpr int kLastTutorList = 15;

QPointer<TutorialEditor>& CurrentEditor() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static QPointer<TutorialEditor> editor;
  return editor;
}

std::string& SavePath() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static std::string path;
  return path;
}

BoardView* RoomBoard(int room) {
  if (const RoomInfo* info = RoomByIndex(room); info != nullptr && info->boardView != nullptr)
    return info->boardView;
  return CurrentBoardView();
}

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// The file name without its folders and without ".TUT"; empty when the name
// does not end in ".TUT" (either case).
std::string CaptionOfPath(const std::string& path) {
  const std::size_t cut = path.find_last_of("/\\");
  std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  if (name.size() < 4 ||
      Q(name.substr(name.size() - 4)).compare(QStringLiteral(".tut"), Qt::CaseInsensitive) != 0)
    return {};
  name.resize(name.size() - 4);
  return name;
}

// Keeps an edit within the editor's limit as the user types or pastes.
void LimitEdit(QPlainTextEdit* edit) {
  QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit] {
    const QString text = edit->toPlainText();
    if (text.size() <= kEditLimit) return;
    edit->setPlainText(text.left(kEditLimit));
    edit->moveCursor(QTextCursor::End);
  });
}

// The page texts as the edits show them: line ends as the edit's, without
// the trailing ones the writer drops anyway.
QString EditText(const std::string& text) {
  QString shown = Q(text).remove(QLatin1Char('\r'));
  while (!shown.isEmpty() &&
         (shown.back() == QLatin1Char('\n') || shown.back() == QLatin1Char(' ')))
    shown.chop(1);
  return shown.left(kEditLimit);
}

// An edit's text as a page keeps it: CR LF line ends, as the file has them.
std::string PageText(const QPlainTextEdit* edit, int limit) {
  QString text = edit->toPlainText().left(limit);
  text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return text.toStdString();
}

// The tutorial game of the room: the academy's (or kids academy's) empty
// record from the initial position, as the room's live game.
GameRecord* StartEditorGame(int room) {
  GameRecord* record =
      CreateGame(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kWhite, 1, 0);
  if (record == nullptr) return nullptr;
  GameRecord* game = nullptr;
  if (room == kRoomKidsAcademy) {
    if (InitKidsGameRecord(record) != nullptr) game = StartKidsAcademyGame(record);
  } else if (InitGameRecord(record) != nullptr) {
    SetInitialPosition(record->startBoard);
    record->board = record->startBoard;
    game = StartAcademyGame(record);
  }
  DestroyGame(record);
  return game;
}

// The file of that name in the folder, its case as the folder has it.
std::string FileInFolder(const std::string& folder, const std::string& name) {
  const std::filesystem::path exact = std::filesystem::path(folder) / name;
  std::error_code error;
  if (std::filesystem::exists(exact, error)) return exact.string();
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (Q(entry.path().filename().string()).compare(Q(name), Qt::CaseInsensitive) == 0)
      return entry.path().string();
  return exact.string();
}

}  // namespace

TutorialEditorHooks& TheTutorialEditorHooks() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static TutorialEditorHooks hooks;
  return hooks;
}

const std::string& TutorialEditorSavePath() {
  return SavePath();
}

QWidget* TutorialEditorWindow() {
  return CurrentEditor().data();
}

TutorialState* TutorialEditorState() {
  TutorialEditor* editor = CurrentEditor();
  return editor != nullptr ? &editor->State() : nullptr;
}

TutorialEditor::TutorialEditor(QWidget* owner, std::unique_ptr<TutorialState> state, int room)
    : QDialog(owner),
      state_(std::move(state)),
      room_(room),
      save_(new QPushButton(QStringLiteral("Save"), this)),
      play_(new QPushButton(QStringLiteral("Play"), this)),
      stop_(new QPushButton(QStringLiteral("Stop"), this)),
      pages_(new QListWidget(this)),
      labelCaption_(new QLabel(QStringLiteral("Label:"), this)),
      label_(new QLineEdit(this)),
      commands_(new QPlainTextEdit(this)),
      narration_(new QPlainTextEdit(this)),
      insert_(new QPushButton(QStringLiteral("Insert"), this)),
      add_(new QPushButton(QStringLiteral("Add"), this)),
      delete_(new QPushButton(QStringLiteral("Delete"), this)) {
  setWindowTitle(QStringLiteral("Edit Tutorials"));
  setMinimumSize(380, 260);
  state_->window = this;
  const std::pair<QWidget*, int> ids[] = {{save_, kSave},
                                          {play_, kPlay},
                                          {stop_, kStop},
                                          {pages_, kPageList},
                                          {labelCaption_, kLabelCaption},
                                          {label_, kLabel},
                                          {commands_, kCommands},
                                          {narration_, kNarration},
                                          {insert_, kInsert},
                                          {add_, kAdd},
                                          {delete_, kDelete}};
  for (const auto& [widget, id] : ids)
    widget->setObjectName(QString::number(id));
  for (QPushButton* button : {save_, play_, stop_, insert_, add_, delete_}) {
    const int id = button->objectName().toInt();
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this, id] { Command(id); });
  }
  LimitEdit(commands_);
  LimitEdit(narration_);
  connect(pages_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0) SelectPage(row);
  });
  RegisterWindow(kTutorialEditorSlot, this);
  CurrentEditor() = this;
}

TutorialEditor::~TutorialEditor() {
  Finish();
}

QPushButton* TutorialEditor::Button(int id) const {
  return findChild<QPushButton*>(QString::number(id));
}

void TutorialEditor::SetCaptionFromPath(const std::string& path) {
  setWindowTitle(Q(CaptionOfPath(path)));
}

bool TutorialEditor::Open() {
  TutorialState& state = *state_;
  if (!state.path.empty()) {
    if (CaptionOfPath(state.path).empty()) return false;
    SetCaptionFromPath(state.path);
    if (!ReadTutorialFile(state.path, state)) return false;
  } else {
    setWindowTitle(Q(LoadText(kNewTutorialText)));
    state.pages.assign(1, TutorialPage{});
  }
  SavePath() = state.path;
  if (state.game != nullptr) state.game->flags = kTutorialGameFlags;
  state.currentPage = state.startPage - 1;
  state.lowestPage = state.startPage;
  state.skipRequested = false;
  state.finished = false;
  state.blackAtBottom = false;

  if (BoardView* view = RoomBoard(room_)) {
    if (state.game != nullptr) {
      view->SetPosition(&state.game->board);
      view->SetSideToMove(state.game->sideToMove);
    }
    view->SetScriptBoardLocked(false);
    view->UpdateCamera(0xffffff);
    blackWasAtBottom_ = view->Options()->blackOnBottom != 0;
    state.whiteAtBottomAtStart = !blackWasAtBottom_;
    if (blackWasAtBottom_) BroadcastToPanels(WM_QV_FLIPBOARD, 1, 0, false);
    view->Refresh();
  }
  if (TheTutorialEditorHooks().tutorialBoardHandler)
    TheTutorialEditorHooks().tutorialBoardHandler(state_.get(), true);

  FillPageList(0);
  // Beside the board where the room's layout keeps the editor.
  if (!PlaceWindowFromLayout(this, kTutorialEditorSlot)) setGeometry(10, 60, 400, 300);
  return true;
}

void TutorialEditor::FillPageList(int select) {
  const QSignalBlocker block(pages_);
  pages_->clear();
  const std::string word = LoadText(kPageText);
  for (int i = 0; i < state_->PageCount(); ++i)
    pages_->addItem(Q(word + " " + std::to_string(i + 1)));
  if (state_->PageCount() == 0) return;
  select = std::clamp(select, 0, state_->PageCount() - 1);
  pages_->setCurrentRow(select);
  SelectPage(select);
}

int TutorialEditor::SelectedPage() const {
  return pages_->currentRow();
}

void TutorialEditor::SelectPage(int index) {
  if (index < 0 || index >= state_->PageCount()) return;
  const TutorialPage& page = state_->pages[static_cast<std::size_t>(index)];
  if (pages_->currentRow() != index) {
    const QSignalBlocker block(pages_);
    pages_->setCurrentRow(index);
  }
  narration_->setPlainText(EditText(page.narration));
  commands_->setPlainText(EditText(page.commands));
  QString label = Q(page.label);
  if (label.startsWith(QLatin1Char('@'))) label.remove(0, 1);
  label_->setText(label);
}

void TutorialEditor::Command(int id) {
  const int selected = SelectedPage();
  switch (id) {
    case kSave:
      Save();
      break;
    case kPlay:
      // A question left open by the last try is put away first.
      if (TheTutorialEditorHooks().tutorialBoardHandler)
        TheTutorialEditorHooks().tutorialBoardHandler(state_.get(), true);
      PlayVoiceUngated(state_->dataSlot, PageText(commands_, kPlayedCommandsLimit),
                       state_->clipFolder);
      break;
    case kStop:
      StopVoice();
      break;
    case kInsert: {
      const int at = selected < 0 ? state_->PageCount() : selected;
      state_->pages.insert(state_->pages.begin() + at, TutorialPage{});
      FillPageList(at);
      break;
    }
    case kAdd:
      state_->pages.emplace_back();
      FillPageList(state_->PageCount() - 1);
      break;
    case kDelete:
      if (state_->PageCount() <= 1) {
        ShowMessageBox(LoadText(kLastPageText), kMbOk);
        break;
      }
      if (selected < 0) break;
      state_->pages.erase(state_->pages.begin() + selected);
      FillPageList(std::min(selected, state_->PageCount() - 1));
      break;
    default:
      break;
  }
}

bool TutorialEditor::ChooseSavePath(std::string& path) {
  for (;;) {
    std::string name;
    std::string folder;
    if (ShowFileDialog(this, name, &folder, kFileSave, kFileKindTutorial, false, nullptr, nullptr,
                       nullptr) == 0)
      return false;
    const std::filesystem::path chosen =
        folder.empty() ? std::filesystem::path(name) : std::filesystem::path(folder) / name;
    path = chosen.string();
    std::error_code error;
    if (!std::filesystem::exists(chosen, error)) return true;
    const std::string question = LoadText(kReplaceText) + "\"" + path + "\"?";
    if (ShowMessageBox(question, kMbYesNo | kMbIconQuestion) == kIdYes) return true;
  }
}

void TutorialEditor::Save() {
  const int selected = SelectedPage();
  if (selected >= 0 && selected < state_->PageCount()) {
    TutorialPage& page = state_->pages[static_cast<std::size_t>(selected)];
    page.commands = PageText(commands_, kSavedCommandsLimit);
    page.narration = PageText(narration_, kEditLimit);
    page.label = label_->text().trimmed().toStdString();
  }
  std::string path = SavePath();
  if (path.empty() && !ChooseSavePath(path)) return;
  if (!WriteTutorialFile(path, *state_)) {
    // The tutorial stays as it is in the editor; the old path stays too.
    ShowMessageBox(LoadText(kCannotCreateText) + " " + path + ".", kMbOk);
    return;
  }
  SavePath() = path;
  state_->path = path;
  SetCaptionFromPath(path);
  // The writer tidies the texts; the page shows them as they now stand.
  SelectPage(selected);
}

void TutorialEditor::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  const int w = width(), h = height();
  save_->setGeometry(10, 10, 48, 23);
  play_->setGeometry(60, 10, 48, 23);
  stop_->setGeometry(110, 10, 48, 23);
  label_->setGeometry(w - 160, 10, 150, 22);
  labelCaption_->setGeometry(w - 210, 13, 50, 20);
  pages_->setGeometry(10, 50, 100, std::max(h - 120, 20));
  insert_->setGeometry(10, h - 65, 51, 23);
  add_->setGeometry(63, h - 65, 47, 23);
  delete_->setGeometry(10, h - 38, 51, 23);
  const int commandsHeight = (h - 70) * 2 / 3;
  commands_->setGeometry(120, 50, w - 130, commandsHeight);
  narration_->setGeometry(120, 60 + commandsHeight, w - 130, (h - 70) / 3);
  if (isVisible()) {
    WindowPlace place{x(), y(), w, h};
    WindowLayoutCommand(kLayoutStoreRect, kTutorialEditorSlot, &place);
  }
}

void TutorialEditor::moveEvent(QMoveEvent* e) {
  QDialog::moveEvent(e);
  if (!isVisible()) return;
  WindowPlace place{x(), y(), width(), height()};
  WindowLayoutCommand(kLayoutStoreRect, kTutorialEditorSlot, &place);
}

// Keys and the mouse wheel that no edit or list takes go to the board
// window, where they would have gone without the editor in front.
void TutorialEditor::keyPressEvent(QKeyEvent* e) {
  if (!SendToBoardWindow(this, e)) QDialog::keyPressEvent(e);
}

void TutorialEditor::keyReleaseEvent(QKeyEvent* e) {
  if (!SendToBoardWindow(this, e)) QDialog::keyReleaseEvent(e);
}

void TutorialEditor::wheelEvent(QWheelEvent* e) {
  if (!SendToBoardWindow(this, e)) QDialog::wheelEvent(e);
}

void TutorialEditor::closeEvent(QCloseEvent* e) {
  QDialog::closeEvent(e);
  Finish();
  deleteLater();
}

void TutorialEditor::Finish() {
  if (finished_) return;
  finished_ = true;
  StopVoice();
  if (TheTutorialEditorHooks().tutorialBoardHandler)
    TheTutorialEditorHooks().tutorialBoardHandler(state_.get(), false);
  if (BoardView* view = RoomBoard(room_)) {
    view->SetTeachMode(state_->savedTeachMode);
    view->UpdateCamera(0xffffff);
    view->RemoveAllGhosts();
    view->ClearHighlights();
    view->ClearArrows();
    view->ClearSquareLabels();
    // The tutorial game may have given the room to another game meanwhile.
    if (state_->game != nullptr && GameOfRoom(room_) == state_->game)
      view->SetPosition(&state_->game->board);
    // The board goes back to the side the room had at the bottom.
    if (blackWasAtBottom_ != (view->Options()->blackOnBottom != 0))
      BroadcastToPanels(WM_QV_FLIPBOARD, 1, 0, false);
    view->Refresh();
  }
  state_->window = nullptr;
  hide();
  if (WindowBySlot(kTutorialEditorSlot) == this)
    WindowLayoutCommand(kLayoutForgetWindow, kTutorialEditorSlot, 0);
  if (CurrentEditor() == this) CurrentEditor() = nullptr;
  ResetModalState();
  // The academy launcher or the curriculum window comes back, as after the player.
  if (TheTutorialPlayerHooks().tutorialClosed) TheTutorialPlayerHooks().tutorialClosed(room_);
}

QWidget* StartTutorialEditor(const std::string& name, int startPage, QWidget* owner, int quizFlag,
                             int fileFlag, int lessonNumber, int courseIndex, int listIndex) {
  if (TutorialEditor* old = CurrentEditor()) old->close();
  int room = CurrentRoomId();
  if (room != kRoomKidsAcademy) room = kRoomAcademy;

  auto state = std::make_unique<TutorialState>();
  state->isFile = fileFlag != 0;
  state->lessonNumber = lessonNumber;
  state->quiz = quizFlag != 0;
  state->startPage = startPage;
  state->dataSlot = listIndex >= kFirstTutorList && listIndex <= kLastTutorList ? 3 : 2;
  if (fileFlag == 0) {
    // A curriculum title names a tutorial inside its list's folder, nowhere else.
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of("/\\:") != std::string::npos) {
      ShowMessageBox(LoadText(kInvalidTutorialText), kMbOk);
      return nullptr;
    }
    // The curriculum's folders, as the player finds them.
    const TutorialPlayerHooks& hooks = TheTutorialPlayerHooks();
    const std::string folder =
        hooks.listFolder ? hooks.listFolder(courseIndex, listIndex) : TutorialsFolder();
    state->path = FileInFolder(folder, name + ".TUT");
  } else if (!name.empty()) {
    std::error_code error;
    std::filesystem::path path(name);
    if (path.is_relative()) path = std::filesystem::current_path(error) / path;
    state->path = path.string();
    state->clipFolder = path.parent_path().string();
  }

  BoardView* view = RoomBoard(room);
  if (view != nullptr) {
    state->savedTeachMode = view->TeachMode();
    view->SetTeachMode(kTeachModeAllOff);
    view->UpdateCamera(0xffffff);
    view->Refresh();
  }
  state->game = StartEditorGame(room);

  auto* editor = new TutorialEditor(owner, std::move(state), room);
  if (!editor->Open()) {
    editor->close();
    ShowMessageBox(LoadText(kInvalidTutorialText), kMbOk);
    return nullptr;
  }
  editor->show();
  return editor;
}

}  // namespace qv
