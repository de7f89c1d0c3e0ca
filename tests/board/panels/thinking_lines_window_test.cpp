#include "board/panels/thinking_lines_window.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QTreeWidget>

#include "../../game/game_fixture.h"
#include "../../gui/qt_test_app.h"
#include "board/panels/panel_hooks.h"
#include "game/personality.h"
#include "platform/qt/app_event.h"
#include "platform/qt/message_payloads.h"

namespace qv {
namespace {

class ThinkingLinesWindowTest : public testing::GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    GamePanelHooks().slotShown = [this](int) { return shown_; };
    game_ = NewGame();
    game_->notationStyle = kStyleAlgebraic;
    game_->black.kind = kEnginePlayer;
    game_->black.name = "Corvid";
    window_ = std::make_unique<ThinkingLinesWindow>();
    window_->resize(460, 400);
    window_->OnGameEvent(kEventGameReplaced, game_);
  }
  void TearDown() override {
    window_.reset();
    game_->white.personality = nullptr;
    game_->black.personality = nullptr;
    GamePanelHooks() = PanelHooks{};
    GameFixture::TearDown();
  }

  void SendLine(EngineSlot& slot, int depth, int score, int cs, std::uint32_t nodes,
                const std::string& pv) {
    slot.lastLine = ThinkingLine{"", depth, score, cs, nodes, pv};
    window_->NotifyThinkingLine(game_->guid, slot.role);
  }

  bool shown_ = true;
  GameRecord* game_ = nullptr;
  std::unique_ptr<ThinkingLinesWindow> window_;
};

TEST_F(ThinkingLinesWindowTest, ImportedEngineLinesAreListedAsTheyCame) {
  EXPECT_EQ(window_->HeadingText(1), "Corvid (Black):");
  EXPECT_TRUE(window_->ListsShown(1));
  EXPECT_FALSE(window_->ListsShown(0));  // a human side keeps only its heading
  SendLine(game_->black, 9, -250, 12345, 40000, "e7e5 g1f3\r\nextra");
  const auto& rows = window_->Rows(1).Rows();
  ASSERT_EQ(rows.size(), 2u);  // the new-game separator, then the line
  EXPECT_EQ(rows[0].cells[0], "----");
  const ThinkingRow& r = rows[1];
  EXPECT_EQ(r.cells[0], "2:03");
  EXPECT_EQ(r.cells[1], "9");
  EXPECT_EQ(r.cells[2], "-2.50");
  EXPECT_EQ(r.cells[3], "40000");
  EXPECT_EQ(r.cells[4], "e7e5 g1f3");
  EXPECT_EQ(window_->LinesList(1)->topLevelItemCount(), 2);
  // A line with time 0 is not listed.
  SendLine(game_->black, 10, 0, 0, 1, "e7e5");
  EXPECT_EQ(window_->Rows(1).Rows().size(), 2u);
}

TEST_F(ThinkingLinesWindowTest, OwnEngineLinesAreReadAndNumbered) {
  static Personality own;
  game_->white.kind = kEnginePlayer;
  game_->white.name = "Owl";
  game_->white.personality = &own;
  window_->OnGameEvent(kEventGameReplaced, game_);
  SendLine(game_->white, 12007, 9995, 500, 1234, "e4 e5 Nf3");
  const ThinkingRow& r = window_->Rows(0).Rows().back();
  EXPECT_EQ(r.cells[1], "7/12");
  EXPECT_EQ(r.cells[2], "Mate03");
  EXPECT_NE(r.cells[4].find("1."), std::string::npos) << r.cells[4];
  EXPECT_NE(r.cells[4].find("f3"), std::string::npos) << r.cells[4];
  // Moves the board cannot read stay pending until a later line replaces them.
  const size_t before = window_->Rows(0).Rows().size();
  SendLine(game_->white, 13, 20, 600, 1, "Qh5xf7");
  EXPECT_EQ(window_->Rows(0).Rows().size(), before);
  game_->white.lastLine.pv = "d4";
  window_->Tick();
  EXPECT_EQ(window_->Rows(0).Rows().size(), before + 1);
  // A book move: depth "Book" with time 0:00.
  SendLine(game_->white, kBookMoveDepth, 0, 0, 0, "e4");
  EXPECT_EQ(window_->Rows(0).Rows().back().cells[1], "Book");
  EXPECT_EQ(window_->Rows(0).Rows().back().cells[0], "0:00");
}

