// The encyclopedia room's window: the topic pages in a browser beside six
// section tabs (glossary, timeline, curiosities, players, chess world and
// search results), each tab's item buttons (a letter, a timeline period on
// the slider, a curiosity kind, a group of players), the item's topic list
// and the keyword search. Pages are our own plain HTML, shown by a
// QTextBrowser; every navigation, whether a link, back, forward or ours, first
// passes OnEncyclopediaBeforeNavigate, which selects the tab and item of the
// page's folder without navigating again.
//
// There is one window for the program, made by the room on its set-up
// (CreateEncyclopediaWindow) and destroyed with it. Its index files and result
// pages go to the folder chosen by EncyclopediaIndexFolders. Main thread.
#pragma once

#include <QDialog>
#include <QTextBrowser>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "reference/encyclopedia_index.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QTabBar;

namespace qv {

// Control ids, as the commands and tests name them.
inline constexpr int kEncyclopediaSearchAll = 5310;
inline constexpr int kEncyclopediaRebuildIndex = 5311;
inline constexpr int kEncyclopediaBack = 5312;
inline constexpr int kEncyclopediaForward = 5313;
inline constexpr int kFirstLetterButton = 5327;
inline constexpr int kFirstCuriosityButton = 5358;
inline constexpr int kFirstPlayersButton = 5354;
inline constexpr int kWorldChampionsButton = 5356;

// Page commands' modes: show the item's page, activate it for a link being
// followed (no navigation), a timeline slider release (no thumb move); any
// other mode is a button click.
inline constexpr int kActivateShow = 0;
inline constexpr int kActivateForLink = 1;
inline constexpr int kActivateButton = 2;
inline constexpr int kActivateFromSlider = 3;

// The pages' folder (the program's) and where generated files go: the pages'
// folder when it can be written, else the user's (or the data folder's)
// "Encyclopedia" folder.
EncyclopediaFolders EncyclopediaIndexFolders();

// The browser: tells the window of every navigation before it is made.
class EncyclopediaBrowser : public QTextBrowser {
 public:
  explicit EncyclopediaBrowser(QWidget* parent);
  std::function<void(const QString& address)> beforeNavigate;
  // Navigations begun (tests).
  int navigations() const { return navigations_; }
  // The current address: a local file's path, or the address as given.
  QString address() const;

 protected:
  void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override;

 private:
  int navigations_ = 0;
};

class EncyclopediaWindow : public QDialog {
 public:
  EncyclopediaWindow(QWidget* owner, EncyclopediaFolders folders);
  ~EncyclopediaWindow() override;

  // The window's commands (search all, rebuild index, back, forward).
  void Command(int id);
  // A navigation is about to be made to the address.
  void OnEncyclopediaBeforeNavigate(const QString& address);
  // The user picked another tab.
  void ChangeTab(int tab);
  // A page's command: the item (a button id or a period) and the mode.
  void PageCommand(int tab, int item, int mode);
  // The slider was moved by the user to a position and let go.
  void SliderReleased(int position);
  // Filter text typed into the edit; a list line chosen; a line opened.
  void FilterTyped(const QString& text);
  void ListLineChosen(int row);
  void OpenListLine(int row);
  // The one-second page refresh after the window is shown or the program
  // becomes active.
  void StartRefreshTimer();
  void LayoutEncyclopedia();

  int currentTab() const { return currentTab_; }
  int currentItem(int tab) const { return currentItem_[std::size_t(tab)]; }
  int thumbPosition(int period) const { return thumbs_[std::size_t(period)]; }
  QString caption() const;
  QString tabPath(int tab) const { return tabPaths_[std::size_t(tab)]; }
  EncyclopediaBrowser* browser() const { return browser_; }
  QListWidget* topicList() const { return list_; }
  QLineEdit* queryEdit() const { return edit_; }
  QSlider* timelineSlider() const { return slider_; }
  QLabel* yearLabel() const { return yearLabel_; }
  QTabBar* tabBar() const { return tabBar_; }
  QWidget* tabPage(int tab) const { return pages_[std::size_t(tab)]; }
  QTimer* refreshTimer() const { return &refresh_; }
  const EncyclopediaFolders& folders() const { return search_.folders(); }

  // Esc is taken and the window stays.
  void reject() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildControls();
  void BuildPages();
  QWidget* BuildButtonPage(int tab, int firstId, const std::vector<QString>& labels);
  QWidget* BuildTimelinePage();
  void LayoutPages(double scale);
  void ActivateTabItem(int tab, int mode);
  void SelectTabFromLink(int tab, int index);
  void ShowTab(int tab);
  void RememberItemPage(int tab, const QString& address);
  QString CurrentItemFolder(int tab) const;
  void FillTopicList(const std::string& listName);
  void Navigate(const QString& address);
  void PlaceYearLabel(int position);
  void SetThumb(int position);
  double Scale() const;

  EncyclopediaSearch search_;
  int currentTab_ = 3;
  TopicCounts counts_{};
  std::array<int, kEncyclopediaSectionCount> currentItem_{};
  std::array<QString, kEncyclopediaSectionCount> tabPaths_;
  std::array<std::vector<QString>, kEncyclopediaSectionCount> itemPages_;
  std::array<int, kTimelinePeriods> thumbs_{};
  std::array<QWidget*, kEncyclopediaSectionCount> pages_{};
  bool listIsTimeline_ = false;
  bool movingThumb_ = false;

  QWidget* tabControl_ = nullptr;
  QTabBar* tabBar_ = nullptr;
  EncyclopediaBrowser* browser_ = nullptr;
  QLineEdit* edit_ = nullptr;
  QPushButton* searchButton_ = nullptr;
  QPushButton* rebuildButton_ = nullptr;
  QPushButton* backButton_ = nullptr;
  QPushButton* forwardButton_ = nullptr;
  QLabel* caption_ = nullptr;
  QListWidget* list_ = nullptr;
  QSlider* slider_ = nullptr;
  QLabel* yearLabel_ = nullptr;
  mutable QTimer refresh_;
};

// The room's window: made once, destroyed with the room.
EncyclopediaWindow* CreateEncyclopediaWindow(QWidget* owner);
void DestroyEncyclopediaWindow();
EncyclopediaWindow* TheEncyclopediaWindow();

}  // namespace qv
