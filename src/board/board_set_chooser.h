// The board and piece set chooser (Options > Chess Set...): a tree of the
// catalogue's sets in the groups "2D", "Classic 3D" and "Animated 3D", the
// selected set's preview, the lock text of a reward set the user has not won
// yet, and "Use board's wallpaper". Reward sets unlock with victories in
// rated games (or with "UnlockStuff" in the user's settings, or the unlock
// word on the command line). Also the switch of a room's board to another set,
// by the chooser, the 2D/3D switch or a layout file. The featured vendor's
// sets show the vendor's logo, which opens the vendor's page; any other set
// shows a blank panel there. Main thread only.
#pragma once

#include <QDialog>
#include <cstdint>
#include <span>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace qv {

struct RoomInfo;

struct RewardSet {
  const char* name;
  int victories;
};
inline constexpr RewardSet kRewardSets[] = {
    {"Irish metal", 5},  {"Staunton glass", 10}, {"Neon", 15},   {"Classic old wood", 25},
    {"Fancy metal", 30}, {"Indian glass", 35},   {"Modern", 45}, {"Steel", 50},
    {"Calvert", 55},     {"Egypt", 60},
};

// The display names of the featured vendor's sets ("HOS_" and the vendor's
// name for the set).
std::span<const char* const> VendorSetIds();

// The reward set whose threshold is exactly that many victories (the one
// just unlocked), null when none; with the unlock word every number answers
// the first set.
const char* RewardSetForVictories(int victories);

// Adds an item showing the part of the text after its last '>' (the whole
// text when it has none) under the parent (null: at the top), after the
// given sibling (null: as the last child), with the data.
QTreeWidgetItem* TreeInsertItem(QTreeWidget* tree, const std::string& text, QTreeWidgetItem* after,
                                QTreeWidgetItem* parent, std::intptr_t data);

class BoardSetChooserDialog : public QDialog {
  Q_OBJECT

 public:
  // selection: the catalogue index of the room's set, -1 for none.
  BoardSetChooserDialog(QWidget* owner, int room, int selection);

  // The catalogue index of the selected set, -1 for none.
  int Selection() const { return selection_; }
  bool Locked() const { return locked_; }
  QTreeWidget* Tree() const { return tree_; }             // 1891
  QLabel* Preview() const { return preview_; }            // 1894
  QCheckBox* WallpaperBox() const { return wallpaper_; }  // 5387
  QLabel* LockText() const { return lockText_; }          // 5613
  QLabel* Logo() const { return logo_; }                  // 1895
  QWidget* Cover() const { return cover_; }               // 1896, over the logo
  // Never shown: the view kinds (the tree offers every kind of set) and the
  // setting that matches boards to pieces, ticked as the settings have it.
  QRadioButton* True3D() const { return true3D_; }            // 21740
  QRadioButton* FixedView() const { return fixedView_; }      // 21745
  QRadioButton* Flat2D() const { return flat2D_; }            // 21750
  QCheckBox* MatchBoardsBox() const { return matchBoards_; }  // 5295

  // The selected set is one of the vendor's (VendorSetIds, letter case aside).
  bool IsVendorSet() const;

  // OK: closes the dialog (storing the wallpaper option) unless a locked set
  // is selected.
  void Ok();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FillTree();
  void SelectionChanged();
  void SelectSetFromGroup(bool up);
  void UpdateRewardLockText();
  void DrawPreview();
  void DrawVendorLogo(bool vendorSet);

  int room_;
  int selection_;
  int previousSelection_ = -1;
  bool guard_ = false;
  bool upArrow_ = false;
  bool locked_ = false;
  QTreeWidget* tree_;
  QLabel* preview_;
  QCheckBox* wallpaper_;
  QLabel* lockText_;
  QLabel* logo_;
  QWidget* cover_;
  QRadioButton* true3D_;
  QRadioButton* fixedView_;
  QRadioButton* flat2D_;
  QCheckBox* matchBoards_;
  QPushButton* ok_;
};

// Runs the chooser for the room with its set's name; nonzero after OK, with
// the name of the chosen set (empty when none was selected); 0 after Cancel
// with the name as it was.
int ChooseBoardSet(int room, std::string& name);

// Switches the room's board to the set: 1 when it switched; 0 without a
// room, a board view or a set of that name, or when the board shows that set
// already. With "Use board's wallpaper" on, the current room first takes the
// set's own wallpaper (<wallpaper folder>/<skin name>/<set>.bmp, else
// <wallpaper folder>/<set>.bmp) when there is one.
int ChangeRoomBoardSet(RoomInfo* room, const std::string& name, bool transition);
// Whether a change from the set old to the set name, with the transition
// asked for, plays one: never between "Expert" and "Stained Glass".
bool SetChangeTransition(const std::string& old, const std::string& name, bool asked);

// The set ("Last_set") and the board placement a layout file keeps for the
// room. 1, or 0 without a room or a file name.
int ApplyRoomLayoutBoardSet(RoomInfo* room, const std::string& file, bool transition);

// Fills the chooser's slots of the room commands, the play rooms and the end
// of a rated game (part of InstallBoard).
void InstallBoardSetChooser();

}  // namespace qv
