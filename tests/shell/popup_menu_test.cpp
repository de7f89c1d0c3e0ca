// The rooms' popup menus: columns built from definitions, titles above or
// below the entries by column, submenus, and the command a choice answers.
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <memory>

#include "app/text_table.h"
#include "shell/popup_menu.h"

namespace qv {
namespace {

constexpr int kTableTextId = 10147;  // a text the program's table holds

constexpr PopupMenuItem kSubItems[] = {{nullptr, 3, 0, "Three"}};
constexpr PopupMenuDef kSub = MakePopupMenuDef(kSubItems, 0, nullptr);
constexpr PopupMenuItem kFirstItems[] = {
    {nullptr, 1, 0, "One"}, {&kSub, 0, 0, "More"}, {nullptr, 4, kTableTextId, "fallback"}};
constexpr PopupMenuDef kFirst = MakePopupMenuDef(kFirstItems, 0, "First");
constexpr PopupMenuItem kThirdItems[] = {{nullptr, 2, 0, "Two"}};
constexpr PopupMenuDef kThird = MakePopupMenuDef(kThirdItems, 0, "Third");

QStringList Texts(const QMenu* menu) {
  QStringList texts;
  for (const QAction* action : menu->actions())
    texts << action->text();
  return texts;
}

TEST(PopupMenu, ColumnsFollowTheirDefinitionsWithTheTitleByColumn) {
  ASSERT_TRUE(HasText(kTableTextId));
  const QString tableText = QString::fromStdString(LoadText(kTableTextId));

  // Only column 0: a one-column menu, its title first.
  std::unique_ptr<PopupMenu> one(BuildPopupMenu(&kFirst, nullptr, nullptr, nullptr));
  EXPECT_EQ(one->columnCount(), 1);
  ASSERT_NE(one->column(0), nullptr);
  EXPECT_EQ(Texts(one->column(0)), (QStringList{"First", "One", "More", tableText}));
  const QAction* title = one->column(0)->actions().front();
  EXPECT_FALSE(title->isEnabled());
  EXPECT_TRUE(title->font().bold());
  EXPECT_EQ(one->placement(0), (std::array<int, 4>{-1, 4, 4, 1}));
  // The submenu is filled the same way; its command is found through it.
  QAction* more = one->column(0)->actions()[2];
  ASSERT_NE(more->menu(), nullptr);
  EXPECT_EQ(Texts(more->menu()), QStringList{"Three"});
  ASSERT_NE(one->action(3), nullptr);
  EXPECT_EQ(one->action(3)->text(), "Three");
  EXPECT_EQ(one->action(0), nullptr);  // titles and submenus are no commands
  EXPECT_EQ(one->commandActions().size(), 3u);

  // A column-2 title is placed below its entries; missing columns stay empty.
  std::unique_ptr<PopupMenu> two(BuildPopupMenu(&kFirst, nullptr, &kThird, nullptr));
  EXPECT_EQ(two->columnCount(), 2);
  EXPECT_EQ(two->column(1), nullptr);
  ASSERT_NE(two->column(2), nullptr);
  EXPECT_EQ(Texts(two->column(2)), (QStringList{"Two", "Third"}));
  EXPECT_EQ(two->placement(2), (std::array<int, 4>{0, 2, 4, 1}));
  // A column 1 has its title first, like column 0.
  std::unique_ptr<PopupMenu> second(BuildPopupMenu(nullptr, &kThird, nullptr, nullptr));
  EXPECT_EQ(Texts(second->column(1)), (QStringList{"Third", "Two"}));
}

TEST(PopupMenu, TheChosenCommandIsAnsweredAndClosingAnswersNothing) {
  QWidget owner;
  owner.resize(300, 200);
  owner.show();
  // A click on an entry of the second column, as the user makes it.
  std::unique_ptr<PopupMenu> menu(BuildPopupMenu(&kFirst, nullptr, &kThird, nullptr, &owner));
  QTimer::singleShot(0, menu.get(), [&menu] {
    QMenu* column = menu->column(2);
    const QPoint at = column->actionGeometry(column->actions().front()).center();
    QTest::mouseMove(column, at);
    QTest::mouseClick(column, Qt::LeftButton, Qt::NoModifier, at);
  });
  EXPECT_EQ(TrackPopupMenu(menu.get(), owner.mapToGlobal(QPoint(10, 10))), 2);
  EXPECT_FALSE(menu->isVisible());

  // Escape in a column closes the whole popup without a choice.
  std::unique_ptr<PopupMenu> closed(BuildPopupMenu(&kFirst, nullptr, &kThird, nullptr, &owner));
  QTimer::singleShot(0, closed.get(),
                     [&closed] { QTest::keyClick(closed->column(0), Qt::Key_Escape); });
  EXPECT_EQ(TrackPopupMenu(closed.get(), owner.mapToGlobal(QPoint(10, 10))), 0);
  EXPECT_FALSE(closed->isVisible());
  EXPECT_TRUE(closed->column(2)->isVisibleTo(closed.get()));

  // Opened at the screen's corner it stays on the screen, left of the point.
  const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
  QRect placed;
  SetPopupMenuHook([&placed](PopupMenu* shown) { placed = shown->geometry(); });
  std::unique_ptr<PopupMenu> corner(BuildPopupMenu(&kFirst, &kThird, &kThird, &kFirst));
  EXPECT_EQ(TrackPopupMenu(corner.get(), free.bottomRight() - QPoint(5, 5)), 0);
  EXPECT_TRUE(free.contains(placed)) << placed.x() << "," << placed.y();
  EXPECT_EQ(placed.right(), free.right() - 5 - 1);

  // Tests drive it through the hook; a command in a submenu counts too.
  SetPopupMenuHook([](PopupMenu* shown) { shown->action(3)->trigger(); });
  std::unique_ptr<PopupMenu> hooked(BuildPopupMenu(&kFirst, nullptr, nullptr, nullptr));
  EXPECT_EQ(TrackPopupMenu(hooked.get(), QPoint()), 3);
  SetPopupMenuHook({});
  EXPECT_EQ(TrackPopupMenu(nullptr, QPoint()), 0);
}

}  // namespace
}  // namespace qv
