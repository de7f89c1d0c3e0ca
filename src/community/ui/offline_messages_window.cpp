/*
 * Fetches stored messages through callbacks of the community front, merges them into a table
 * model, and lets the user read, answer, delete and write them. A timer and the creation code
 * start a fetch; its reply goes to OnMessagesReply, which adds what is new and then calls
 * UpdateView to set the buttons and the text pane. Sending runs through a separate dialog that
 * first tries a private chat and otherwise waits for the host's reply. Replies can arrive after
 * their window is gone, so the callbacks hold a QPointer and do nothing once it is null.
 * Connection states below 4 are treated as not connected throughout.
 */
#include "community/ui/offline_messages_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/command_ids.h"
#include "app/timers.h"
#include "board/panels/panel_hooks.h"
#include "community/ui/community_front.h"
#include "community/ui/private_chat_windows.h"
#include "platform/gui_thread.h"
#include "shell/main_frame.h"
#include "shell/room_menus.h"
#include "shell/window_slots.h"

namespace qv {
namespace {

constexpr const char* kMessageColumns[] = {"From", "Date", "Message"};
constexpr const char* kNoMessagesText = "There are no offline messages.";
constexpr const char* kSentText = "Message sent successfully!";
constexpr const char* kFailedText = "Send message failed!";

// The QPointer turns null by itself when the owner deletes the window as its child, so a later
// DestroyOfflineMessages does not delete it twice.
QPointer<OfflineMessagesWindow>& OpenOfflineMessages() {
  QV_ASSERT_GUI_THREAD();
  static QPointer<OfflineMessagesWindow> window;
  return window;
}

// Without the callback the state is 1, which is below the 4 that the callers ask for, so sending
// is refused and replies are dropped.
int MessagesConnectionState() {
  const CommunityFront& front = TheCommunityFront();
  return front.connectionState ? front.connectionState() : 1;
}

}  // namespace

// --- the model ---

int OfflineMessagesModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(list_.messages().size());
}

int OfflineMessagesModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 3;
}

QVariant OfflineMessagesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole) return {};
  const OfflineMessage& message = Row(index.row());
  switch (index.column()) {
    case 0:
      return QString::fromStdString(message.from);
    case 1:
      return QString::fromStdString(FormatTimestamp(message.date));
    case 2:
      // Folds line breaks and runs of spaces into single spaces to keep the message on one row; a
      // text of two paragraphs reads as one line here, and the pane below shows it unchanged.
      return QString::fromStdString(message.text).simplified();
    default:
      return {};
  }
}

QVariant OfflineMessagesModel::headerData(int section, Qt::Orientation orientation,
                                          int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section > 2)
    return {};
  return QString(kMessageColumns[section]);
}

bool OfflineMessagesModel::Add(const OfflineMessage& message) {
  // Views must be told of an insertion before it happens, but only the list knows whether it will
  // accept the message. The copy is asked first, so a duplicate announces nothing. Row 0 is
  // announced, so the list has to put a new message at the front.
  OfflineMessageList probe = list_;
  if (!probe.Add(message)) return false;
  beginInsertRows(QModelIndex(), 0, 0);
  list_.Add(message);
  endInsertRows();
  return true;
}

// Finds the row first because beginRemoveRows needs it before the list changes. The list picks the
// next row to select; an unknown id gives 0, or -1 when the list is empty.
int OfflineMessagesModel::Remove(int messageId) {
  const auto& messages = list_.messages();
  for (std::size_t i = 0; i < messages.size(); ++i) {
    if (messages[i].messageId != messageId) continue;
    beginRemoveRows(QModelIndex(), static_cast<int>(i), static_cast<int>(i));
    const int next = list_.Remove(messageId);
    endRemoveRows();
    return next;
  }
  return messages.empty() ? -1 : 0;
}

// --- the send dialog ---

