/*
 * Carries lines between the chat windows and the hooks of the community front. A typed line passes
 * CanSend, then DecideChatSend with the repeat filter of the window's family and the clock, and
 * only then the window's own Send. A line to show goes through AddToList, which wraps it to the
 * list's width and stores the pieces in a ChatLinesModel. Hooks of the front may be unset, so each
 * is tested before it is called. The lobby window reads its divider ratio when it is made and
 * writes it when it is destroyed, which ties the order of steps in CreateChatWindows and
 * DestroyChatWindows.
 */
#include "community/ui/chat_windows.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPointer>
#include <QScrollBar>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/app_state.h"
#include "app/command_ids.h"
#include "board/panels/panel_hooks.h"
#include "community/ui/chat_lines_model.h"
#include "community/ui/community_front.h"
#include "community/ui/player_icons.h"
#include "platform/gui_thread.h"
#include "platform/profile_ini.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

// QLineEdit counts UTF-16 units, not bytes: 254 typed characters of two UTF-8 bytes each reach
// DecideChatSend as 508 bytes.
constexpr int kGameChatLimit = 254;
constexpr const char* kRatioSection = "onlineroom";
constexpr const char* kRatioKey = "px_lobby_chat_ratio";
constexpr const char* kCopyAllText = "Copy all text to clipboard.";
constexpr const char* kSpectatorsText = "Spectators:";
constexpr const char* kStudentsText = "Students:";
constexpr const char* kVoiceFailedText = "Voice chat could not start: no sound device.";

// The owner widget may delete the windows as its children. The QPointers then turn null by
// themselves, so no caller gets a dead window and DestroyChatWindows does not delete one twice.
struct ChatWindows {
  QPointer<GameChatWindow> game;
  QPointer<LobbyChatWindow> lobby;
};

// The GUI thread's alone (checked in the check build).
ChatWindows& Windows() {
  QV_ASSERT_GUI_THREAD();
  static ChatWindows windows;
  return windows;
}

// The hook, when set, replaces the steady clock. The two need not start from the same zero, so
// times taken from one should not be compared with times from the other.
std::int64_t Now() {
  const auto& tick = TheCommunityFront().tickCount;
  if (tick) return tick();
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A greyed member is one the user ignores.
constexpr int kIgnoredRole = Qt::UserRole + 1;

}  // namespace

// The filter lives until the program ends, not with a window: what it remembers outlasts a room,
// and a line sent from one window of the family counts for the others.
ChatRepeatFilter& GameFamilyFilter() {
  QV_ASSERT_GUI_THREAD();
  static ChatRepeatFilter filter;
  return filter;
}

// Kept apart from the in-game family's filter, so a line sent to the game does not count as a
// repeat in the lobby.
ChatRepeatFilter& LobbyFamilyFilter() {
  QV_ASSERT_GUI_THREAD();
  static ChatRepeatFilter filter;
  return filter;
}

// SendInput hands this same clock to the filters; code elsewhere that uses a shared filter must
// take its times from here too.
std::int64_t ChatClockMs() {
  return Now();
}

// --- both windows ---

ChatWindowBase::ChatWindowBase(QWidget* parent, int slot, int command)
    : QWidget(parent, Qt::Tool), slot_(slot), command_(command) {
  // Only the shared widgets are made here, without a layout: the constructor of each derived
  // window has to place chatList_ and input_ among its own widgets.
  setMinimumWidth(kChatMinWidth);
  lines_ = new ChatLinesModel(this);
  chatList_ = MakeList(lines_);
  chatList_->setObjectName("control4050");
  input_ = new QLineEdit(this);
  input_->setObjectName("control4056");
  input_->setMaxLength(kGameChatLimit);
  connect(input_, &QLineEdit::returnPressed, this, [this] { SendInput(); });
}

