/*
 * Keeps a single clan chat window, made when first needed and reused until it is closed for good.
 * A typed line runs through the inherited SendInput to Send, which shows it plain and passes it on
 * marked with the clan's id; an arriving lobby line enters through DeliverClanChatLine, which
 * opens the window if needed. The own clan is asked anew at each of these steps, so a change of
 * clan takes effect without a signal. The window shares slot and command with the in-game chat, so
 * it replaces the base handlers that would act on that slot.
 */
#include "community/ui/clan_chat_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>

#include "app/command_ids.h"
#include "community/ui/community_front.h"
#include "online/lobby_messages.h"

namespace qv {

namespace {

// Turns null by itself when the owner deletes the window, after which the next opening makes a new
// one.
QPointer<ClanChatWindow>& Window() {
  static QPointer<ClanChatWindow> window;
  return window;
}

// An unset hook reads as no clan; callers test for a negative id.
std::int32_t OwnClan() {
  const auto& own = TheClanChatSource().ownClanId;
  return own ? own() : -1;
}

}  // namespace

ClanChatSource& TheClanChatSource() {
  static ClanChatSource source;
  return source;
}

ClanChatWindow::ClanChatWindow(QWidget* parent)
    : ChatWindowBase(parent, kGameChatSlot, kCommandToolWindow20) {
  setObjectName("clanChat");
  // Lowers the base's limit of 254, as the text sent carries the clan's id besides what was typed.
  input_->setMaxLength(kClanChatLimit);
  auto* label = new QLabel("Clan members:", this);
  label->setObjectName("control4052");
  members_ = new QListWidget(this);
  members_->setObjectName("control4054");
  members_->setSelectionMode(QAbstractItemView::NoSelection);
  members_->setSortingEnabled(true);
  auto* side = new QVBoxLayout;
  side->addWidget(label);
  side->addWidget(members_);
  auto* top = new QHBoxLayout;
  top->addWidget(chatList_, 3);
  top->addLayout(side, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->addLayout(top);
  layout->addWidget(input_);
  resize(kChatMinWidth, 260);
}

// Changes only id and caption; OpenClanChatWindow clears the lines and refills the members after
// it.
void ClanChatWindow::SetClan(std::int32_t clanId, const std::string& name) {
  clanId_ = clanId;
  setWindowTitle(QString::fromStdString(name));
}

void ClanChatWindow::RefillMembers() {
  // Clearing comes before the checks, so losing the clan or a hook leaves an empty list, not an
  // old one.
  members_->clear();
  if (OwnClan() < 0) return;
  const CommunityFront& front = TheCommunityFront();
  const auto& members = TheClanChatSource().ownClanMembers;
  if (!members || !front.findPlayerId) return;
  for (const std::string& name : members()) {
    // An id of 0xFFFF marks a name that was not found, and that member is left out.
    if (front.findPlayerId(name, std::string()) != 0xFFFF)
      new QListWidgetItem(QString::fromStdString(name), members_);
  }
}

bool ClanChatWindow::CanSend() const {
  // Without a clan the typed line stays where it is.
  if (OwnClan() < 0) return false;
  const CommunityFront& front = TheCommunityFront();
  if (!front.connectionState || front.connectionState() == 0) return false;
  return !front.chatReady || front.chatReady();
}

void ClanChatWindow::Send(const std::string& text) {
  const CommunityFront& front = TheCommunityFront();
  const std::int32_t clan = OwnClan();
  // Both checks stand before AddLine, so a line that cannot go out is not shown as sent.
  if (clan < 0 || !front.sendLobbyChat) return;
  AddLine(text, front.ownUserName ? front.ownUserName() : std::string(), false);
  front.sendLobbyChat(ClanChatText(clan, text));
}

ChatRepeatFilter& ClanChatWindow::Filter() const {
  return GameFamilyFilter();
}

void ClanChatWindow::closeEvent(QCloseEvent* e) {
  // The base would report the close under the in-game chat's slot and command; hiding directly
  // avoids that.
  e->ignore();
  hide();
}

// Left empty, as is resizeEvent: the base versions would store this window's place under slot 20.
void ClanChatWindow::moveEvent(QMoveEvent*) {}

void ClanChatWindow::resizeEvent(QResizeEvent*) {}

ClanChatWindow* TheClanChatWindow() {
  return Window().data();
}

void OpenClanChatWindow(QWidget* owner, bool keepHidden) {
  const std::int32_t clan = OwnClan();
  if (clan < 0) {
    if (!Window().isNull()) Window()->Members()->clear();
    return;
  }
  if (keepHidden && Window().isNull()) return;
  const ClanChatSource& source = TheClanChatSource();
  if (Window().isNull()) Window() = new ClanChatWindow(owner);
  ClanChatWindow* window = Window().data();
  // A new window starts with id -1, which differs from any real clan, so it gets its caption here
  // too. Going from clan 5 to 7 also clears the lines of 5.
  if (window->ClanId() != clan) {
    window->SetClan(clan, source.ownClanName ? source.ownClanName() : std::string());
    window->ClearLines();
  }
  window->RefillMembers();
  if (keepHidden) return;
  window->show();
  window->raise();
  window->Input()->setFocus();
}

void CloseClanChatWindow() {
  delete Window().data();
  Window() = nullptr;
}

// The result tells whether the line was clan chat, not whether it was shown: a line of another
// clan gives true and appears nowhere.
bool DeliverClanChatLine(QWidget* owner, const std::string& name, const std::string& text,
                         bool info) {
  if (!IsClanChatText(text)) return false;
  const std::optional<std::string> line = ClanChatLineFor(text, OwnClan());
  if (!line) return true;
  if (Window().isNull() || Window()->isHidden()) OpenClanChatWindow(owner, false);
  // Tested again because OpenClanChatWindow makes no window when there is no clan.
  if (!Window().isNull()) Window()->AddLine(*line, name, info);
  return true;
}

}  // namespace qv
