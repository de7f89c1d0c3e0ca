// The offline messages window and its send dialog under offscreen Qt, over
// a fake front that records the requests and answers as the web host does.
#include "community/ui/offline_messages_window.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeView>
#include <string>
#include <vector>

#include "../../gui/qt_test_app.h"
#include "community/ui/community_front.h"
#include "community/ui/private_chat_windows.h"

namespace qv {
namespace {

class OfflineMessagesWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    CommunityFront& front = TheCommunityFront();
    front = CommunityFront{};
    front.connectionState = [this] { return connectionState; };
    front.getOfflineMessages = [this](CommunityFront::WebReply done) {
      ++fetches;
      pendingFetch = std::move(done);
    };
    front.sendOfflineMessage = [this](const std::string& to, const std::string& text,
                                      CommunityFront::WebReply done) {
      sent.emplace_back(to, text);
      pendingSend = std::move(done);
    };
    front.deleteOfflineMessage = [this](int id) { deleted.push_back(id); };
  }
  void TearDown() override { TheCommunityFront() = CommunityFront{}; }

  int connectionState = 4;
  int fetches = 0;
  CommunityFront::WebReply pendingFetch;
  CommunityFront::WebReply pendingSend;
  std::vector<std::pair<std::string, std::string>> sent;
  std::vector<int> deleted;
};

