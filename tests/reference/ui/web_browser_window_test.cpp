// The in-program browser offscreen, with the page fetch replaced: site pages
// opened with the in-program mark, other hosts handed to the desktop, viewer
// links turned into a PGN request, back and forward through what was shown,
// and a PGN answer kept only when it reads as a game.
#include "reference/ui/web_browser_window.h"

#include <gtest/gtest.h>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>

#include <string>
#include <vector>

#include "../../gui/qt_test_app.h"
#include "gui/util/desktop_utils.h"

namespace qv {
namespace {

constexpr const char* kSite = "http://www.quorvane.example/";

class WebBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUrlOpener([this](const QUrl& url) {
      desktop_.push_back(url.toString().toStdString());
      return true;
    });
    window_.setSiteAddress(kSite);
    window_.setSkinName("Sea Glass");
    window_.setPageLoader([this](const std::string& address) {
      fetched_.push_back(address);
      window_.ShowPage(address,
                       QByteArray("<p>page ") + QByteArray::number(int(fetched_.size())) + "</p>");
    });
  }
  void TearDown() override {
    SetUrlOpener(nullptr);
    TheWebBrowserHooks().requestPgn = nullptr;
    TakeViewPgnAnswer();
  }
  CWebBrowserAxDialog window_{nullptr};
  std::vector<std::string> fetched_;
  std::vector<std::string> desktop_;
};

TEST_F(WebBrowserTest, SitePagesAreMarkedOtherHostsGoToTheDesktop) {
  window_.Navigate("http://www.quorvane.example/news.php?id=4");
  ASSERT_EQ(fetched_.size(), 1u);
  EXPECT_EQ(fetched_[0], "http://www.quorvane.example/news.php?insideQVX=1&skin=Sea+Glass&id=4");
  EXPECT_EQ(window_.lastRewritten(), fetched_[0]);
  EXPECT_TRUE(window_.browser()->toPlainText().contains("page 1"));

  window_.Navigate("http://www.quorvane.example.evil.test/login.php");
  EXPECT_EQ(fetched_.size(), 1u);
  ASSERT_EQ(desktop_.size(), 1u);
  EXPECT_EQ(desktop_[0], "http://www.quorvane.example.evil.test/login.php");
  EXPECT_EQ(window_.shownAddress(), fetched_[0]);

  // The reload opens the last rewritten address again.
  window_.Reload();
  ASSERT_EQ(fetched_.size(), 2u);
  EXPECT_EQ(fetched_[1], fetched_[0]);
}

TEST_F(WebBrowserTest, BackAndForwardFollowWhatWasShown) {
  EXPECT_FALSE(window_.backButton()->isEnabled());
  EXPECT_FALSE(window_.forwardButton()->isEnabled());
  window_.Navigate("http://www.quorvane.example/a.htm");
  window_.Navigate("http://www.quorvane.example/b.htm");
  EXPECT_TRUE(window_.backButton()->isEnabled());
  EXPECT_FALSE(window_.forwardButton()->isEnabled());
  window_.backButton()->click();
  EXPECT_EQ(window_.shownAddress(), "http://www.quorvane.example/a.htm?insideQVX=1&skin=Sea+Glass");
  EXPECT_FALSE(window_.backButton()->isEnabled());
  EXPECT_TRUE(window_.forwardButton()->isEnabled());
  window_.GoBack();  // nothing further back: nothing happens
  EXPECT_EQ(fetched_.size(), 3u);
  window_.forwardButton()->click();
  EXPECT_EQ(window_.shownAddress(), "http://www.quorvane.example/b.htm?insideQVX=1&skin=Sea+Glass");
  // A new page drops what was ahead.
  window_.GoBack();
  window_.Navigate("http://www.quorvane.example/c.htm");
  EXPECT_FALSE(window_.forwardButton()->isEnabled());
}

TEST_F(WebBrowserTest, ViewerLinksRequestTheGameAndShowNothing) {
  std::vector<int> requested;
  TheWebBrowserHooks().requestPgn = [&](int id, std::function<void(const std::string&)> answer) {
    requested.push_back(id);
    answer("[Event \"x\"]\n\n1. e4 e5 1-0\n");
  };
  window_.Navigate("http://www.quorvane.example/viewpgn.php?gameid=42");
  window_.Navigate("http://www.quorvane.example/viewpgn.php");
  EXPECT_EQ(requested, std::vector<int>{42});
  EXPECT_TRUE(fetched_.empty());
  EXPECT_TRUE(desktop_.empty());
  EXPECT_EQ(TakeViewPgnAnswer(), "[Event \"x\"]\n\n1. e4 e5 1-0\n");
  EXPECT_EQ(TakeViewPgnAnswer(), "");

  // Logged out (no request made): nothing at all.
  TheWebBrowserHooks().requestPgn = nullptr;
  window_.Navigate("http://www.quorvane.example/viewpgn.php?gameid=7");
  EXPECT_TRUE(fetched_.empty());
}

TEST_F(WebBrowserTest, APgnAnswerIsKeptOnlyWhenItReadsAsAGame) {
  const std::string tooBig(kMaxViewPgnBytes + 1, ' ');
  for (const std::string& bad : {std::string(), std::string("<html>error</html>"),
                                 std::string("1. e4 e5 2. Ke3 Ke6 3. Qxh8 *"), tooBig}) {
    EXPECT_FALSE(OnViewPgnAnswer(bad)) << bad.substr(0, 40);
    EXPECT_EQ(TakeViewPgnAnswer(), "");
  }
  EXPECT_TRUE(OnViewPgnAnswer("1. d4 d5 *"));
  EXPECT_EQ(TakeViewPgnAnswer(), "1. d4 d5 *");
}

}  // namespace
}  // namespace qv