TEST_F(ThinkingLinesWindowTest, SeparatorsStatusRowsAndHiddenWindow) {
  window_->OnGameEvent(kEventMovePlayed, game_);  // right after the new-game separator
  EXPECT_EQ(window_->Rows(1).Rows().size(), 1u);
  SendLine(game_->black, 5, 10, 100, 7, "e7e5");
  window_->OnGameEvent(kEventMovePlayed, game_);
  window_->OnGameEvent(kEventMoveForward, game_);
  EXPECT_EQ(window_->Rows(1).Rows().size(), 3u);
  EXPECT_EQ(window_->Rows(1).Rows().back().cells[4], "----");

  game_->black.lastStats = EngineStats{6100, 99, 8, 12, 30, "d7d5"};
  EXPECT_EQ(window_->NotifyEngineStats(game_->guid, kRoleBlack), 0);
  window_->Tick();
  EXPECT_EQ(window_->StatusCell(1, 0), "1:01");
  EXPECT_EQ(window_->StatusCell(1, 2), "99");
  EXPECT_EQ(window_->StatusCell(1, 3), "12");
  EXPECT_EQ(window_->StatusCell(1, 5), "d7d5");

  window_->OnGameEvent(kEventMoveTakenBack, game_);
  EXPECT_TRUE(window_->Rows(1).Rows().empty());

  shown_ = false;  // hidden in the layout: nothing changes the window
  EXPECT_EQ(window_->NotifyThinkingLine(game_->guid, kRoleBlack), -1);
  EXPECT_EQ(window_->NotifyEngineStats(game_->guid, kRoleBlack), -1);
  window_->OnGameEvent(kEventMovePlayed, game_);
  EXPECT_TRUE(window_->Rows(1).Rows().empty());
}

TEST_F(ThinkingLinesWindowTest, CopyAndCompactLines) {
  std::string pv;
  for (int i = 0; i < 12; ++i)
    pv += "e7e5 g1f3 ";
  SendLine(game_->black, 8, 37, 900, 123, pv);
  const std::string text = window_->CopyLines(1);
  EXPECT_EQ(text, ThinkingLinesCopyText(window_->Rows(1).Rows()));
  EXPECT_NE(text.find("\r\n\t\t\t\t\t"), std::string::npos);
  if (QClipboard* clipboard = QGuiApplication::clipboard()) {
    EXPECT_EQ(clipboard->text().toStdString(), text);
  }
  SendAppMessage(window_.get(), WM_QV_COPYLINES, 1, 0);

  EXPECT_EQ(SendAppMessage(window_.get(), WM_QV_LAYOUT, 1, 0), 0);
  EXPECT_TRUE(window_->Compact());
  EXPECT_EQ(window_->CompactText(1), "Corvid (Black):");
  SendLine(game_->black, 9, 40, 1000, 200, "e7e5");
  EXPECT_EQ(window_->CompactText(1), "Corvid (Black): e7e5");
  game_->black.hiddenName = 1;
  SendLine(game_->black, 10, 41, 1100, 300, "d7d5");
  EXPECT_EQ(window_->CompactText(1), "Black: d7d5");
  EXPECT_FALSE(window_->ListsShown(1));
  SendAppMessage(window_.get(), WM_QV_LAYOUT, 0, 0);
  EXPECT_TRUE(window_->ListsShown(1));
}

