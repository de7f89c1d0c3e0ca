#include "database/ui/position_search_page.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "app/text_table.h"
#include "database/engine/moves.h"
#include "database/ui/database_commands.h"
#include "database/ui/database_messages.h"
#include "database/ui/database_tab_pane.h"
#include "database/ui/database_window.h"
#include "database/ui/sboard.h"
#include "gui/dialogs/message_box.h"
#include "platform/gui_thread.h"
#include "platform/qt/app_event.h"
#include "shell/startup.h"

namespace qv::db {

namespace {

constexpr int kNotLegalText = 10101;
constexpr int kSearchForPositionText = 10102;

// The piece codes of the palette, in the order of its ids.
constexpr std::array<int, 12> kPalettePieces = {9, 10, 11, 12, 13, 14, 1, 2, 3, 4, 5, 6};

// How often the buttons look at a running search.
constexpr int kSearchWatchMs = 250;

QPointer<PositionSearchPage>& PageSlot() {
  // The GUI thread's alone (checked in the check build).
  QV_ASSERT_GUI_THREAD();
  static QPointer<PositionSearchPage> page;
  return page;
}

QPushButton* Button(QWidget* page, int id, const char* text) {
  auto* button = new QPushButton(QString::fromUtf8(text), page);
  button->setObjectName(QString::number(id));
  return button;
}

}  // namespace

const PositionRecord* ShownPositionOf(AppMessageEvent& message) {
  return MessagePayload<const PositionRecord>(message, WM_QV_DBSHOWNPOSITION);
}

PositionSearchPage::PositionSearchPage(QWidget* parent)
    : QWidget(parent), shown_(InitialPositionRecord()) {
  setObjectName(QString::number(kPositionSearchPageId));
  record_.type = kQueryPosition;
  record_.position = InitialPositionRecord();

  board_ = new SBoard(this, kFrameModal);
  board_->setObjectName(QString::number(kPositionBoardId));
  board_->SetEditable(true);

  auto* paletteGrid = new QGridLayout;
  paletteGrid->setSpacing(2);
  for (std::size_t i = 0; i < palette_.size(); ++i) {
    auto* piece = new SPiece(QString::number(kPalettePieces[i]), this, kFrameStaticEdge);
    piece->setObjectName(QString::number(kPaletteIds[i]));
    palette_[i] = piece;
    paletteGrid->addWidget(piece, static_cast<int>(i / 6), static_cast<int>(i % 6));
  }
  whiteToMove_ = new QCheckBox(QStringLiteral("White to Move"), this);
  whiteToMove_->setObjectName(QString::number(kWhiteToMoveId));
  search_ = Button(this, kSearchButtonId, "Search");
  stop_ = Button(this, kStopButtonId, "Stop");
  auto* copyMoves = Button(this, kCopyFromMovesId, "Copy from Moves Tab");
  auto* clear = Button(this, kClearPositionId, "Clear Position");
  auto* initial = Button(this, kInitialPositionId, "Initial Position");
  auto* copyKey = Button(this, kCopyKeyPositionId, "Copy Key Position");
  // Search and Stop wait for the database window to say a search may run.
  search_->setEnabled(false);
  stop_->setEnabled(false);

  // Board and palette on the left, the buttons beside them: the page's
  // right part is where the pane puts the game list.
  auto* boardColumn = new QVBoxLayout;
  boardColumn->addWidget(board_, 0, Qt::AlignLeft);
  boardColumn->addLayout(paletteGrid);
  boardColumn->addStretch(1);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(whiteToMove_);
  for (QPushButton* b : {search_, stop_, copyMoves, clear, initial, copyKey})
    buttons->addWidget(b);
  buttons->addStretch(1);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(boardColumn);
  layout->addLayout(buttons);
  layout->addStretch(1);

  watch_ = new QTimer(this);
  watch_->setInterval(kSearchWatchMs);
  connect(watch_, &QTimer::timeout, this, [this] { RefreshSearchButtons(); });
  connect(search_, &QPushButton::clicked, this, [this] { Search(); });
  connect(stop_, &QPushButton::clicked, this, [this] { Stop(); });
  connect(copyMoves, &QPushButton::clicked, this, [this] { CopyFromMoves(); });
  connect(clear, &QPushButton::clicked, this, [this] { ClearPosition(); });
  connect(initial, &QPushButton::clicked, this, [this] { InitialPosition(); });
  connect(copyKey, &QPushButton::clicked, this, [this] { CopyKeyPosition(); });

  // Each palette piece shows its picture on the dark square's background.
  for (SPiece* piece : palette_)
    piece->SetBitmap(board_->PieceBitmap(piece->Text().toInt(), kDarkBackground));
  ClearPosition();
}

void PositionSearchPage::ShowRecordPosition() {
  SBoardSquares squares;
  std::copy(record_.position.squares.begin(), record_.position.squares.end(), squares.begin());
  ShowBoardPosition(board_, squares);
  whiteToMove_->setChecked(record_.position.side == 1);
}

void PositionSearchPage::SetPosition(const PositionRecord& position) {
  record_.position = position;
  ShowRecordPosition();
}

bool PositionSearchPage::Search() {
  if (hooks_.clearGameView) hooks_.clearGameView();
  record_.type = kQueryPosition;
  record_.includeDeleted = hooks_.includeDeleted && hooks_.includeDeleted() ? 1 : 0;
  const SBoardSquares& squares = board_->Position();
  std::copy(squares.begin(), squares.end(), record_.position.squares.begin());
  record_.position.side = whiteToMove_->isChecked() ? 1 : 0;
  const bool occupied =
      std::any_of(squares.begin(), squares.end(), [](std::uint8_t s) { return s != 0; });
  if (occupied && hooks_.positionIsValid && hooks_.positionIsValid(record_.position)) {
    if (hooks_.runQuery) hooks_.runQuery(record_);
    RefreshSearchButtons();
    return true;
  }
  if (hooks_.showWarning)
    hooks_.showWarning(kNotLegalText, kSearchForPositionText);
  else
    ShowMessageBoxFor(LoadText(kNotLegalText), kMbOk | kMbIconWarning, this);
  return false;
}

void PositionSearchPage::Stop() {
  if (hooks_.cancelQuery) hooks_.cancelQuery();
  RefreshSearchButtons();
}

void PositionSearchPage::RefreshSearchButtons() {
  const bool running = hooks_.searchRunning && hooks_.searchRunning();
  search_->setEnabled(!running && hooks_.canSearch && hooks_.canSearch());
  stop_->setEnabled(running);
  if (running && !watch_->isActive()) watch_->start();
  if (!running) watch_->stop();
}

void PositionSearchPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  RefreshSearchButtons();
}

