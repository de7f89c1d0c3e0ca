// The "Key Info" tab of the database window: the opening key as a tree
// (children read when a key is first expanded, at most 200 of them), the
// counters, texts and position of the selected key, and, in key mode (the
// check mark of "Key Mode" in the database menu), the games that reach the
// key the user selects. The game view marks its game's keys in bold and moves
// the selection along with its cursor without searching.
//
// The tree reads the key through a KeySource, so the tests can give it a key
// of their own; KeySourceOf reads an open database's key files.
#pragma once

#include <QAbstractItemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/command_ids.h"
#include "database/engine/records.h"

namespace qv {

namespace db {
class SBoard;
}

inline constexpr int kKeyInfoPageId = 209;
inline constexpr int kKeyTreeId = 2005;
inline constexpr int kKeyBoardId = 2139;
inline constexpr std::size_t kKeyChildLimit = 200;

// The text of a key's move, as the notation setting prints moves (figurines
// for notation 0); empty for a record without a move.
std::string KeyMoveLabel(const db::KeyMove& move, bool figurines);

class KeySource {
 public:
  virtual ~KeySource() = default;
  virtual bool Node(std::uint32_t key, db::KeyNode& out) = 0;
  virtual bool Move(std::uint32_t key, db::KeyMove& out) = 0;
  virtual bool Position(std::uint32_t key, db::PositionRecord& out) = 0;
  // The first max children, lowest first.
  virtual std::vector<std::uint32_t> Children(std::uint32_t key, std::size_t max) = 0;
  virtual std::uint32_t Parent(std::uint32_t key) = 0;
};
// The key files of the database at path (null when it does not open).
std::unique_ptr<KeySource> KeySourceOf(const std::string& path);

// The tree's items: one per key read so far, the root item being key 0.
class KeyTreeModel : public QAbstractItemModel {
 public:
  explicit KeyTreeModel(QObject* parent = nullptr);
  ~KeyTreeModel() override;

  // A new key (null: none); the root item is there at once.
  void SetSource(std::unique_ptr<KeySource> source, bool figurines);
  KeySource* Source() const { return source_.get(); }

  // The item of a key: its parent's item found (recursively) and its
  // children read; invalid when the key is not among them.
  QModelIndex FindKey(std::uint32_t key);
  std::uint32_t KeyOf(const QModelIndex& index) const;
  void SetBold(std::uint32_t key, bool bold);
  const std::set<std::uint32_t>& BoldKeys() const { return bold_; }

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

 private:
  struct Item;
  Item* ItemOf(const QModelIndex& index) const;
  QModelIndex IndexOf(Item* item) const;

  std::unique_ptr<KeySource> source_;
  std::unique_ptr<Item> root_;
  std::set<std::uint32_t> bold_;
  bool figurines_ = false;
};

struct KeyInfoHooks {
  // The check mark of "Key Mode" (the menu's, when empty).
  std::function<bool()> keyMode;
  // Lists the games of a key query (type 2).
  std::function<void(const db::QueryRecord&)> runQuery;
  // The Data Query page's include-deleted flag.
  std::function<bool()> includeDeleted;
  // "Search this position" and "Send to training".
  std::function<void(const db::PositionRecord&)> searchPosition;
  std::function<void()> sendToTraining;
};

class KeyInfoPage : public QWidget {
 public:
  explicit KeyInfoPage(QWidget* parent = nullptr);

  void SetHooks(KeyInfoHooks hooks) { hooks_ = std::move(hooks); }
  // A database's key (null: no key; the page is emptied).
  void SetSource(std::unique_ptr<KeySource> source, bool figurines = false);

  // Fills the counters, texts and board from the key.
  bool ShowKeyInfo(std::uint32_t key);
  void ClearKeyInfo();
  // When key mode is on: the games of the key listed.
  void KeySearch(std::uint32_t key);
  // The game view's cursor reached a key: selected without a search (and
  // not at all in key mode, where the user's selection stands).
  void NotifyKeyPosition(std::uint32_t key);
  // After "Key Mode" changed: on shows and searches the selected key, off
  // lists all games again.
  void KeyModeChanged(bool on);
  bool KeyModeOn() const;
  // The game view's keys in bold (the previous ones normal again).
  void MarkGameKeys(const std::vector<std::uint32_t>& keys);

  KeyTreeModel* Model() const { return model_; }
  QTreeView* Tree() const { return tree_; }
  db::SBoard* Board() const { return board_; }
  QLineEdit* Field(int control) const;
  // The players' line of the game the game view shows.
  void SetStatus(const std::string& text);
  const db::PositionRecord& KeyPosition() const { return position_; }
  std::uint32_t SelectedKey() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void SelectionChanged(const QModelIndex& current);
  void LayoutMoveList();

  KeyInfoHooks hooks_;
  KeyTreeModel* model_;
  QTreeView* tree_;
  db::SBoard* board_;
  QLabel* status_;
  QWidget* block_;
  QPushButton* search_;
  QPushButton* send_;
  std::map<int, QLineEdit*> fields_;
  db::PositionRecord position_{};
  std::vector<std::uint32_t> marked_;
  bool programmatic_ = false;
};

}  // namespace qv