// Names are the program's UTF-8 and show as written; a chess-font code of a
// move text shows as its Unicode figure.
TEST_F(ThinkingLinesWindowTest, NamesBeyondAsciiShowAsWritten) {
  const std::string zoe = "Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m";
  const std::string tal = "\xD0\xA2\xD0\xB0\xD0\xBB\xD1\x8C";
  game_->white.name = zoe;
  game_->black.name = tal;
  window_->OnGameEvent(kEventGameReplaced, game_);
  EXPECT_EQ(window_->HeadingText(0), zoe + " (White):");
  EXPECT_EQ(window_->HeadingText(1), tal + " (Black):");
  SendAppMessage(window_.get(), WM_QV_LAYOUT, 1, 0);
  SendLine(game_->black, 9, 40, 1000, 200, "e7e5");
  EXPECT_EQ(window_->CompactText(1), tal + " (Black): e7e5");
  SendLine(game_->black, 10, 40, 1100, 300,
           "\x87"
           "f6");
  EXPECT_EQ(window_->CompactText(1), tal + " (Black): \u2658f6");
  SendAppMessage(window_.get(), WM_QV_LAYOUT, 0, 0);
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Room for the headings and a line of each list, at least 240 pixels; the
// compact form fixes the height to its lines.
TEST_F(ThinkingLinesWindowTest, MinimumSizeAndCompactHeight) {
  EXPECT_GE(window_->minimumHeight(), 240);
  const int heading = QFontMetrics(window_->font()).horizontalAdvance("Corvid (Black):");
  EXPECT_GE(window_->minimumWidth(), 5 + heading + 10 - 4);
  SendAppMessage(window_.get(), WM_QV_LAYOUT, 1, 0);
  LayoutSizeRequest size = {0, 0};
  ASSERT_EQ(SendAppMessageWith(window_.get(), WM_QV_LAYOUT, size, 0, 1), 1);
  EXPECT_GT(size[1], 0);
  EXPECT_EQ(window_->minimumHeight(), size[1]);
  EXPECT_EQ(window_->maximumHeight(), size[1]);
  EXPECT_EQ(window_->height(), size[1]);
  SendAppMessage(window_.get(), WM_QV_LAYOUT, 0, 0);
  EXPECT_EQ(window_->maximumHeight(), QWIDGETSIZE_MAX);
  EXPECT_GE(window_->minimumHeight(), 240);
}

// Every column of a list stays in sight, the variation last: a wide window
// keeps the columns' own widths and gives the moves the rest; a narrow one
// (a window beside the board) shares its width out among all of them.
TEST_F(ThinkingLinesWindowTest, TheListsColumnsShareTheWindowsWidth) {
  window_->show();
  for (int width : {720, 300, 240}) {
    window_->resize(width, 400);
    QCoreApplication::processEvents();
    for (QTreeWidget* list : {window_->LinesList(1), window_->StatusList(1)}) {
      const QHeaderView* header = list->header();
      const int client = list->viewport()->width();
      int right = 0;
      for (int c = 0; c < header->count(); ++c) {
        EXPECT_GE(header->sectionSize(c), 10) << width << " column " << c;
        right = header->sectionViewportPosition(c) + header->sectionSize(c);
      }
      EXPECT_LE(right, client) << width;
      // The variation's column starts well inside the list and has room.
      const int last = header->count() - 1;
      EXPECT_LE(header->sectionViewportPosition(last), client * 3 / 4) << width;
      EXPECT_GE(header->sectionSize(last), client / 4) << width;
    }
  }
  // Wide enough: the other columns keep their own widths.
  window_->resize(720, 400);
  QCoreApplication::processEvents();
  EXPECT_EQ(window_->LinesList(1)->header()->sectionSize(0), 63);
  EXPECT_EQ(window_->LinesList(1)->header()->sectionSize(3), 110);
  window_->hide();
}

}  // namespace
}  // namespace qv