void PositionSearchPage::ClearPosition() {
  PositionRecord empty = InitialPositionRecord();
  empty.squares.fill(0);
  SetPosition(empty);
}

void PositionSearchPage::InitialPosition() {
  SetPosition(InitialPositionRecord());
}

void PositionSearchPage::CopyFromMoves() {
  PositionRecord position = InitialPositionRecord();
  if (hooks_.viewerPosition) hooks_.viewerPosition(position);
  SetPosition(position);
}

void PositionSearchPage::CopyKeyPosition() {
  PositionRecord position = InitialPositionRecord();
  if (hooks_.keyPosition) hooks_.keyPosition(position);
  SetPosition(position);
}

std::uint16_t PositionSearchPage::Dropped(std::uintptr_t word) {
  // Every piece lands where it is dropped; beside the board it is gone.
  const auto target = static_cast<std::uint16_t>((word >> 8) & 0xFF);
  const auto piece = static_cast<std::uint16_t>((word >> 16) & 0xFF);
  // A piece moved by hand makes the copied en passant and castling rights
  // meaningless: the search assumes none was lost.
  record_.position.enPassant = kNoEnPassant;
  record_.position.whiteQueenSide = record_.position.whiteKingSide = 1;
  record_.position.blackQueenSide = record_.position.blackKingSide = 1;
  return static_cast<std::uint16_t>((target << 8) | piece);
}