TEST_F(OfflineMessagesWindowTest, UnreadMessagesShowTheWindowOnceAndDeletingMovesTheSelection) {
  OfflineMessagesWindow window(nullptr);
  QAbstractItemModelTester tester(window.Model(),
                                  QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_EQ(window.MessageView()->toPlainText(), "There are no offline messages.");
  EXPECT_FALSE(window.ReplyButton()->isEnabled());
  window.Fetch();
  ASSERT_TRUE(pendingFetch);
  // Newest last in the reply, newest first in the list.
  pendingFetch(
      1,
      "1700000000#0#3#11#1#ann#1699990000#old news#12#0#bo#1699990100#hi#13#0#cy#1699990200#gg#");
  EXPECT_TRUE(window.isVisible());
  ASSERT_EQ(window.Model()->rowCount(), 3);
  EXPECT_EQ(window.Model()->index(0, 0).data().toString(), "cy");
  EXPECT_EQ(window.View()->currentIndex().row(), 0);
  EXPECT_EQ(window.MessageView()->toPlainText(), "gg");
  EXPECT_TRUE(window.ReplyButton()->isEnabled());

  // The same messages again, now read: nothing added, the window stays
  // hidden.
  window.hide();
  window.Fetch();
  pendingFetch(1, "1700000100#0#2#11#1#ann#1699990000#old news#12#1#bo#1699990100#hi#");
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(window.Model()->rowCount(), 3);
  // A broken reply adds what it holds but never shows the window.
  window.Fetch();
  pendingFetch(1, "1700000200#0#2#14#0#dee#1699990300#new#15#0#eve");
  EXPECT_EQ(window.Model()->rowCount(), 4);
  EXPECT_FALSE(window.isVisible());

  window.View()->setCurrentIndex(window.Model()->index(3, 0));
  window.DeleteButton()->click();
  EXPECT_EQ(deleted, std::vector<int>{11});
  EXPECT_EQ(window.View()->currentIndex().row(), 2);  // the new last row
  while (window.Model()->rowCount() > 0)
    window.DeleteSelected();
  EXPECT_EQ(deleted.size(), 4u);
  EXPECT_EQ(window.MessageView()->toPlainText(), "There are no offline messages.");
  EXPECT_FALSE(window.DeleteButton()->isEnabled());
  EXPECT_FALSE(window.ReplyButton()->isEnabled());
}

TEST_F(OfflineMessagesWindowTest, TheDraftStaysUntilTheHostTakesIt) {
  OfflineMessagesWindow window(nullptr);
  window.Fetch();
  pendingFetch(1, "1700000000#0#1#11#0#ann#1699990000#hello#");
  SendMessageDialog* dialog = window.Compose(true);
  dialog->open();
  EXPECT_EQ(dialog->windowTitle(), "Reply Message");
  EXPECT_EQ(dialog->To()->text(), "ann");

  // An empty text is refused in the dialog.
  dialog->SendButton()->click();
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(dialog->Status()->text(), "You can't send an empty message.");

  // A text longer than one message is held at the longest one; it goes
  // whole in one message.
  dialog->TextEdit()->setPlainText(QString(1500, 'x'));
  EXPECT_EQ(dialog->TextEdit()->toPlainText().size(), kOfflineDraftMax);
  dialog->SendButton()->click();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first, "ann");
  EXPECT_EQ(sent[0].second, std::string(kOfflineDraftMax, 'x'));
  EXPECT_FALSE(dialog->SendButton()->isEnabled());

  // Refused or timed out: the dialog and its draft stay for another try.
  for (const char* reply : {"0#", "-1"}) {
    pendingSend(1, reply);
    EXPECT_TRUE(dialog->isVisible()) << reply;
    EXPECT_EQ(dialog->Status()->text(), "Send message failed!");
    EXPECT_EQ(dialog->TextEdit()->toPlainText().size(), kOfflineDraftMax);
    EXPECT_TRUE(dialog->SendButton()->isEnabled());
    dialog->SendButton()->click();
  }
  ASSERT_EQ(sent.size(), 3u);
  QPointer<SendMessageDialog> watch(dialog);
  pendingSend(1, "1700000300#0#");
  EXPECT_TRUE(watch.isNull() || !watch->isVisible());

  // Without the connection nothing goes, and the draft stays.
  connectionState = 3;
  SendMessageDialog* fresh = window.Compose(false);
  fresh->To()->setText("bo");
  fresh->TextEdit()->setPlainText("later");
  fresh->SendDraft();
  EXPECT_EQ(sent.size(), 3u);
  EXPECT_EQ(fresh->Status()->text(), "Send message failed!");
  EXPECT_EQ(fresh->TextEdit()->toPlainText(), "later");
  delete fresh;
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// A message to a player who is in the lobby goes to him at once as a
// private line; one longer than a chat line goes offline whole.
TEST_F(OfflineMessagesWindowTest, AnAddresseeInTheLobbyGetsAPrivateLine) {
  std::vector<std::pair<std::uint16_t, std::string>> tells;
  CommunityFront& front = TheCommunityFront();
  front.lobbyPlayers = [] {
    LobbyPlayer ann;
    ann.id = 3;
    ann.key.name = "Ann";
    return std::vector<LobbyPlayer>{ann};
  };
  front.isPlayerConnected = [](std::uint16_t id) { return id == 3; };
  front.sendPrivateChat = [&tells](std::uint16_t id, int, const std::string& text) {
    tells.emplace_back(id, text);
  };
  ResetPrivateChats(nullptr, false);
  OfflineMessagesWindow window(nullptr);
  SendMessageDialog* dialog = window.Compose(false);
  dialog->To()->setText("ann");
  dialog->TextEdit()->setPlainText("are you free for a game?");
  dialog->SendDraft();
  EXPECT_TRUE(sent.empty());
  ASSERT_EQ(tells.size(), 1u);
  EXPECT_EQ(tells[0], (std::pair<std::uint16_t, std::string>{3, "are you free for a game?"}));
  ASSERT_NE(PrivateChatWindowOf(3), nullptr);

  SendMessageDialog* longer = window.Compose(false);
  longer->To()->setText("Ann");
  longer->TextEdit()->setPlainText(QString(kChatLineLimit + 1, 'y'));
  longer->SendDraft();
  EXPECT_EQ(tells.size(), 1u);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].second.size(), kChatLineLimit + 1);
  CloseAllChatWindows();
}

}  // namespace
}  // namespace qv
