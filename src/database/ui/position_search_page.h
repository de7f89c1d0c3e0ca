// The Position Search page of the database tab pane: the user sets up a
// position on an editable SBoard by dragging pieces from a palette of twelve
// SPiece controls (and about the board, or off it to remove them) and
// searches the open database for games that reach it. The search itself runs
// in the database window's search runner with the page's position query
// record; the game view and the Key Info page hand their position over to
// search for it.
#pragma once

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>

#include "database/engine/records.h"

class QCheckBox;
class QPushButton;
class QTimer;

namespace qv {
class AppMessageEvent;
class DatabaseWindow;
}  // namespace qv

namespace qv::db {

class SBoard;
class SPiece;

// Private message of the database window after a game is loaded: the payload
// is the game view's PositionRecord, none after a reset.
inline constexpr std::uint32_t WM_QV_DBSHOWNPOSITION = 0x8096;
// The position WM_QV_DBSHOWNPOSITION carries; null for none.
const PositionRecord* ShownPositionOf(AppMessageEvent& message);

// Control ids of the page.
inline constexpr int kPositionSearchPageId = 212;
inline constexpr int kPositionBoardId = 1601;
inline constexpr int kWhiteToMoveId = 2192;
inline constexpr int kSearchButtonId = 2001;
inline constexpr int kStopButtonId = 2118;
inline constexpr int kCopyFromMovesId = 2190;
inline constexpr int kClearPositionId = 2188;
inline constexpr int kInitialPositionId = 2189;
inline constexpr int kCopyKeyPositionId = 2186;
// The palette: white pawn to king, then black pawn to king; each id names
// its control and the piece code is the control's text.
inline constexpr std::array<int, 12> kPaletteIds = {30400, 30405, 30410, 30415, 30420, 30425,
                                                    30430, 30435, 30440, 30445, 30450, 30455};

// What the page asks of the rest of the database window. Unset entries do
// nothing (a missing position check refuses every position).
struct PositionSearchHooks {
  std::function<int(const QueryRecord&)> runQuery;             // start the search
  std::function<void()> cancelQuery;                           // stop it
  std::function<bool(const PositionRecord&)> positionIsValid;  // the database's check
  std::function<bool()> includeDeleted;                        // the Data Query page's flag
  std::function<void()> clearGameView;                         // before each search
  std::function<bool(PositionRecord&)> viewerPosition;         // the game view's position
  std::function<bool(PositionRecord&)> keyPosition;            // the Key Info page's key
  std::function<void(int textId, int captionId)> showWarning;  // default: a message box
  std::function<bool()> canSearch;                             // a database with games is open
  std::function<bool()> searchRunning;                         // the database window's search runs
};

class PositionSearchPage : public QWidget {
  Q_OBJECT

 public:
  explicit PositionSearchPage(QWidget* parent = nullptr);

  void SetHooks(PositionSearchHooks hooks) {
    hooks_ = std::move(hooks);
    RefreshSearchButtons();
  }
  // The game view and the Key Info page put in their position sources here.
  PositionSearchHooks& Hooks() { return hooks_; }

  SBoard* Board() const { return board_; }
  SPiece* Palette(int index) const { return palette_[static_cast<std::size_t>(index)]; }
  QCheckBox* WhiteToMove() const { return whiteToMove_; }
  QPushButton* SearchButton() const { return search_; }
  QPushButton* StopButton() const { return stop_; }
  // The position query record as the last search (or drop) left it.
  const QueryRecord& Record() const { return record_; }
  // The position the database window last reported.
  const PositionRecord& ShownGamePosition() const { return shown_; }

  // The buttons: answers whether a search started.
  bool Search();
  void Stop();
  void ClearPosition();
  void InitialPosition();
  void CopyFromMoves();
  void CopyKeyPosition();
  // Shows a position on the page (as "Search this position" does).
  void SetPosition(const PositionRecord& position);
  // Search enabled while a database with games is open and no search runs,
  // Stop while one runs; the page looks again until the search ends.
  void RefreshSearchButtons();

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void ShowRecordPosition();
  // The answer to a dropped piece: where it lands.
  std::uint16_t Dropped(std::uintptr_t word);

  PositionSearchHooks hooks_;
  QueryRecord record_;
  PositionRecord shown_;
  SBoard* board_;
  std::array<SPiece*, 12> palette_{};
  QCheckBox* whiteToMove_;
  QPushButton* search_;
  QPushButton* stop_;
  QTimer* watch_;
};

// The page of the database window's tab pane (null while there is none). The
// game view and the Key Info page send it the commands of its buttons
// (SendCommand with 2190, 2186, 2001).
PositionSearchPage* ThePositionSearchPage();
// Puts the page into the window's tab pane, wired to the window's search and
// the engine's position check (done with the other pages when the database
// starts).
void MakePositionSearchPage(qv::DatabaseWindow* window);

}  // namespace qv::db