// The copy action holds the model by plain pointer, so the model must live as long as the list.
// Here both belong to the same window.
QListView* ChatWindowBase::MakeList(ChatLinesModel* model) {
  auto* list = new QListView(this);
  list->setModel(model);
  // The view may take one row's height for all of them, which holds because a long message is
  // already split into rows of one display line each.
  list->setUniformItemSizes(true);
  // Lines never stay selected.
  list->setSelectionMode(QAbstractItemView::NoSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // With this policy Qt builds the context menu from the list's own actions, so adding the copy
  // action below is enough.
  list->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* copy = new QAction(kCopyAllText, list);
  connect(copy, &QAction::triggered, list, [model] {
    QApplication::clipboard()->setText(QString::fromStdString(model->Lines().ClipboardText()));
  });
  list->addAction(copy);
  return list;
}

// Wrapping happens once, at the width the list has now. The pieces are stored as separate rows, so
// a later resize does not wrap older messages anew.
void ChatWindowBase::AddToList(ChatLinesModel* model, QListView* list, std::string_view text,
                               std::string_view name, bool info) {
  const QFontMetrics metrics(list->font());
  // The windows take lines while hidden, before they were ever shown (the
  // service's notices at log-in): their lists are then sized by the layout
  // here, and their viewports not yet, so the list's own contents width
  // counts. A hidden splitter lays its panes out only when asked.
  int width = list->viewport()->width();
  if (!list->isVisible()) {
    if (layout() != nullptr) layout()->activate();
    // The lobby window's two lists are children of its splitter; in the other windows the parent
    // is the window itself and the cast gives null.
    if (auto* splitter = qobject_cast<QSplitter*>(list->parentWidget())) splitter->refresh();
    width = list->contentsRect().width();
  }
  // One wide letter is held back as a margin: a list 300 pixels wide with a W of 12 leaves 288 for
  // the text.
  const int available = width - metrics.horizontalAdvance(QLatin1Char('W'));
  QScrollBar* bar = list->verticalScrollBar();
  // This must be read before the rows are added. If the bar stands at 50 of 50 and the new rows
  // raise the maximum to 52, the user would afterwards seem to have scrolled up, and the list
  // would stop following.
  const bool atEnd = bar == nullptr || bar->value() >= bar->maximum();
  const int added = model->AddWrapped(text, name, info, available, [&metrics](std::string_view s) {
    return metrics.horizontalAdvance(QString::fromUtf8(s.data(), static_cast<int>(s.size())));
  });
  // An empty message adds no rows, and a reader who has scrolled back keeps his place.
  if (added > 0 && atEnd) list->scrollToBottom();
}

void ChatWindowBase::AddLine(std::string_view text, std::string_view name, bool info) {
  AddToList(lines_, chatList_, text, name, info);
}

void ChatWindowBase::ClearLines() {
  lines_->Clear();
}

// CanSend is asked first, so a line that cannot go now stays in the input and never touches the
// repeat filter.
void ChatWindowBase::SendInput() {
  if (!CanSend()) return;
  const std::string typed = input_->text().toStdString();
  const ChatSendDecision decision = DecideChatSend(typed, Filter(), Now());
  switch (decision.action) {
    case ChatSendDecision::Action::kKeepInput:
      return;
    case ChatSendDecision::Action::kClearInput:
      input_->clear();
      return;
    case ChatSendDecision::Action::kSend:
      // What goes out is the text of the decision, which need not equal the typed text.
      Send(decision.text);
      input_->clear();
      return;
  }
}

// Ignoring the event keeps Qt from closing the widget, so the window and its lines live on; the
// slot and command tell HideClosedToolWindow which tool window it was.
void ChatWindowBase::closeEvent(QCloseEvent* e) {
  e->ignore();
  HideClosedToolWindow(this, slot_, command_);
}

void ChatWindowBase::moveEvent(QMoveEvent*) {
  StoreToolWindowPlace(slot_, this, false);
}

// Differs from moveEvent in the flag: true for a new size, false for a mere move. A derived window
// that overrides this must call it if its place is to be stored.
void ChatWindowBase::resizeEvent(QResizeEvent*) {
  StoreToolWindowPlace(slot_, this, true);
}

void ChatWindowBase::showEvent(QShowEvent*) {
  input_->setFocus();
}

// --- the in-game chat window ---

GameChatWindow::GameChatWindow(QWidget* parent)
    : ChatWindowBase(parent, kGameChatSlot, kCommandToolWindow20) {
  setWindowTitle("InGame Chat Window");
  membersLabel_ = new QLabel(kSpectatorsText, this);
  membersLabel_->setObjectName("control4052");
  members_ = new QListWidget(this);
  members_->setObjectName("control4054");
  members_->setSelectionMode(QAbstractItemView::NoSelection);
  // Each item is put in its sorted place as it is inserted, so SetMembers can add names in any
  // order.
  members_->setSortingEnabled(true);
  voice_ = new QToolButton(this);
  voice_->setObjectName("voiceButton");
  voice_->setText("Voice");
  voice_->setToolTip("Voice chat");
  voice_->setCheckable(true);
  // The skin's four faces: off and on, each up and pressed.
  QIcon faces;
  const std::pair<const char*, std::pair<QIcon::Mode, QIcon::State>> kFaces[] = {
      {"120", {QIcon::Normal, QIcon::Off}},
      {"121", {QIcon::Active, QIcon::Off}},
      {"122", {QIcon::Normal, QIcon::On}},
      {"123", {QIcon::Active, QIcon::On}}};
  // A picture that is not found leaves out only its own face; with none at all the button keeps
  // its plain text.
  for (const auto& [name, face] : kFaces)
    if (const QImage image = TransparentGlyph(name); !image.isNull())
      faces.addPixmap(QPixmap::fromImage(image), face.first, face.second);
  if (!faces.isNull()) {
    voice_->setIcon(faces);
    voice_->setIconSize(QSize(20, 16));
    voice_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  }
  // Read once, here: switchVoice has to be set before the window is made for the button to be
  // usable.
  voice_->setEnabled(static_cast<bool>(TheCommunityFront().switchVoice));
  // The clicked signal comes from the user's click and not from setChecked, so ToggleVoice can
  // correct the button without calling itself again.
  connect(voice_, &QToolButton::clicked, this, [this] { ToggleVoice(); });
  auto* side = new QVBoxLayout;
  side->addWidget(voice_, 0, Qt::AlignRight);
  side->addWidget(membersLabel_);
  side->addWidget(members_);
  auto* top = new QHBoxLayout;
  top->addWidget(chatList_, 3);
  top->addLayout(side, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->addLayout(top);
  layout->addWidget(input_);
}

void GameChatWindow::SetSpectatorLabel(bool lesson) {
  membersLabel_->setText(lesson ? kStudentsText : kSpectatorsText);
}

// Replaces the whole list. The ignored flag is stored with the item as well as shown by its grey
// colour, so it can be read back without comparing colours.
void GameChatWindow::SetMembers(const std::vector<std::pair<std::string, bool>>& members) {
  members_->clear();
  for (const auto& [name, ignored] : members) {
    auto* item = new QListWidgetItem(QString::fromStdString(name), members_);
    item->setData(kIgnoredRole, ignored);
    if (ignored) item->setForeground(QColor(120, 118, 114));
  }
}

void GameChatWindow::ClearLists() {
  ClearLines();
  members_->clear();
}

// The click has already flipped the checkable button by the time this runs. The voice state itself
// is therefore asked from voiceOn, never from the button.
void GameChatWindow::ToggleVoice() {
  const CommunityFront& front = TheCommunityFront();
  const auto isOn = [&front] { return front.voiceOn && front.voiceOn(); };
  if (!front.switchVoice) {
    voice_->setChecked(false);
    return;
  }
  std::string line;
  if (isOn()) {
    front.switchVoice(false);
    line = "#disabled voice chat";
  } else {
    // The result tells only whether the microphone works; whether voice runs at all is asked anew.
    // False here with voiceOn true means the user hears the others but is not heard, hence "audio
    // only".
    const bool capturing = front.switchVoice(true);
    if (isOn())
      line = capturing ? "#enabled voice chat" : "#enabled voice chat (audio only)";
    else
      // Without a sound output nothing could be heard: the user is told
      // here, the others are told nothing.
      AddLine(kVoiceFailedText, {}, true);
  }
  // Sets the button to the real state, which undoes the click's flip when voice failed to start.
  voice_->setChecked(isOn());
  // The notice goes straight to the hook, past CanSend and the repeat filter, so switching on and
  // off quickly is not held back as a repeat.
  if (!line.empty() && front.sendGameChat) front.sendGameChat(line);
}

// Unlike ToggleVoice, this sends the members no notice.
void GameChatWindow::hideEvent(QHideEvent*) {
  const CommunityFront& front = TheCommunityFront();
  if (front.voiceOn && front.voiceOn() && front.switchVoice) front.switchVoice(false);
  voice_->setChecked(false);
}

// An unset hook counts as no session, and the typed line then stays in the input.
bool GameChatWindow::CanSend() const {
  const auto& state = TheCommunityFront().inGameState;
  return state && state() != 0;
}

void GameChatWindow::Send(const std::string& text) {
  // The line comes back through the session like everybody's.
  if (const auto& send = TheCommunityFront().sendGameChat) send(text);
}

ChatRepeatFilter& GameChatWindow::Filter() const {
  return GameFamilyFilter();
}

// --- the lobby chat window ---

LobbyChatWindow::LobbyChatWindow(QWidget* parent, bool serviceMode)
    : ChatWindowBase(parent, kLobbyChatSlot, kCommandToolWindow21), serviceMode_(serviceMode) {
  setWindowTitle("Lobby Chat Window");
  announcementLines_ = new ChatLinesModel(this);
  announcements_ = MakeList(announcementLines_);
  announcements_->setObjectName("control4051");
  divider_ = new QSplitter(Qt::Vertical, this);
  divider_->setChildrenCollapsible(false);
  announcements_->setMinimumHeight(kAnnouncementPaneMin);
  chatList_->setMinimumHeight(kAnnouncementPaneMin);
  // The order matters: ApplyRatio and DividerMoved take sizes()[0] as the announcement pane and
  // sizes()[1] as the chat list.
  divider_->addWidget(announcements_);
  divider_->addWidget(chatList_);
  announcements_->setVisible(serviceMode_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->addWidget(divider_);
  layout->addWidget(input_);
  ratio_ = ReadLobbyChatRatio();
  connect(divider_, &QSplitter::splitterMoved, this, [this] { DividerMoved(); });
}

// The QPointer still holds this window while its own destructor runs. A lobby window that is not
// the room's current one leaves the stored ratio alone.
LobbyChatWindow::~LobbyChatWindow() {
  if (Windows().lobby == this) SaveRatio();
}

// Outside service mode the text is dropped, not kept for later.
void LobbyChatWindow::AddAnnouncement(std::string_view text) {
  if (!serviceMode_) return;
  AddToList(announcementLines_, announcements_, text, {}, true);
}

void LobbyChatWindow::OnLobbyLine(const std::string& name, const std::string& secondName,
                                  std::string_view text, bool info) {
  const auto& ignored = TheCommunityFront().isIgnored;
  if (ignored && ignored(name, secondName)) return;
  AddLine(text, name, info);
}

// The chatReady hook is asked only in service mode, and an unset one counts as ready. Without the
// service a connection alone is enough.
bool LobbyChatWindow::CanSend() const {
  const CommunityFront& front = TheCommunityFront();
  if (!front.connectionState || front.connectionState() == 0) return false;
  const bool service = front.serviceMode && front.serviceMode();
  return !service || !front.chatReady || front.chatReady();
}

void LobbyChatWindow::Send(const std::string& text) {
  const CommunityFront& front = TheCommunityFront();
  // Returning before AddLine keeps the list from showing a line that was never handed on.
  if (!front.sendLobbyChat) return;
  // The lobby does not send a line back to its sender: it shows at once.
  AddLine(text, front.ownUserName ? front.ownUserName() : std::string(), false);
  front.sendLobbyChat(text);
}

ChatRepeatFilter& LobbyChatWindow::Filter() const {
  return LobbyFamilyFilter();
}

void LobbyChatWindow::resizeEvent(QResizeEvent* e) {
  ChatWindowBase::resizeEvent(e);
  ApplyRatio();
}

// The lists have their sizes only once shown.
void LobbyChatWindow::showEvent(QShowEvent* e) {
  ChatWindowBase::showEvent(e);
  ApplyRatio();
}

// The pane gets total / (ratio + 1); each side keeps 30 pixels, and a
// clamped split gives the ratio anew.
void LobbyChatWindow::ApplyRatio() {
  if (!serviceMode_) return;
  const QList<int> sizes = divider_->sizes();
  if (sizes.size() != 2) return;
  const int total = sizes[0] + sizes[1];
  // Below 60 pixels the two sides cannot both have their 30, so the split and the ratio stay
  // untouched.
  if (total < 2 * kAnnouncementPaneMin) return;
  // A stored ratio that is not a positive number leaves the chat list its
  // least height.
  bool clamped = !(std::isfinite(ratio_) && ratio_ > 0);
  int pane = total - kAnnouncementPaneMin;
  // With a total of 200 and a ratio of 4 the pane gets 200 / 5 = 40 and the chat list 160.
  if (!clamped) pane = static_cast<int>(static_cast<double>(total) / (ratio_ + 1.0));
  if (pane < kAnnouncementPaneMin) {
    pane = kAnnouncementPaneMin;
    clamped = true;
  } else if (total - pane < kAnnouncementPaneMin) {
    pane = total - kAnnouncementPaneMin;
    clamped = true;
  }
  // With a total of 120 and a ratio of 4 the pane would get 24, is raised to 30, and the ratio
  // becomes 90 / 30 = 3. That new ratio also holds when the window grows again.
  if (clamped) ratio_ = static_cast<double>(total - pane) / pane;
  // While this is set DividerMoved does nothing, so whole-pixel sizes do not replace the exact
  // ratio.
  applying_ = true;
  divider_->setSizes({pane, total - pane});
  applying_ = false;
}

void LobbyChatWindow::DividerMoved() {
  if (applying_) return;
  const QList<int> sizes = divider_->sizes();
  // A pane of no height would make the division below meaningless; the last good ratio is kept.
  if (sizes.size() != 2 || sizes[0] <= 0) return;
  ratio_ = static_cast<double>(sizes[1]) / sizes[0];
}

void LobbyChatWindow::SaveRatio() const {
  char text[64];
  std::snprintf(text, sizeof text, "%f", ratio_);
  WriteProfileString(UserIniPath(), kRatioSection, kRatioKey, text);
}

// Text that is no number gives 0 from atof, which ApplyRatio turns into the least height for the
// chat list.
double ReadLobbyChatRatio() {
  const std::string text = GetProfileString(UserIniPath(), kRatioSection, kRatioKey, "4.0");
  return std::atof(text.c_str());
}

// --- the windows of the room ---

GameChatWindow* TheGameChatWindow() {
  return Windows().game.data();
}

LobbyChatWindow* TheLobbyChatWindow() {
  return Windows().lobby.data();
}

void CreateChatWindows(QWidget* owner, bool serviceMode) {
  // The old lobby window must go first: its destructor writes the ratio that the new one reads in
  // its constructor.
  DestroyChatWindows();
  ChatWindows& windows = Windows();
  windows.game = new GameChatWindow(owner);
  windows.lobby = new LobbyChatWindow(owner, serviceMode);
  windows.game->resize(kChatMinWidth, 220);
  windows.lobby->resize(kChatMinWidth, 260);
  RegisterWindow(kGameChatSlot, windows.game);
  RegisterWindow(kLobbyChatSlot, windows.lobby);
  PlaceWindowFromLayout(windows.game, kGameChatSlot);
  PlaceWindowFromLayout(windows.lobby, kLobbyChatSlot);
}

// Deleting comes before clearing the pointers, because the lobby window saves its ratio only while
// Windows() still names it. Deleting null does nothing, so this may be called with no windows
// open.
void DestroyChatWindows() {
  ChatWindows& windows = Windows();
  delete windows.game.data();
  delete windows.lobby.data();
  windows.game = nullptr;
  windows.lobby = nullptr;
}

}  // namespace qv
