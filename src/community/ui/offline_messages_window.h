// The offline messages window (WindowTable slot 29, command 40247) of the
// online room: the messages the web host keeps for the user, newest first,
// with sender, date and text, the selected one shown below, and New
// Message, Reply and Delete. It fetches them through the community front
// when made and every 60 s; a fetch that brings an unread message shows
// the window when it is hidden. The send dialog composes a message to a
// named player and sends it through the web host whole (the longest text
// fits one stored message, never a chat line); it stays open with its
// draft until the host confirms, so a failed send loses nothing. Main
// thread only.
#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <QWidget>
#include <string>

#include "community/offline_messages.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeView;

namespace qv {

inline constexpr int kOfflineMessagesSlot = 29;
inline constexpr int kOfflineFetchMs = 60000;
inline constexpr int kOfflineDraftMax = 1023;
inline constexpr int kOfflineAddresseeMax = 255;

class OfflineMessagesModel final : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // True when the message was not listed yet.
  bool Add(const OfflineMessage& message);
  // The row to select after it, -1 when none is left.
  int Remove(int messageId);
  const OfflineMessage& Row(int row) const {
    return list_.messages().at(static_cast<std::size_t>(row));
  }

 private:
  OfflineMessageList list_;
};

class SendMessageDialog final : public QDialog {
 public:
  // A reply names the sender of `replyTo`; null: a new message.
  SendMessageDialog(QWidget* parent, const OfflineMessage* replyTo);

  // The Send button: checks the draft, then sends it and waits.
  void SendDraft();
  // The host's answer to the send: the dialog closes only on success.
  void OnSendReply(int status, const std::string& reply);

  QLineEdit* To() const { return to_; }
  QPlainTextEdit* TextEdit() const { return text_; }
  QPushButton* SendButton() const { return send_; }
  QLabel* Status() const { return status_; }

 private:
  QLineEdit* to_ = nullptr;
  QPlainTextEdit* text_ = nullptr;
  QPushButton* send_ = nullptr;
  QLabel* status_ = nullptr;
};

class OfflineMessagesWindow final : public QWidget {
 public:
  explicit OfflineMessagesWindow(QWidget* parent);

  void Fetch();
  // The getmessages reply.
  void OnMessagesReply(int status, const std::string& reply);
  void DeleteSelected();
  // Opens the send dialog, a reply to the selected message or a new one.
  SendMessageDialog* Compose(bool reply);

  OfflineMessagesModel* Model() const { return model_; }
  QTreeView* View() const { return view_; }
  QPlainTextEdit* MessageView() const { return shown_; }
  QPushButton* NewButton() const { return new_; }
  QPushButton* ReplyButton() const { return reply_; }
  QPushButton* DeleteButton() const { return delete_; }

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void UpdateView();
  int SelectedRow() const;
  void SelectRow(int row);

  OfflineMessagesModel* model_ = nullptr;
  QTreeView* view_ = nullptr;
  QPlainTextEdit* shown_ = nullptr;
  QPushButton* new_ = nullptr;
  QPushButton* reply_ = nullptr;
  QPushButton* delete_ = nullptr;
};

OfflineMessagesWindow* TheOfflineMessages();
void CreateOfflineMessages(QWidget* owner);
void DestroyOfflineMessages();

}  // namespace qv