bool PositionSearchPage::event(QEvent* event) {
  if (event->type() == CommandEvent::EventType()) {
    auto* command = static_cast<CommandEvent*>(event);
    switch (command->command()) {
      case kSearchButtonId:
        Search();
        break;
      case kStopButtonId:
        Stop();
        break;
      case kCopyFromMovesId:
        CopyFromMoves();
        break;
      case kClearPositionId:
        ClearPosition();
        break;
      case kInitialPositionId:
        InitialPosition();
        break;
      case kCopyKeyPositionId:
        CopyKeyPosition();
        break;
      default:
        return QWidget::event(event);
    }
    command->setHandled(true);
    return true;
  }
  if (event->type() != AppMessageEvent::EventType()) return QWidget::event(event);
  auto* message = static_cast<AppMessageEvent*>(event);
  switch (message->id()) {
    case SPN_CLICK: {
      SPiece* piece = ClickedPieceOf(*message);
      const std::intptr_t l = message->lParam();
      const PieceDrag drag{QPoint(-1000, -1000),
                           QPoint(static_cast<std::int16_t>(l & 0xFFFF),
                                  static_cast<std::int16_t>((l >> 16) & 0xFFFF))};
      if (piece != nullptr)
        SendAppMessageWith(board_, SBM_DRAGPIECE, drag,
                           static_cast<std::uintptr_t>(piece->Text().toInt()));
      message->setResult(0);
      return true;
    }
    case SBN_DROP: {
      DropAnswer* answer = DropAnswerOf(*message);
      const std::uint16_t landing = Dropped(message->wParam());
      if (answer != nullptr) answer->landing = landing;
      message->setResult(1);
      return true;
    }
    case WM_QV_DBSHOWNPOSITION: {
      const PositionRecord* position = ShownPositionOf(*message);
      shown_ = position != nullptr ? *position : InitialPositionRecord();
      message->setResult(0);
      return true;
    }
    default:
      return QWidget::event(event);
  }
}

PositionSearchPage* ThePositionSearchPage() {
  return PageSlot().data();
}

void MakePositionSearchPage(DatabaseWindow* window) {
  auto* page = new PositionSearchPage;
  PositionSearchHooks hooks;
  hooks.runQuery = [](const QueryRecord& query) { return RunDatabaseQuery(&query); };
  hooks.cancelQuery = [] { CancelDatabaseQuery(); };
  hooks.positionIsValid = [](const PositionRecord& position) {
    return DbPositionIsValid(position);
  };
  hooks.includeDeleted = [] {
    const auto& shown = TheDatabasePageHooks().showDeletedInQuery;
    return shown && shown();
  };
  hooks.clearGameView = [] {
    if (const auto& show = TheDatabasePageHooks().showGame) show(nullptr, 0);
  };
  hooks.showWarning = [](int text, int) { ShowDbMessage(text, kMbOk | kMbIconWarning); };
  hooks.canSearch = [] {
    const DatabaseWindow* w = TheDatabaseWindow();
    return w != nullptr && w->IsOpen() && w->GameCount() > 0;
  };
  hooks.searchRunning = [] {
    const DatabaseWindow* w = TheDatabaseWindow();
    return w != nullptr && w->SearchRunning();
  };
  page->SetHooks(std::move(hooks));
  QObject::connect(window, &DatabaseWindow::databaseChanged, page,
                   [page] { page->RefreshSearchButtons(); });
  if (window->TabPane()->SetDatabasePage(kPositionSearchTab, page)) PageSlot() = page;
}

}  // namespace qv::db