SendMessageDialog::SendMessageDialog(QWidget* parent, const OfflineMessage* replyTo)
    : QDialog(parent) {
  setWindowTitle(replyTo != nullptr ? "Reply Message" : "Send Message");
  to_ = new QLineEdit(this);
  to_->setObjectName("control1015");
  to_->setMaxLength(kOfflineAddresseeMax);
  if (replyTo != nullptr) to_->setText(QString::fromStdString(replyTo->from));
  text_ = new QPlainTextEdit(this);
  text_->setObjectName("control301");
  send_ = new QPushButton("Send Message", this);
  send_->setObjectName("control5447");
  send_->setDefault(true);
  status_ = new QLabel(this);
  connect(send_, &QPushButton::clicked, this, [this] { SendDraft(); });
  // The text never passes what one stored message holds.
  connect(text_, &QPlainTextEdit::textChanged, this, [this] {
    // The limit is in UTF-8 bytes, not characters: 600 two-byte letters make 1200 bytes and are
    // cut to 511 letters, 1022 bytes. Setting the cut text fires this handler again, but that
    // inner call returns at once because the text now fits.
    const QString text = text_->toPlainText();
    if (text.toUtf8().size() <= kOfflineDraftMax) return;
    QString cut = text;
    while (cut.toUtf8().size() > kOfflineDraftMax)
      cut.chop(1);
    text_->setPlainText(cut);
    text_->moveCursor(QTextCursor::End);
  });
  auto* to = new QHBoxLayout;
  to->addWidget(new QLabel("Send to:", this));
  to->addWidget(to_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(status_, 1);
  buttons->addWidget(send_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(to);
  layout->addWidget(text_, 1);
  layout->addLayout(buttons);
  resize(360, 240);
}

void SendMessageDialog::SendDraft() {
  const std::string to = to_->text().trimmed().toStdString();
  const std::string text = text_->toPlainText().toStdString();
  if (const auto refusal = CheckOfflineDraft(to, text)) {
    status_->setText(QString::fromUtf8(refusal->data(), static_cast<int>(refusal->size())));
    return;
  }
  const CommunityFront& front = TheCommunityFront();
  // An addressee in the lobby gets it at once as a private line; a text
  // longer than a chat line carries goes offline whole instead.
  if (front.lobbyPlayers && text.size() <= kChatLineLimit)
    for (const LobbyPlayer& player : front.lobbyPlayers())
      if (player.id != 0xFFFF && CompareNoCase(player.key.name, to) == 0 &&
          OpenPrivateChat(player.id, player.key.name, player.address, false, text) != nullptr) {
        accept();
        return;
      }
  // The draft stays in the dialog and the button stays enabled, so the user can try again once
  // connected.
  if (!front.sendOfflineMessage || MessagesConnectionState() < 4) {
    status_->setText(kFailedText);
    return;
  }
  // Disabled until the reply comes, so a second click cannot send the same draft twice.
  send_->setEnabled(false);
  status_->setText("Sending...");
  QPointer<SendMessageDialog> self(this);
  front.sendOfflineMessage(to, text, [self](int status, const std::string& reply) {
    if (self) self->OnSendReply(status, reply);
  });
}

// The outcome is read from the reply text alone; the status number is not used. An answer of
// kNothing just clears the "Sending..." line and leaves the dialog open for another try.
void SendMessageDialog::OnSendReply(int, const std::string& reply) {
  send_->setEnabled(true);
  switch (ReadSendMessageReply(reply)) {
    case SendMessageResult::kSent:
      status_->setText(kSentText);
      accept();
      break;
    case SendMessageResult::kFailed:
      status_->setText(kFailedText);
      break;
    case SendMessageResult::kNothing:
      status_->clear();
      break;
  }
}

// --- the window ---

OfflineMessagesWindow::OfflineMessagesWindow(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setWindowTitle("Offline Messages");
  model_ = new OfflineMessagesModel(this);
  view_ = new QTreeView(this);
  view_->setObjectName("control5571");
  view_->setRootIsDecorated(false);
  view_->setModel(model_);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  shown_ = new QPlainTextEdit(this);
  shown_->setReadOnly(true);
  shown_->setObjectName("control5572");
  new_ = new QPushButton("New Message", this);
  reply_ = new QPushButton("Reply", this);
  delete_ = new QPushButton("Delete", this);
  new_->setObjectName("control2220");
  reply_->setObjectName("control6002");
  delete_->setObjectName("control2219");
  connect(new_, &QPushButton::clicked, this, [this] { Compose(false)->open(); });
  connect(reply_, &QPushButton::clicked, this, [this] {
    if (SelectedRow() >= 0) Compose(true)->open();
  });
  connect(delete_, &QPushButton::clicked, this, [this] { DeleteSelected(); });
  // Activating a row follows the Reply button's state, so UpdateView decides for both.
  connect(view_, &QTreeView::activated, this, [this] {
    if (reply_->isEnabled()) Compose(true)->open();
  });
  // Connected after setModel, because setModel gives the view a new selection model and a
  // connection to the earlier one would no longer fire.
  connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { UpdateView(); });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(new_);
  buttons->addStretch(1);
  buttons->addWidget(reply_);
  buttons->addWidget(delete_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 4, 1, 2);
  layout->addWidget(view_, 1);
  layout->addWidget(shown_, 1);
  layout->addLayout(buttons);
  // The timer is a child of the window and keeps running while the window is hidden, which lets a
  // new message bring it up.
  auto* timer = new QTimer(this);
  connect(timer, &QTimer::timeout, this, [this] { Fetch(); });
  timer->start(kOfflineFetchMs);
  UpdateView();
}

void OfflineMessagesWindow::Fetch() {
  const CommunityFront& front = TheCommunityFront();
  if (!front.getOfflineMessages) return;
  QPointer<OfflineMessagesWindow> self(this);
  front.getOfflineMessages([self](int status, const std::string& reply) {
    if (self) self->OnMessagesReply(status, reply);
  });
}

void OfflineMessagesWindow::OnMessagesReply(int, const std::string& reply) {
  // A reply that arrives after the connection has dropped is discarded, and the listed messages
  // stay as they are.
  if (MessagesConnectionState() < 4) return;
  const std::optional<OfflineMessagesReply> read = ReadOfflineMessagesReply(reply);
  if (!read) return;
  bool unread = false;
  for (const OfflineMessage& message : read->messages) {
    // Add stands first so that it runs for every message, read or not. It returns false for one
    // already listed, so an unread message that comes back with each fetch does not open the
    // window again.
    if (model_->Add(message) && message.unread) unread = true;
  }
  if (SelectedRow() < 0 && model_->rowCount() > 0) SelectRow(0);
  // Needed even when the selection did not move, since the connection state behind the buttons may
  // have changed.
  UpdateView();
  if (unread && read->complete && isHidden()) {
    show();
    // Reached only when the window goes from hidden to shown, which keeps the menu check in step
    // with it.
    ToggleMenuCommandCheck(TheMainFrame(), kCommandToolWindow29);
  }
}

int OfflineMessagesWindow::SelectedRow() const {
  const QModelIndex current = view_->selectionModel()->currentIndex();
  return current.isValid() ? current.row() : -1;
}

void OfflineMessagesWindow::SelectRow(int row) {
  // Accepts the -1 that Remove returns for an emptied list and does nothing.
  if (row < 0 || row >= model_->rowCount()) return;
  view_->setCurrentIndex(model_->index(row, 0));
  view_->scrollTo(model_->index(row, 0));
}

void OfflineMessagesWindow::DeleteSelected() {
  const int row = SelectedRow();
  if (row < 0) return;
  // The id is copied out first because the row's message is gone after the removal. The row goes
  // at once, without waiting for an answer from the host.
  const int id = model_->Row(row).messageId;
  const CommunityFront& front = TheCommunityFront();
  if (front.deleteOfflineMessage) front.deleteOfflineMessage(id);
  SelectRow(model_->Remove(id));
  UpdateView();
}

SendMessageDialog* OfflineMessagesWindow::Compose(bool reply) {
  const int row = SelectedRow();
  // The pointer leads into the model's own storage. The dialog reads it only in its constructor,
  // so later fetches or deletions cannot leave it with a stale message.
  const OfflineMessage* replyTo = reply && row >= 0 ? &model_->Row(row) : nullptr;
  auto* dialog = new SendMessageDialog(this, replyTo);
  // The dialog deletes itself when closed, so callers open it and must not keep the pointer.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  return dialog;
}

void OfflineMessagesWindow::UpdateView() {
  const bool connected = MessagesConnectionState() >= 4;
  new_->setEnabled(connected && static_cast<bool>(TheCommunityFront().sendOfflineMessage));
  const int row = SelectedRow();
  if (row < 0) {
    shown_->setPlainText(kNoMessagesText);
    reply_->setEnabled(false);
    delete_->setEnabled(false);
    return;
  }
  if (!connected) return;
  reply_->setEnabled(true);
  delete_->setEnabled(true);
  shown_->setPlainText(QString::fromStdString(model_->Row(row).text));
}

void OfflineMessagesWindow::closeEvent(QCloseEvent* e) {
  // The close is refused and the window only hidden, so its messages and its fetch timer live on.
  e->ignore();
  HideClosedToolWindow(this, kOfflineMessagesSlot, kCommandToolWindow29);
}

OfflineMessagesWindow* TheOfflineMessages() {
  return OpenOfflineMessages().data();
}

void CreateOfflineMessages(QWidget* owner) {
  // Removes an earlier window first, so at most one is registered and fetching.
  DestroyOfflineMessages();
  auto* window = new OfflineMessagesWindow(owner);
  OpenOfflineMessages() = window;
  RegisterWindow(kOfflineMessagesSlot, window);
  if (!PlaceWindowFromLayout(window, kOfflineMessagesSlot)) window->setGeometry(10, 10, 300, 400);
  // Fetches at once instead of leaving the list empty until the timer first fires after 60
  // seconds.
  window->Fetch();
}

void DestroyOfflineMessages() {
  delete OpenOfflineMessages().data();
  OpenOfflineMessages() = nullptr;
}

}  // namespace qv
